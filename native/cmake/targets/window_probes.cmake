# Programs the window tests start as real processes: the desktop program's own
# start-up with an observer (tests/programs/gtk/<name>.cpp -> build/bin/korvel-<name>).
if(TARGET korvel_gtk)
  file(GLOB _korvel_window_probes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/programs/gtk/*.cpp)
  foreach(src ${_korvel_window_probes})
    get_filename_component(name ${src} NAME_WE)
    string(REPLACE "_" "-" name ${name})
    add_executable(korvel-${name} ${src})
    target_link_libraries(korvel-${name} PRIVATE korvel_gtk)
  endforeach()
endif()
