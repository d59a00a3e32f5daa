# Unity builds: the native compile is bound by the front end (Asio, Beast, JSON and
# GoogleTest templates parsed again in every source), so sources compile in batches,
# each batch one translation unit that parses the shared headers once.
option(KORVEL_UNITY "Compile the core, the window library and the tests in unity batches" ON)
set(KORVEL_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# A source included into a batch reads to GCC as a header: its file-local types inside
# coroutine frames and templates would draw -Wsubobject-linkage, which is about headers.
function(korvel_unity_quiet target)
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# korvel_unity(TARGET): batches of KORVEL_UNITY_BATCH sources, in folder order. A source
# with SKIP_UNITY_BUILD_INCLUSION compiles on its own.
function(korvel_unity target)
  if(KORVEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVEL_UNITY_BATCH})
    korvel_unity_quiet(${target})
  endif()
endfunction()

# korvel_unity_split_pch(TARGET SOURCES...): batches for a target with a precompiled
# header some of whose SOURCES skip it. CMake would put both kinds in one batch and give
# the batch the header, so each kind gets batches of its own and the light batches skip
# the header as their sources do.
function(korvel_unity_split_pch target)
  if(NOT KORVEL_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  korvel_unity_quiet(${target})
  set(count_heavy 0)
  set(count_light 0)
  foreach(src ${ARGN})
    get_source_file_property(alone ${src} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      continue()
    endif()
    get_source_file_property(light ${src} TARGET_DIRECTORY ${target} SKIP_PRECOMPILE_HEADERS)
    if(light)
      set(kind light)
    else()
      set(kind heavy)
    endif()
    math(EXPR batch "${count_${kind}} / ${KORVEL_UNITY_BATCH}")
    math(EXPR count_${kind} "${count_${kind}} + 1")
    set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${kind}_${batch})
    if(kind STREQUAL "light")
      # The batch file CMake generates for the group (its name is CMake's fixed pattern).
      set_source_files_properties(
        ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/Unity/unity_light_${batch}_cxx.cxx
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
