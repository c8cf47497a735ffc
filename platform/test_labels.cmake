# Labels of the tests in this folder (see itest_test_labels in cmake/testing.cmake).
itest_test_labels(concurrency cleanup_test.cpp process_test.cpp threads_test.cpp)
itest_test_labels(unit environment_test.cpp files_test.cpp os_error_test.cpp replacing_file_test.cpp
  signals_posix_test.cpp standard_streams_test.cpp temp_dir_test.cpp terminal_colors_test.cpp
  terminal_tput_posix_test.cpp terminfo_params_test.cpp terminfo_test.cpp)
