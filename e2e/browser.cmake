# The HTML report in a real browser: the programs write their pages (the
# Windows build's under Wine) and Node drives the system Chromium over them.
add_executable(hostile_names fixtures/hostile_names.cpp)
target_link_libraries(hostile_names PRIVATE itest_runner)
add_executable(crowded_timeline fixtures/crowded_timeline.cpp)
target_link_libraries(crowded_timeline PRIVATE itest_runner)
add_test(NAME html_report_browser
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/browser/check_html_reports.sh ${CMAKE_CURRENT_BINARY_DIR}/browser
          $<TARGET_FILE:showcase> $<TARGET_FILE:faults> $<TARGET_FILE:hostile_names>
          $<TARGET_FILE:crowded_timeline> $<IF:$<BOOL:${ITEST_HAVE_SQLITE}>,$<TARGET_FILE:history_fixture>,->
          ${CMAKE_CROSSCOMPILING_EMULATOR})
# Twelve cold browser starts: several times what they take on a loaded machine.
set_tests_properties(html_report_browser PROPERTIES LABELS browser TIMEOUT 600)
