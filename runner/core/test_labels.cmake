# Labels of the tests in this folder (see itest_test_labels in cmake/testing.cmake).
itest_test_labels(concurrency running_tests_test.cpp)
itest_test_labels(unit events_test.cpp number_reading_test.cpp report_thresholds_test.cpp settings_test.cpp)
