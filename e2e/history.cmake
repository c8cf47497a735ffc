# The run history: a fixture whose tests fail when told to, and its black-box tests. They read
# the database with SQLite themselves; a build without SQLite checks only that it refuses.
add_executable(history_fixture fixtures/history.cpp)
target_link_libraries(history_fixture PRIVATE itest_runner)
itest_target_path(HISTORY_FIXTURE_FOR_TARGET "$<TARGET_FILE:history_fixture>")
itest_add_gtest(history_test SOURCES history_test.cpp LIBS itest_platform LABELS e2e)
target_compile_definitions(history_test PRIVATE
  "HISTORY_FIXTURE_PATH=\"${HISTORY_FIXTURE_FOR_TARGET}\"" "SHOWCASE_PATH=\"${SHOWCASE_FOR_TARGET}\""
  "HISTORY_AVAILABLE=$<BOOL:${ITEST_HAVE_SQLITE}>")
if(ITEST_HAVE_SQLITE)
  target_link_libraries(history_test PRIVATE SQLite::SQLite3)
endif()
add_dependencies(history_test history_fixture showcase)
