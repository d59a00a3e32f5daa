# korvel-window-bench: the desktop window's figures (launch to first paint, idle
# memory, bridge round trips) beside those of korvel-bare-window, a bare WebKitGTK
# window that loads one static page; run by native/bench/window_shell.sh under an X
# server. Not named bench_*: they need a display, which the script provides.
if(TARGET korvel_gtk AND NOT KORVEL_SANITIZE)
  add_library(korvel_window_probe STATIC ${CMAKE_CURRENT_SOURCE_DIR}/bench/window/child_probe.cpp)
  target_include_directories(korvel_window_probe PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/bench)
  target_link_libraries(korvel_window_probe PUBLIC PkgConfig::GTK)
  add_executable(korvel-window-bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/window/window_bench.cpp)
  target_link_libraries(korvel-window-bench PRIVATE korvel_gtk korvel_window_probe)
  add_executable(korvel-bare-window ${CMAKE_CURRENT_SOURCE_DIR}/bench/window/bare_window.cpp)
  target_link_libraries(korvel-bare-window PRIVATE korvel_window_probe)
  target_link_options(korvel-bare-window PRIVATE -Wl,--as-needed)
endif()
