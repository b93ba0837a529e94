# Helpers that give every component the same shape:
#
#   component/CMakeLists.txt     zorvik_add_library(name SHARED|STATIC LIBRARIES ...)
#   component/tests/*.cpp        zorvik_add_tests(name LIBRARIES ...)
#
# Sources are the .cpp files below the component's folder (tests/ excluded), so
# adding a file needs no CMake edit.

include(GoogleTest)

function(zorvik_component_sources out dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/tests/")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A target compiles its files eight to a unit: they share the headers and the
# instantiations of the standard library, gtest and the code they use, which is
# most of what compiling one file costs (a unit costs about what three files
# did apart). Names at file scope are therefore unique within a component
# (scripts/check-file-scope-names, run by scripts/test, holds them to it).
function(zorvik_unity_build name)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# zorvik_add_library(<name> SHARED|STATIC [EXCLUDE files...] LIBRARIES <libs...>)
function(zorvik_add_library name kind)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;EXCLUDE" ${ARGN})
  zorvik_component_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} ${kind} ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  zorvik_unity_build(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBRARIES})
endfunction()

# zorvik_add_tests(<name> [FIXTURES_IN_ANONYMOUS_NAMESPACE] LIBRARIES <libs...>): one GoogleTest binary
# per component with one main (testing/TestMain.cpp, which pins the time zone and locale); every test runs
# as its own CTest test.
#
# FIXTURES_IN_ANONYMOUS_NAMESPACE: the folder keeps fixtures in anonymous namespaces and its TEST_F classes
# outside them. Within a unit GCC reads every included file as a header and warns that such a class has a
# base of internal linkage (-Wsubobject-linkage), which is harmless here: a unit is one translation unit.
#
# Under the sanitizers the tests' own code is not optimised: optimising
# instrumented code is most of what compiling a test file costs (about half of
# a cold build), and the tests run the same; the code under test keeps the
# optimisation and the checks of its globals that the sanitizer build gives
# it. The tests' own globals (mostly the texts of their assertions) go
# unchecked: their descriptors were most of a test program's data, which each
# of its tests relocated at start.
#
# A test program is not position-independent unless it says so: a process per
# test would otherwise spend a third of its start relocating the program's data.
function(zorvik_add_tests name)
  cmake_parse_arguments(ARG "FIXTURES_IN_ANONYMOUS_NAMESPACE" "" "LIBRARIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} zorvik_test_main)
  zorvik_unity_build(${name})
  if(ARG_FIXTURES_IN_ANONYMOUS_NAMESPACE)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_options(${name} PRIVATE $<$<NOT:$<BOOL:$<TARGET_PROPERTY:POSITION_INDEPENDENT_CODE>>>:-no-pie>)
  if(ZORVIK_SANITIZE)
    target_compile_options(${name} PRIVATE -O0 --param=asan-globals=0)
  endif()
  # Listing a large program's tests under the sanitizers takes seconds on a loaded machine.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
