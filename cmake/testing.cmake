# The project's own tests: GoogleTest unit tests beside the code they test and
# black-box tests of the built programs under e2e/.
if(CMAKE_CROSSCOMPILING)
  # Debian ships the GoogleTest sources; build them with the cross compiler.
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

itest_target_path(ITEST_SOURCE_DIR_FOR_TARGET "${CMAKE_SOURCE_DIR}")
itest_target_path(ITEST_BINARY_DIR_FOR_TARGET "${CMAKE_BINARY_DIR}")

# Tests that exercise threads and the run loop carry the label "concurrency"
# (instead of "unit" or "e2e") so that the ThreadSanitizer build can run just those.
function(itest_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    "ITEST_SOURCE_DIR=\"${ITEST_SOURCE_DIR_FOR_TARGET}\""
    "ITEST_BINARY_DIR=\"${ITEST_BINARY_DIR_FOR_TARGET}\"")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
endfunction()

# The library's own tests (label "library"), which the Clang build runs.
add_custom_target(itest_library_tests)

# Unit tests: runner/<stage>/**/x_test.cpp, platform/x_test.cpp, tools/**/x_test.cpp.
file(GLOB_RECURSE UNIT_TESTS CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/runner/*_test.cpp"
  "${CMAKE_SOURCE_DIR}/platform/*_test.cpp"
  "${CMAKE_SOURCE_DIR}/tools/*_test.cpp")
foreach(src IN LISTS UNIT_TESTS)
  get_filename_component(name ${src} NAME_WE)
  if(WIN32 AND name MATCHES "_posix_test$")
    continue()
  endif()
  # One label each: discovered tests cannot carry a list of labels.
  set(label unit)
  if(name MATCHES "^(execution|capture|completion_queue|thread|process|cleanup)")
    set(label concurrency)
  endif()
  if(src MATCHES "/runner/(library|program)/")
    set(label library)
    add_dependencies(itest_library_tests ${name})
  endif()
  itest_add_gtest(${name} SOURCES ${src} LIBS itest_runner LABELS ${label})
endforeach()
include(${CMAKE_SOURCE_DIR}/cmake/platform_fixtures.cmake)

# Black-box tests and their fixture programs.
add_subdirectory(e2e)
