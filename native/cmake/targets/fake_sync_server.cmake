# korvel-fake-sync-server: the tests' sync server as a program (see native/tools/).
if(TARGET korvel_test_support)
  add_executable(korvel-fake-sync-server ${CMAKE_CURRENT_SOURCE_DIR}/tools/fake_sync_server_main.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/tools/fake_sync_control.cpp)
  target_link_libraries(korvel-fake-sync-server PRIVATE korvel_test_support)
  if(KORVEL_SANITIZE)
    # Only the browser tests and `make run` start it, from the main build.
    set_target_properties(korvel-fake-sync-server PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endif()
