# The application context and the embedded web assets.
#
# native/config/ (configuration, capability grants, permission manifests) becomes
# generated/app_context.json through tools/gen_app_context.py, and the built web bundle
# (../dist) becomes generated/asset_table.bin through the host tool korvel-embed-assets;
# both are linked into korvel_core with korvel_embed (.incbin). Without a built bundle
# the build embeds a one-page placeholder; `make` builds the bundle first.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# ---- build settings: values the program carries but the code does not spell out ----
set(KORVEL_UPDATE_HOST "updates.korvel.ai" CACHE STRING "Host of the first update server")
set(KORVEL_UPDATE_HOST_FALLBACK "updates-eu.korvel.ai" CACHE STRING "Host of the update server tried second")
set(KORVEL_UPDATER_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IGtvcnZlbCB1cGRhdGVzIGtleSAzODIwODMxODQ5N0M4NkQ4ClJXVFlobnhKR0lNZ09KMTBtWVBLOVVqVUROOW5rb2NFZjVUYTlBa0FUeEMxUG9jNTNQUEZaYVRXCg=="
  CACHE STRING "The updater's signature-verification public key: base64 of the two-line key file")
set(KORVEL_WEB_DIST "${CMAKE_CURRENT_SOURCE_DIR}/../dist" CACHE PATH "The built web bundle to embed")
if(KORVEL_SANITIZE)
  set(_korvel_asset_quality 5) # the sanitizer build only tests; spare it the slow levels
else()
  set(_korvel_asset_quality 11)
endif()
set(KORVEL_ASSET_QUALITY ${_korvel_asset_quality} CACHE STRING "Brotli quality for text assets (0-11)")

set(_gen ${CMAKE_CURRENT_BINARY_DIR}/generated)

# ---- application context -------------------------------------------------------------
file(GLOB_RECURSE _korvel_config_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/config/*.json)
set(_arch ${CMAKE_SYSTEM_PROCESSOR})
if(_arch STREQUAL "AMD64")
  set(_arch x86_64)
endif()
add_custom_command(
  OUTPUT ${_gen}/app_context.json ${_gen}/window_icon.rgba
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_app_context.py
    --config-dir ${CMAKE_CURRENT_SOURCE_DIR}/config
    --out ${_gen}/app_context.json --icon-out ${_gen}/window_icon.rgba --arch ${_arch}
    --set KORVEL_UPDATE_HOST=${KORVEL_UPDATE_HOST}
    --set KORVEL_UPDATE_HOST_FALLBACK=${KORVEL_UPDATE_HOST_FALLBACK}
    --set KORVEL_UPDATER_PUBKEY=${KORVEL_UPDATER_PUBKEY}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/gen_app_context.py ${_korvel_config_files}
  COMMENT "Generating the application context from native/config"
  VERBATIM)
target_sources(korvel_core PRIVATE ${_gen}/app_context.json ${_gen}/window_icon.rgba)
korvel_embed(korvel_core korvel_app_context ${_gen}/app_context.json)
korvel_embed(korvel_core korvel_window_icon ${_gen}/window_icon.rgba)

# ---- asset table -----------------------------------------------------------------------
add_executable(korvel-embed-assets ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_assets.cpp)
target_link_libraries(korvel-embed-assets PRIVATE korvel_asset_codec)
set_target_properties(korvel-embed-assets PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

file(GLOB_RECURSE _korvel_dist_files CONFIGURE_DEPENDS ${KORVEL_WEB_DIST}/*)
if(EXISTS ${KORVEL_WEB_DIST}/index.html)
  set(_korvel_bundle ${KORVEL_WEB_DIST})
else()
  message(STATUS "No built web bundle in ${KORVEL_WEB_DIST}: embedding a placeholder page (run `npm run build` or `make`)")
  set(_korvel_bundle ${CMAKE_CURRENT_SOURCE_DIR}/config/fallback-dist)
  file(GLOB_RECURSE _korvel_dist_files CONFIGURE_DEPENDS ${_korvel_bundle}/*)
endif()
korvel_pack_assets(${_gen}/asset_table.bin ${_korvel_bundle} ${KORVEL_ASSET_QUALITY}
  "Compressing the web bundle into the asset table" ${_korvel_dist_files})
target_sources(korvel_core PRIVATE ${_gen}/asset_table.bin)
korvel_embed(korvel_core korvel_asset_table ${_gen}/asset_table.bin)

# Serves requests through the real serving code for the browser tests.
add_executable(korvel-asset-probe ${CMAKE_CURRENT_SOURCE_DIR}/tools/asset_probe.cpp)
target_link_libraries(korvel-asset-probe PRIVATE korvel_core)
set_target_properties(korvel-asset-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
if(KORVEL_SANITIZE)
  # Only the browser tests use it, from the main build.
  set_target_properties(korvel-asset-probe PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
