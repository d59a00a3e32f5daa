# korvel-loopback: the desktop program with the web bundle built against the local
# development cloud (scripts/build-loopback-web.sh writes it to build/web-loopback),
# for `make run` without a configured cloud and for the window tests. It links the
# same core and GTK libraries as `korvel` and adds its own asset table, the loopback
# entry point and WebDriver automation, which `korvel` never has.
if(TARGET korvel_gtk AND NOT KORVEL_SANITIZE)
  set(KORVEL_LOOPBACK_WEB_DIST "${CMAKE_BINARY_DIR}/web-loopback" CACHE PATH "The loopback web bundle to embed")
  set(_lb_gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
  if(EXISTS ${KORVEL_LOOPBACK_WEB_DIST}/index.html)
    set(_lb_bundle ${KORVEL_LOOPBACK_WEB_DIST})
  else()
    message(STATUS "No loopback web bundle in ${KORVEL_LOOPBACK_WEB_DIST}: korvel-loopback embeds a placeholder page")
    set(_lb_bundle ${CMAKE_CURRENT_SOURCE_DIR}/config/fallback-dist)
  endif()
  # Never shipped, so it is packed at the fast level: level 11 costs about 30 s more of
  # processor time for a table 10 % smaller.
  set(KORVEL_LOOPBACK_ASSET_QUALITY 5 CACHE STRING "Brotli quality for the loopback bundle's text assets (0-11)")
  file(GLOB_RECURSE _lb_files CONFIGURE_DEPENDS ${_lb_bundle}/*)
  korvel_pack_assets(${_lb_gen}/loopback_asset_table.bin ${_lb_bundle} ${KORVEL_LOOPBACK_ASSET_QUALITY}
    "Compressing the loopback web bundle into its asset table" ${_lb_files})

  file(GLOB _lb_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/loopback/*.cpp)
  add_executable(korvel-loopback ${_lb_sources} ${_lb_gen}/loopback_asset_table.bin)
  korvel_embed(korvel-loopback korvel_loopback_asset_table ${_lb_gen}/loopback_asset_table.bin)
  target_link_libraries(korvel-loopback PRIVATE korvel_gtk)

  # Automation must never reach the program users run.
  add_test(NAME program_automation_only_in_loopback_build
    COMMAND ${CMAKE_COMMAND} -DKORVEL=$<TARGET_FILE:korvel> -DLOOPBACK=$<TARGET_FILE:korvel-loopback>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/check_automation.cmake)
  set_tests_properties(program_automation_only_in_loopback_build PROPERTIES LABELS gtk)
endif()
