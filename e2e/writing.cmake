# A program written with every body form, fixture, table and check of the
# library, and the black-box tests that judge what its runs report.
add_executable(writing_tests fixtures/writing/writing_tests.cpp)
target_link_libraries(writing_tests PRIVATE itest::main)

itest_target_path(WRITING_TESTS_FOR_TARGET "$<TARGET_FILE:writing_tests>")
itest_add_gtest(writing_test SOURCES writing_test.cpp LIBS itest_platform LABELS library)
target_compile_definitions(writing_test PRIVATE "WRITING_TESTS_PATH=\"${WRITING_TESTS_FOR_TARGET}\"")
add_dependencies(writing_test writing_tests)
add_dependencies(itest_library_tests writing_test)

itest_add_gtest(writing_forms_test SOURCES writing_forms_test.cpp LIBS itest_platform LABELS library)
target_compile_definitions(writing_forms_test PRIVATE "WRITING_TESTS_PATH=\"${WRITING_TESTS_FOR_TARGET}\"")
add_dependencies(writing_forms_test writing_tests)
add_dependencies(itest_library_tests writing_forms_test)

# A benchmark body given to itest::test stops the build with one message that names the right call.
add_test(NAME benchmark_body_given_to_test
  COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${PROJECT_SOURCE_DIR}/include
    ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/writing/benchmark_body_as_test.cpp)
set_tests_properties(benchmark_body_given_to_test PROPERTIES LABELS library
  PASS_REGULAR_EXPRESSION "a body taking itest::BenchTimer& is a benchmark; register it with itest::benchmark")

# Report files in danger: crashes while they are completed, links, a full disk.
add_executable(report_hazards fixtures/report_hazards.cpp)
target_link_libraries(report_hazards PRIVATE itest_runner)
itest_target_path(REPORT_HAZARDS_FOR_TARGET "$<TARGET_FILE:report_hazards>")
itest_add_gtest(report_hazards_test SOURCES report_hazards_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(report_hazards_test PRIVATE "REPORT_HAZARDS_PATH=\"${REPORT_HAZARDS_FOR_TARGET}\"")
add_dependencies(report_hazards_test report_hazards)
