# Terminal colours seen in a real terminal: a detached tmux session runs a
# small program that prints coloured words, and a script checks the pane.
# The Windows program runs through the Wine wrapper, whose console turns text
# attributes into terminal colours. Skipped (status 77) without tmux.
add_executable(color_words fixtures/color_words.cpp)
target_link_libraries(color_words PRIVATE itest_platform)
if(WIN32)
  set(COLOR_WORDS_COMMAND windows ${CMAKE_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:color_words>)
else()
  set(COLOR_WORDS_COMMAND native $<TARGET_FILE:color_words>)
endif()
add_test(NAME terminal_colors_tmux
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal_colors_tmux.sh ${COLOR_WORDS_COMMAND})
set_tests_properties(terminal_colors_tmux PROPERTIES SKIP_RETURN_CODE 77 LABELS e2e TIMEOUT 300)
