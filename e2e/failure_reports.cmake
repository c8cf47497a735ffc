# A program whose tests fail on purpose, one for each kind of value a failure
# report shows in its own way, and the black-box test that compares each
# report with its expected file.
add_executable(failure_reports fixtures/failure_reports.cpp)
target_link_libraries(failure_reports PRIVATE itest::main)

itest_target_path(FAILURE_REPORTS_FOR_TARGET "$<TARGET_FILE:failure_reports>")
itest_add_gtest(failure_reports_test SOURCES failure_reports_test.cpp LIBS itest_platform LABELS library)
target_compile_definitions(failure_reports_test PRIVATE "FAILURE_REPORTS_PATH=\"${FAILURE_REPORTS_FOR_TARGET}\"")
add_dependencies(failure_reports_test failure_reports)
add_dependencies(itest_library_tests failure_reports_test)
