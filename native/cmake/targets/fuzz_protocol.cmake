# The protocol reader's fuzzer, built with clang + libFuzzer next to the gcc build and
# run briefly as a test. Skipped in the sanitizer build (the fuzzer has its own ASan).
if(NOT KORVEL_SANITIZE)
  find_program(KORVEL_CLANGXX clang++)
  if(KORVEL_CLANGXX)
    set(_fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
    set(_fuzz_script ${CMAKE_CURRENT_SOURCE_DIR}/../scripts/fuzz-protocol.sh)
    add_custom_command(
      OUTPUT ${_fuzz_dir}/fuzz_protocol
      COMMAND ${CMAKE_COMMAND} -E env FUZZ_CXX=${KORVEL_CLANGXX} ${_fuzz_script} --build-only ${_fuzz_dir}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_protocol.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/protocol/reader.cpp
              ${CMAKE_CURRENT_SOURCE_DIR}/src/protocol/writer.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/protocol/messages.hpp
              ${CMAKE_CURRENT_SOURCE_DIR}/src/core/json.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/boost_json_impl.cpp
              ${_fuzz_script}
      COMMENT "Building the protocol fuzzer (clang, libFuzzer, ASan)")
    add_custom_target(fuzz_protocol ALL DEPENDS ${_fuzz_dir}/fuzz_protocol)
    add_test(NAME fuzz_protocol_reader
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
              UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
              ${_fuzz_dir}/fuzz_protocol -max_total_time=20 -max_len=65536 -timeout=10
              -artifact_prefix=${_fuzz_dir}/ ${_fuzz_dir}/corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus)
    set_tests_properties(fuzz_protocol_reader PROPERTIES LABELS fuzz TIMEOUT 300)
    file(MAKE_DIRECTORY ${_fuzz_dir}/corpus)
  endif()
endif()
