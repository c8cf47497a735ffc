# Tests kept apart by group caps and slots, and runs that stop at a number of failures.
add_executable(scheduling fixtures/scheduling.cpp)
target_link_libraries(scheduling PRIVATE itest::main)
itest_target_path(SCHEDULING_FOR_TARGET "$<TARGET_FILE:scheduling>")
itest_add_gtest(scheduling_test SOURCES scheduling_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(scheduling_test PRIVATE "SCHEDULING_PATH=\"${SCHEDULING_FOR_TARGET}\"")
add_dependencies(scheduling_test scheduling)
