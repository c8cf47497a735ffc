# Tests on a pool of long-lived workers (ITEST_WORKERS=pool): what a worker keeps and what it
# never carries from one test to the next, a worker left at a time limit, and reports that are
# the thread mode's.
add_executable(pool_workers fixtures/pool_workers.cpp)
target_link_libraries(pool_workers PRIVATE itest::main)
itest_target_path(POOL_WORKERS_FOR_TARGET "$<TARGET_FILE:pool_workers>")
itest_add_gtest(pool_workers_test SOURCES pool_workers_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(pool_workers_test PRIVATE
  "POOL_WORKERS_PATH=\"${POOL_WORKERS_FOR_TARGET}\"" "SHOWCASE_PATH=\"${SHOWCASE_FOR_TARGET}\""
  "CAPTURE_STRESS_PATH=\"${CAPTURE_STRESS_FOR_TARGET}\"")
add_dependencies(pool_workers_test pool_workers showcase capture_stress)
