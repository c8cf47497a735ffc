# Labels of the tests in this folder (see itest_test_labels in cmake/testing.cmake).
itest_test_labels(unit bench_test.cpp bench_comparison_test.cpp outcome_test.cpp retries_test.cpp scheduling_settings_test.cpp test_scheduler_test.cpp)
# The pool's workers, reporting turn and coordinator run under ThreadSanitizer.
itest_test_labels(concurrency worker_pool_test.cpp)
