# Programs whose tests register themselves: several translation units, a
# static library linked whole, and a name registered twice.
add_library(registered_library STATIC fixtures/registered/library_tests.cpp)
target_link_libraries(registered_library PRIVATE itest::runner)
set(REGISTERED_SOURCES fixtures/registered/first_tests.cpp fixtures/registered/second_tests.cpp)
add_executable(registered ${REGISTERED_SOURCES})
# Nothing refers to a self-registering object file, so the linker must take all of them.
target_link_libraries(registered PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,registered_library>" itest::main)
# The same without the library: a listing renewed from it lacks one test.
add_executable(registered_without_library ${REGISTERED_SOURCES})
target_link_libraries(registered_without_library PRIVATE itest::main)
add_executable(registered_twice fixtures/registered/duplicate_first.cpp fixtures/registered/duplicate_second.cpp)
target_link_libraries(registered_twice PRIVATE itest::main)
# The same tests under a `main` that goes on after the run.
add_executable(registered_own_main ${REGISTERED_SOURCES} fixtures/registered/own_main.cpp)
target_link_libraries(registered_own_main PRIVATE itest::runner)

itest_target_path(REGISTERED_FOR_TARGET "$<TARGET_FILE:registered>")
itest_target_path(REGISTERED_TWICE_FOR_TARGET "$<TARGET_FILE:registered_twice>")
itest_target_path(REGISTERED_OWN_MAIN_FOR_TARGET "$<TARGET_FILE:registered_own_main>")
itest_add_gtest(registration_test SOURCES registration_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(registration_test PRIVATE
  "REGISTERED_PATH=\"${REGISTERED_FOR_TARGET}\""
  "REGISTERED_TWICE_PATH=\"${REGISTERED_TWICE_FOR_TARGET}\""
  "REGISTERED_OWN_MAIN_PATH=\"${REGISTERED_OWN_MAIN_FOR_TARGET}\"")
add_dependencies(registration_test registered registered_twice registered_own_main)

# Registrations made to break the run or its JUnit document, chosen by the environment.
add_executable(hostile_registrations fixtures/registered/hostile_registrations.cpp)
target_link_libraries(hostile_registrations PRIVATE itest::main)
itest_target_path(HOSTILE_REGISTRATIONS_FOR_TARGET "$<TARGET_FILE:hostile_registrations>")
itest_add_gtest(hostile_registrations_test SOURCES hostile_registrations_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(hostile_registrations_test PRIVATE
  "HOSTILE_REGISTRATIONS_PATH=\"${HOSTILE_REGISTRATIONS_FOR_TARGET}\"")
add_dependencies(hostile_registrations_test hostile_registrations)
