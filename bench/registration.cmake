# Self-registered tests against the same tests in GoogleTest (bench/run-registration),
# 10,000 trivial self-registered tests for bench/run-throughput, and the same
# tests written out as constant tables (bench/run-registration-footprint).
include(generate_tests.cmake)

itest_bench_sources(ITEST_1000 itest 10 100)
add_executable(bench_itest_1000 ${ITEST_1000})
target_link_libraries(bench_itest_1000 PRIVATE itest::main)

itest_bench_sources(GTEST_1000 gtest 10 100)
add_executable(bench_gtest_1000 ${GTEST_1000})
target_link_libraries(bench_gtest_1000 PRIVATE GTest::gtest_main)

itest_bench_sources(REGISTERED_10K trivial 10 1000)
add_executable(bench_registered_10k ${REGISTERED_10K})
target_link_libraries(bench_registered_10k PRIVATE itest::main)

itest_bench_sources(TABLE_10K table 10 1000)
add_executable(bench_table_10k table_10k_main.cpp ${TABLE_10K})
target_link_libraries(bench_table_10k PRIVATE itest_runner)
