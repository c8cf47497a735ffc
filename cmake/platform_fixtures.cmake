# The child program of the process runner tests; the tests find it through
# the path compiled into them.
add_executable(process_fixture ${CMAKE_SOURCE_DIR}/platform/testdata/process_fixture.cpp)
target_link_libraries(process_fixture PRIVATE itest_platform)
itest_target_path(PROCESS_FIXTURE_PATH "$<TARGET_FILE:process_fixture>")
foreach(test_target IN ITEMS process_test environment_test cleanup_test)
  if(TARGET ${test_target})
    target_compile_definitions(${test_target} PRIVATE "ITEST_PROCESS_FIXTURE=\"${PROCESS_FIXTURE_PATH}\"")
    add_dependencies(${test_target} process_fixture)
  endif()
endforeach()
