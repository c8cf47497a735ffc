# Per-test cost of the runner: 10,000 trivial tests run by our runner (a thread per test, and a
# pool of workers), by GoogleTest, and by a bare thread-per-test loop (the floor of that design).
# bench/run-throughput builds them in Release and measures them side by side.
find_package(GTest REQUIRED)

add_executable(bench_runner_10k throughput_runner_10k.cpp)
target_link_libraries(bench_runner_10k PRIVATE itest_runner)

add_executable(bench_pool_10k throughput_pool_10k.cpp)
target_link_libraries(bench_pool_10k PRIVATE itest_runner)

add_executable(bench_gtest_10k throughput_gtest_10k.cpp)
target_include_directories(bench_gtest_10k PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_gtest_10k PRIVATE GTest::gtest)

add_executable(bench_floor_10k throughput_floor_10k.cpp)
target_link_libraries(bench_floor_10k PRIVATE itest_platform)

# One program whose size is set when it starts, for bench/run-isolation-start.
add_executable(bench_isolation_start isolation_start.cpp)
target_link_libraries(bench_isolation_start PRIVATE itest_runner)
