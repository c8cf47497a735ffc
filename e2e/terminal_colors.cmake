# Terminal colours seen in a real terminal: a detached tmux session runs a
# small program that prints coloured words, and a script checks the pane.
# Native only; skipped (status 77) where tmux is not installed.
if(NOT WIN32)
  add_executable(color_words fixtures/color_words.cpp)
  target_link_libraries(color_words PRIVATE itest_platform)
  add_test(NAME terminal_colors_tmux
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal_colors_tmux.sh $<TARGET_FILE:color_words>)
  set_tests_properties(terminal_colors_tmux PROPERTIES SKIP_RETURN_CODE 77 LABELS e2e TIMEOUT 120)
endif()
