# The mock adapters, where their mock libraries are installed (Debian's
# libtrompeloeil-cpp-dev and libgmock-dev; neither is built for Windows): a
# program of tests for each, and the black-box tests that judge their reports.
find_path(TROMPELOEIL_INCLUDE_DIR trompeloeil.hpp)
set(mock_programs "")
if(TROMPELOEIL_INCLUDE_DIR AND NOT CMAKE_CROSSCOMPILING)
  add_executable(trompeloeil_tests fixtures/mocks/trompeloeil_tests.cpp)
  target_include_directories(trompeloeil_tests SYSTEM PRIVATE ${TROMPELOEIL_INCLUDE_DIR})
  target_link_libraries(trompeloeil_tests PRIVATE itest::main)
  list(APPEND mock_programs trompeloeil_tests)
endif()
if(TARGET GTest::gmock AND NOT CMAKE_CROSSCOMPILING)
  add_executable(gmock_tests fixtures/mocks/gmock_tests.cpp)
  target_link_libraries(gmock_tests PRIVATE itest::main GTest::gmock)
  list(APPEND mock_programs gmock_tests)
endif()

foreach(program IN LISTS mock_programs)
  set(test ${program}_report_test)
  itest_add_gtest(${test} SOURCES mocks_test.cpp LIBS itest_platform LABELS library)
  target_compile_definitions(${test} PRIVATE "MOCK_TESTS_PATH=\"$<TARGET_FILE:${program}>\""
    "MOCK_LIBRARY=\"${program}\"")
  add_dependencies(${test} ${program})
  add_dependencies(itest_library_tests ${test})
endforeach()
