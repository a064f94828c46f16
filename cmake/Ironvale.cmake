# Helpers that keep every folder's CMakeLists.txt to a few lines.

# ironvale_library(<target> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# One static library per source folder; headers are included by their path from the
# repository root ("engine/core/memory/memory_allocator.h").
function(ironvale_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ironvale_unity(${name})
endfunction()

# ironvale_unity(<target>)
# Compiles the target's C++ sources in batches, one unit a batch, so the headers they share
# are parsed once a batch instead of once a source. The batch files include each source by
# its path from the repository root, never by an absolute path, so that a clone in another
# folder produces the same units and the compiler cache serves them. The batches are written
# when the folder's CMakeLists.txt has been read, so a source marked there with
# SKIP_UNITY_BUILD_INCLUSION (after the target was made) still compiles on its own.
function(ironvale_unity name)
  if(IRONVALE_UNITY)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _ironvale_write_unity_batches ${name})")
  endif()
endfunction()

function(_ironvale_write_unity_batches name)
  get_target_property(_sources ${name} SOURCES)
  set(_batch "")
  set(_batches "")
  set(_count 0)
  set(_index 0)
  foreach(_source IN LISTS _sources)
    get_source_file_property(_skip ${_source} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT _source MATCHES "\\.cpp$" OR _skip)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE _absolute)
    cmake_path(RELATIVE_PATH _absolute BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _relative)
    string(APPEND _batch "#include \"${_relative}\"\n")
    set_source_files_properties(${_source} PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR _count "${_count} + 1")
    if(_count EQUAL IRONVALE_UNITY_BATCH_SIZE)
      list(APPEND _batches "${_batch}")
      set(_batch "")
      set(_count 0)
    endif()
  endforeach()
  if(_count GREATER 0)
    list(APPEND _batches "${_batch}")
  endif()
  foreach(_batch IN LISTS _batches)
    set(_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity/unity_${_index}.cpp)
    file(CONFIGURE OUTPUT ${_file} CONTENT "// Generated: one unit of ${name}.\n${_batch}" @ONLY)
    target_sources(${name} PRIVATE ${_file})
    math(EXPR _index "${_index} + 1")
  endforeach()
endfunction()

# ironvale_test(<target> SOURCES <files...> DEPS <targets...>)
# One GoogleTest program per source folder. Each test case runs in its own process with
# HOME and the XDG folders pointed at a fresh temporary folder (tests/support/test_main.cpp).
# The programs share one precompiled header (GoogleTest and the standard headers tests use),
# built once by the test support library.
function(ironvale_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ironvale_test_support GTest::gtest)
  ironvale_unity(${name})
  if(IRONVALE_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM ironvale_test_support)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120)
endfunction()

# ironvale_bench(<target> SOURCES <files...> DEPS <targets...>)
function(ironvale_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds every immediate sub-folder that has a CMakeLists.txt, in name order, so a new
# folder needs no edit of its parent.
macro(ironvale_add_subdirs)
  file(GLOB _ironvale_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _ironvale_children)
  foreach(_child IN LISTS _ironvale_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
