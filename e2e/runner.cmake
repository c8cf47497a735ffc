# Fixture programs of the runner's own black-box tests.
add_executable(showcase fixtures/showcase.cpp)
target_link_libraries(showcase PRIVATE itest_runner)
add_executable(capture_stress fixtures/capture_stress.cpp)
target_link_libraries(capture_stress PRIVATE itest_runner)

itest_target_path(SHOWCASE_FOR_TARGET "$<TARGET_FILE:showcase>")
itest_target_path(CAPTURE_STRESS_FOR_TARGET "$<TARGET_FILE:capture_stress>")
itest_add_gtest(runner_test SOURCES runner_test.cpp LIBS itest_platform LABELS concurrency)
target_compile_definitions(runner_test PRIVATE
  "SHOWCASE_PATH=\"${SHOWCASE_FOR_TARGET}\""
  "CAPTURE_STRESS_PATH=\"${CAPTURE_STRESS_FOR_TARGET}\"")
add_dependencies(runner_test showcase capture_stress)

# Real consumers of the JSON and JUnit reports, and standard output that
# cannot be written (native tools).
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME showcase_report_consumers
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_showcase_reports.sh $<TARGET_FILE:showcase>
            ${CMAKE_CURRENT_SOURCE_DIR}/testdata/junit-10.xsd)
  set_tests_properties(showcase_report_consumers PROPERTIES LABELS "e2e" TIMEOUT 120)
  add_test(NAME showcase_output_failures
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_output_failures.sh $<TARGET_FILE:showcase>)
  set_tests_properties(showcase_output_failures PROPERTIES LABELS "e2e" TIMEOUT 60)
endif()

# Report files and the test engines' protocol (sharding, status files).
itest_add_gtest(report_files_e2e_test SOURCES report_files_e2e_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(report_files_e2e_test PRIVATE "SHOWCASE_PATH=\"${SHOWCASE_FOR_TARGET}\"")
add_dependencies(report_files_e2e_test showcase)
itest_add_gtest(engine_protocol_e2e_test SOURCES engine_protocol_e2e_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(engine_protocol_e2e_test PRIVATE "SHOWCASE_PATH=\"${SHOWCASE_FOR_TARGET}\"")
add_dependencies(engine_protocol_e2e_test showcase)
