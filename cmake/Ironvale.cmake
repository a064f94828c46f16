# Helpers that keep every folder's CMakeLists.txt to a few lines.

# ironvale_library(<target> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# One static library per source folder; headers are included by their path from the
# repository root ("engine/core/memory/memory_allocator.h").
function(ironvale_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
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
  # Test files keep their helpers file-local under short common names; each is its own unit.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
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
