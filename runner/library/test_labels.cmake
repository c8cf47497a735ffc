# Labels of the tests in this folder (see itest_test_labels in cmake/testing.cmake).
itest_test_labels(library body_forms_test.cpp call_text_test.cpp checks_test.cpp matchers_test.cpp
  value_text_test.cpp)
