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

# Labels choose what a build runs: "unit", "e2e", "library" (the library's
# own tests, which the Clang build runs) and "concurrency" (threads and the run
# loop, which the ThreadSanitizer build runs). One label each: discovered
# tests cannot carry a list of labels. Every label a build selects must reach
# a test, or that build would pass running nothing.
set(ITEST_SELECTED_LABELS library concurrency)

# MAIN: the target that gives the program its main; GoogleTest's own by default.
function(itest_add_gtest name)
  cmake_parse_arguments(ARG "" "MAIN" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN GTest::gtest_main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARG_MAIN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    "ITEST_SOURCE_DIR=\"${ITEST_SOURCE_DIR_FOR_TARGET}\""
    "ITEST_BINARY_DIR=\"${ITEST_BINARY_DIR_FOR_TARGET}\"")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY ITEST_GIVEN_LABELS ${ARG_LABELS})
endfunction()

# Called from the test_labels.cmake beside unit tests: gives `label` to the
# test files of that folder that match each pattern. A pattern that matches no
# file, or a file given two labels, stops the configuration.
function(itest_test_labels label)
  foreach(pattern IN LISTS ARGN)
    file(GLOB matched CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/${pattern}")
    if(NOT matched)
      message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: \"${pattern}\" (label ${label}) matches no test file")
    endif()
    foreach(file IN LISTS matched)
      get_property(given GLOBAL PROPERTY "ITEST_TEST_LABEL:${file}")
      if(given)
        message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: ${file} is given both ${given} and ${label}")
      endif()
      set_property(GLOBAL PROPERTY "ITEST_TEST_LABEL:${file}" ${label})
    endforeach()
  endforeach()
endfunction()

# The library's own tests (label "library"), which the Clang build runs.
add_custom_target(itest_library_tests)

# Unit tests: runner/<stage>/**/x_test.cpp, platform/x_test.cpp, tools/**/x_test.cpp,
# each labelled by the test_labels.cmake of its folder.
file(GLOB_RECURSE LABEL_FILES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/runner/test_labels.cmake"
  "${CMAKE_SOURCE_DIR}/platform/test_labels.cmake"
  "${CMAKE_SOURCE_DIR}/tools/test_labels.cmake")
foreach(label_file IN LISTS LABEL_FILES)
  include(${label_file})
endforeach()
# Their main ends a program whose scenarios left workers behind without static destructors.
add_library(itest_unit_test_main OBJECT ${CMAKE_SOURCE_DIR}/runner/testdata/unit_test_main.cpp)
target_link_libraries(itest_unit_test_main PUBLIC GTest::gtest itest_runner)
target_include_directories(itest_unit_test_main PRIVATE ${CMAKE_SOURCE_DIR})
file(GLOB_RECURSE UNIT_TESTS CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/runner/*_test.cpp"
  "${CMAKE_SOURCE_DIR}/platform/*_test.cpp"
  "${CMAKE_SOURCE_DIR}/tools/*_test.cpp")
foreach(src IN LISTS UNIT_TESTS)
  get_property(label GLOBAL PROPERTY "ITEST_TEST_LABEL:${src}")
  if(NOT label)
    message(FATAL_ERROR "${src} has no label: give it one in the test_labels.cmake beside it")
  endif()
  get_filename_component(name ${src} NAME_WE)
  if(WIN32 AND name MATCHES "_posix_test$")
    continue()
  endif()
  if(label STREQUAL "library")
    add_dependencies(itest_library_tests ${name})
  endif()
  itest_add_gtest(${name} SOURCES ${src} LIBS itest_runner LABELS ${label} MAIN itest_unit_test_main)
endforeach()
include(${CMAKE_SOURCE_DIR}/cmake/platform_fixtures.cmake)

# Black-box tests and their fixture programs.
add_subdirectory(e2e)

get_property(given_labels GLOBAL PROPERTY ITEST_GIVEN_LABELS)
foreach(label IN LISTS ITEST_SELECTED_LABELS)
  if(NOT label IN_LIST given_labels)
    message(FATAL_ERROR "no test carries the label \"${label}\", which a build selects its tests by")
  endif()
endforeach()
