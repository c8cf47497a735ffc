# Fixture programs of the runner's own black-box tests.
add_executable(showcase fixtures/showcase.cpp)
target_link_libraries(showcase PRIVATE itest_runner)
add_executable(capture_stress fixtures/capture_stress.cpp)
target_link_libraries(capture_stress PRIVATE itest_runner)
