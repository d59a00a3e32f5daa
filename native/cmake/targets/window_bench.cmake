# korvel-window-bench: the desktop window's figures (launch to first paint, idle
# memory, bridge round trips), run by native/bench/window_shell.sh under an X server.
# Not named bench_*: it needs a display, which the script provides.
if(TARGET korvel_gtk AND NOT KORVEL_SANITIZE)
  add_executable(korvel-window-bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/window/window_bench.cpp)
  target_link_libraries(korvel-window-bench PRIVATE korvel_gtk)
endif()
