# Runs that survive faulty tests: the fault fixture and its black-box tests.
add_executable(faults fixtures/faults.cpp)
target_link_libraries(faults PRIVATE itest_runner)

itest_target_path(FAULTS_FOR_TARGET "$<TARGET_FILE:faults>")
itest_add_gtest(isolation_test SOURCES isolation_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(isolation_test PRIVATE
  "FAULTS_PATH=\"${FAULTS_FOR_TARGET}\""
  "SHOWCASE_PATH=\"${SHOWCASE_FOR_TARGET}\"")
add_dependencies(isolation_test faults showcase)

# Real consumers of the reports of runs with crashing, hanging and flaky tests (native tools).
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME fault_report_consumers
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_fault_reports.sh $<TARGET_FILE:faults>
            ${CMAKE_CURRENT_SOURCE_DIR}/testdata/junit-10.xsd)
  set_tests_properties(fault_report_consumers PROPERTIES LABELS "e2e" TIMEOUT 120)
endif()

# Ways out of a run that are not crashes. Windows: interruptions from the console, delivered by
# a helper that gives the run a console of its own.
add_executable(escapes fixtures/escapes.cpp)
target_link_libraries(escapes PRIVATE itest_runner)
itest_target_path(ESCAPES_FOR_TARGET "$<TARGET_FILE:escapes>")
itest_add_gtest(escapes_test SOURCES escapes_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(escapes_test PRIVATE "ESCAPES_PATH=\"${ESCAPES_FOR_TARGET}\"")
add_dependencies(escapes_test escapes)
if(WIN32)
  add_executable(console_interrupter fixtures/console_interrupter.cpp)
  target_link_libraries(console_interrupter PRIVATE shell32)
  target_include_directories(console_interrupter PRIVATE ${PROJECT_SOURCE_DIR})
  itest_target_path(CONSOLE_INTERRUPTER_FOR_TARGET "$<TARGET_FILE:console_interrupter>")
  itest_add_gtest(console_events_test SOURCES console_events_test.cpp LIBS itest_platform LABELS e2e)
  target_compile_definitions(console_events_test PRIVATE
    "ESCAPES_PATH=\"${ESCAPES_FOR_TARGET}\""
    "CONSOLE_INTERRUPTER_PATH=\"${CONSOLE_INTERRUPTER_FOR_TARGET}\"")
  add_dependencies(console_events_test escapes console_interrupter)
endif()
