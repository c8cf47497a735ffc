# Labels of the tests in this folder (see itest_test_labels in cmake/testing.cmake).
# The run loop, with its threads, deadlines and fail-fast, runs under ThreadSanitizer.
itest_test_labels(concurrency execute_run_test.cpp)
itest_test_labels(library listing_log_test.cpp)
itest_test_labels(unit repeat_rounds_test.cpp)
itest_test_labels(unit html_run_facts_test.cpp)
