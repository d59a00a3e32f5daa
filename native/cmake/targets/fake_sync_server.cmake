# korvel-fake-sync-server: the tests' sync server as a program (see native/tools/).
if(TARGET korvel_test_support)
  add_executable(korvel-fake-sync-server ${CMAKE_CURRENT_SOURCE_DIR}/tools/fake_sync_server_main.cpp
                                         ${CMAKE_CURRENT_SOURCE_DIR}/tools/fake_sync_control.cpp)
  target_link_libraries(korvel-fake-sync-server PRIVATE korvel_test_support)
endif()
