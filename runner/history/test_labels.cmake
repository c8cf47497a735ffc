# Labels of the tests in this folder (see itest_test_labels in cmake/testing.cmake).
itest_test_labels(unit *_test.cpp)
