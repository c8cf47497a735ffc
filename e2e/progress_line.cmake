# The progress line seen through a pseudo-terminal (POSIX only: Wine gives
# the Windows program no console on a pseudo-terminal of ours).
if(NOT WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME progress_line_pty
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/progress_line_pty.py $<TARGET_FILE:showcase>)
  set_tests_properties(progress_line_pty PROPERTIES LABELS e2e TIMEOUT 300)
endif()
