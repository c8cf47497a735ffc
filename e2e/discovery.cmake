# itest_discover_tests() checked from outside: a separate project discovers
# the registration fixture and the showcase, and CTest runs on it.
set(DISCOVERY_CHECK_ARGS
  "-DMODULE_DIR=${PROJECT_SOURCE_DIR}/cmake"
  "-DREGISTERED=$<TARGET_FILE:registered>"
  "-DREGISTERED_WITHOUT_LIBRARY=$<TARGET_FILE:registered_without_library>"
  "-DSHOWCASE=$<TARGET_FILE:showcase>"
  "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/discovery_check")
if(CMAKE_CROSSCOMPILING)
  list(APPEND DISCOVERY_CHECK_ARGS "-DSYSTEM_NAME=${CMAKE_SYSTEM_NAME}"
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()
add_test(NAME itest_discover_tests
  COMMAND ${CMAKE_COMMAND} ${DISCOVERY_CHECK_ARGS} -P ${CMAKE_CURRENT_SOURCE_DIR}/discovery/check_discovery.cmake)
set_tests_properties(itest_discover_tests PROPERTIES LABELS e2e TIMEOUT 300)
