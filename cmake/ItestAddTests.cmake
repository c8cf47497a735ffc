# Run by CTest through the file that itest_discover_tests() generates: lists
# the program's tests in JSON and writes one add_test() per test.

include("${CMAKE_CURRENT_LIST_DIR}/ItestDiscoverTests.cmake")

# The value of `key` in one JSON line, or empty when it has none.
function(_itest_json_field out line key)
  string(JSON value ERROR_VARIABLE missing GET "${line}" "${key}")
  if(missing)
    set(value "")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(_itest_bracket_list out)
  set(words "")
  foreach(item IN LISTS ARGN)
    _itest_bracket(word "${item}")
    string(APPEND words " ${word}")
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

function(itest_add_discovered_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg ""
    "CMAKE_COMMAND;PROGRAM;EMULATOR;TESTS_FILE;TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT"
    "EXTRA_ARGS;LABELS;PROPERTIES")

  # The JSON listing needs unstable options; the test kind is an addition to
  # it. Both settings go to the program only, never into CTest's own
  # environment, from where every test would inherit them.
  execute_process(
    COMMAND "${arg_CMAKE_COMMAND}" -E env ITEST_UNSTABLE=1 ITEST_LIST_TEST_KIND=1
            ${arg_EMULATOR} "${arg_PROGRAM}" -Z unstable-options --format json --list
    WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
    TIMEOUT ${arg_DISCOVERY_TIMEOUT}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors)
  if(status MATCHES "timeout")
    message(FATAL_ERROR "Listing the tests of ${arg_PROGRAM} took longer than the discovery timeout of "
      "${arg_DISCOVERY_TIMEOUT} seconds. Raise DISCOVERY_TIMEOUT of itest_discover_tests() if the "
      "program needs longer to start.")
  elseif(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${arg_PROGRAM} failed (${status}):\n${errors}${listing}")
  endif()

  _itest_bracket_list(command ${arg_EMULATOR} "${arg_PROGRAM}" ${arg_EXTRA_ARGS})
  # What a run prints when its filter selects nothing, in each report format.
  _itest_bracket(stale [[running 0 tests|"test_count": 0 |<testsuite [^>]* tests="0"]])
  # What a run of one test prints when the test skipped itself, in each report
  # format (the summary's "ok" may be coloured): CTest shows it as skipped.
  # No semicolon: a property value is a list, and it would split the pattern.
  string(CONCAT skipped [[test result: [^ ]*ok[^ ]* 0 passed. 0 failed. 1 ignored. 0 measured.|]]
    [["event": "ok", "passed": 0, "failed": 0, "ignored": 1, "measured": 0,|]]
    [[failures="0" tests="1" skipped="1" >]])
  _itest_bracket(skipped "${skipped}")
  _itest_bracket(directory "${arg_WORKING_DIRECTORY}")
  set(script "")
  set(count 0)
  # Line by line without CMake lists: names may hold semicolons.
  while(NOT listing STREQUAL "")
    string(FIND "${listing}" "\n" end)
    if(end EQUAL -1)
      set(line "${listing}")
      set(listing "")
    else()
      string(SUBSTRING "${listing}" 0 ${end} line)
      math(EXPR next "${end} + 1")
      string(SUBSTRING "${listing}" ${next} -1 listing)
    endif()
    _itest_json_field(event "${line}" event)
    if(NOT event STREQUAL "discovered")
      continue()
    endif()
    _itest_json_field(name "${line}" name)
    _itest_json_field(type "${line}" type)
    _itest_json_field(kind "${line}" test_kind)
    _itest_json_field(ignore "${line}" ignore)
    _itest_json_field(file "${line}" source_path)
    _itest_json_field(line_number "${line}" start_line)
    _itest_json_field(timeout "${line}" timeout)
    _itest_json_field(group "${line}" group)
    _itest_json_field(slots "${line}" slots)
    set(labels ${kind} ${arg_LABELS})
    if(type STREQUAL "benchmark")
      list(APPEND labels benchmark)
    endif()
    _itest_bracket(test_name "${arg_TEST_PREFIX}${name}${arg_TEST_SUFFIX}")
    _itest_bracket(exact "${name}")
    _itest_bracket(label_list "${labels}")
    _itest_bracket(file "${file}")
    _itest_bracket_list(properties ${arg_PROPERTIES})
    string(APPEND script "add_test(${test_name}${command} --exact -- ${exact})\n"
      "set_tests_properties(${test_name} PROPERTIES WORKING_DIRECTORY ${directory} LABELS ${label_list}"
      " FAIL_REGULAR_EXPRESSION ${stale} SKIP_REGULAR_EXPRESSION ${skipped}"
      " ITEST_SOURCE_FILE ${file} ITEST_SOURCE_LINE ${line_number})\n")
    if(ignore STREQUAL "ON" OR ignore STREQUAL "true")
      string(APPEND script "set_tests_properties(${test_name} PROPERTIES DISABLED TRUE)\n")
    endif()
    # A test with its own time limit: CTest ends it a little later than the
    # runner does, so that the runner's report of the limit comes first.
    if(NOT timeout STREQUAL "")
      string(REGEX REPLACE "[.].*$" "" whole_seconds "${timeout}")
      math(EXPR ctest_timeout "${whole_seconds} + 6")
      string(APPEND script "set_tests_properties(${test_name} PROPERTIES TIMEOUT ${ctest_timeout})\n")
    endif()
    # Tests of one group never run at once in separate CTest processes either, and a test that
    # counts as several threads asks CTest for as many processors.
    if(NOT group STREQUAL "")
      _itest_bracket(lock "${group}")
      string(APPEND script "set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK ${lock})\n")
    endif()
    if(NOT slots STREQUAL "")
      string(APPEND script "set_tests_properties(${test_name} PROPERTIES PROCESSORS ${slots})\n")
    endif()
    if(properties)
      string(APPEND script "set_tests_properties(${test_name} PROPERTIES${properties})\n")
    endif()
    math(EXPR count "${count} + 1")
  endwhile()
  file(WRITE "${arg_TESTS_FILE}" "# ${count} tests of ${arg_PROGRAM}\n${script}")
endfunction()
