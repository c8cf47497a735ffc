# Runs that survive faulty tests: the fault fixture and its black-box tests.
add_executable(faults fixtures/faults.cpp)
target_link_libraries(faults PRIVATE itest_runner)

itest_target_path(FAULTS_FOR_TARGET "$<TARGET_FILE:faults>")
itest_add_gtest(isolation_test SOURCES isolation_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(isolation_test PRIVATE
  "FAULTS_PATH=\"${FAULTS_FOR_TARGET}\""
  "SHOWCASE_PATH=\"${SHOWCASE_FOR_TARGET}\"")
add_dependencies(isolation_test faults showcase)
