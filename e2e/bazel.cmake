# The Bazel example run for real (native, once: the sanitizer builds add
# nothing to what it checks). Bazel's output root stays in the build folder.
if(NOT CMAKE_CROSSCOMPILING AND NOT ITEST_SANITIZE)
  add_test(NAME bazel_example
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/bazel/run_bazel_example.sh ${CMAKE_BINARY_DIR}/bazel-example
            $<TARGET_FILE:showcase> $<TARGET_FILE:new_alarm_intake> $<TARGET_FILE:pellix>
            ${CMAKE_CURRENT_SOURCE_DIR}/testdata/junit-10.xsd)
  set_tests_properties(bazel_example PROPERTIES LABELS "e2e" TIMEOUT 300)
endif()
