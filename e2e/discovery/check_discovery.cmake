# Checks itest_discover_tests() from outside: configures the project beside
# this script against the built programs, then runs CTest on it and judges
# what CTest lists and runs. Run with cmake -P and:
#   MODULE_DIR  the folder of ItestDiscoverTests.cmake
#   REGISTERED, REGISTERED_WITHOUT_LIBRARY, SHOWCASE  the built programs
#   WORK_DIR    a scratch folder
#   SYSTEM_NAME, EMULATOR  when the programs are cross-compiled

function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

# Runs a command; its output (standard output and error) goes into `out`.
function(run_command out)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}/build" RESULT_VARIABLE status
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out} "${output}" PARENT_SCOPE)
  set(${out}_STATUS "${status}" PARENT_SCOPE)
endfunction()

# The lines of `text` after `prefix` (a regular expression), each ended by a
# line feed; no CMake lists, as names may hold semicolons.
function(lines_after out text prefix)
  set(kept "")
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR next "${end} + 1")
      string(SUBSTRING "${text}" ${next} -1 text)
    endif()
    if(line MATCHES "^${prefix}")
      string(REGEX REPLACE "^${prefix}" "" line "${line}")
      string(APPEND kept "${line}\n")
    endif()
  endwhile()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# What CTest should list for a program: its own listing, names prefixed.
function(expected_names out program prefix suffix)
  execute_process(COMMAND ${EMULATOR} "${program}" --list OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("${program} --list failed: ${status}")
  endif()
  string(REGEX REPLACE ": (test|benchmark)\n" "${suffix}\n" listing "${listing}")
  string(REGEX REPLACE "\n[0-9]+ tests?, [0-9]+ benchmarks?\n$" "" listing "${listing}")
  # Prefixed line by line: a replacement text would read the prefix's backslashes.
  set(names "")
  while(NOT listing STREQUAL "")
    string(FIND "${listing}" "\n" end)
    string(SUBSTRING "${listing}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${listing}" ${next} -1 listing)
    string(APPEND names "${prefix}${line}\n")
  endwhile()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# A regular expression that matches exactly `text`.
function(exact_regex out text)
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" text "${text}")
  set(${out} "^${text}$" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
get_filename_component(program_name "${REGISTERED}" NAME)
set(program "${WORK_DIR}/programs/${program_name}")
file(COPY "${REGISTERED}" DESTINATION "${WORK_DIR}/programs")
set(sleeper "")
if(NOT SYSTEM_NAME)
  set(sleeper "${WORK_DIR}/programs/sleeper")
  file(WRITE "${sleeper}" "#!/bin/sh\nsleep 30\n")
  file(CHMOD "${sleeper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endif()
set(configure "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${WORK_DIR}/build"
  "-DITEST_MODULE_DIR=${MODULE_DIR}" "-DREGISTERED=${program}" "-DSHOWCASE=${SHOWCASE}")
if(SYSTEM_NAME)
  list(APPEND configure "-DCMAKE_SYSTEM_NAME=${SYSTEM_NAME}" "-DCMAKE_CROSSCOMPILING_EMULATOR=${EMULATOR}")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}/build")

# 1. A discovery that outlasts its timeout says so.
if(sleeper)
  run_command(output ${configure} "-DSLEEPER=${sleeper}")
  if(NOT output_STATUS EQUAL 0)
    fail("configuring the discovery project failed:\n${output}")
  endif()
  run_command(listed "${CMAKE_CTEST_COMMAND}" -N)
  string(REGEX REPLACE "[ \n]+" " " listed "${listed}")  # CMake wraps long messages
  if(NOT listed MATCHES "took longer than the discovery timeout of 1 seconds")
    fail("no clear message for a discovery that timed out:\n${listed}")
  endif()
endif()
run_command(output ${configure} "-DSLEEPER=")
if(NOT output_STATUS EQUAL 0)
  fail("configuring the discovery project failed:\n${output}")
endif()

# 2. Every name round-trips: CTest lists exactly the programs' own listings.
run_command(listed "${CMAKE_CTEST_COMMAND}" -N)
string(REPLACE " (Disabled)\n" "\n" listed "${listed}")
lines_after(listed_names "${listed}" " *Test +#[0-9]+: ")
expected_names(registered_names "${REGISTERED}" "registered/" " [r]")
expected_names(showcase_names "${SHOWCASE}" "showcase/" "")
if(NOT listed_names STREQUAL "${registered_names}${showcase_names}")
  fail("CTest lists other names than the programs:\n--- listed\n${listed_names}--- expected\n${registered_names}${showcase_names}")
endif()

# 3. -R with a name full of regular-expression characters runs exactly that test.
exact_regex(brackets "registered/names::[brackets] and ]==] closers [r]")
run_command(ran "${CMAKE_CTEST_COMMAND}" -R "${brackets}")
if(NOT ran_STATUS EQUAL 0 OR NOT ran MATCHES "100% tests passed, 0 tests failed out of 1\n")
  fail("ctest -R of the bracketed name did not run exactly that test:\n${ran}")
endif()

# 4. A run of all: the failing check fails, the ignored test is disabled, a
# test that skipped itself is skipped, labels follow the kind.
run_command(ran "${CMAKE_CTEST_COMMAND}" -R "^registered/" --output-on-failure)
if(ran_STATUS EQUAL 0
   OR NOT ran MATCHES "tests passed, 1 tests failed out of 18"
   OR NOT ran MATCHES "- registered/fails::shows_both_values \\[r\\] \\(Failed\\)"
   OR NOT ran MATCHES "registered/attributes::ignored \\[r\\] [.]*\\*+Not Run \\(Disabled\\)"
   OR NOT ran MATCHES "registered/attributes::skips_itself \\[r\\] [.]*\\*+Skipped"
   OR NOT ran MATCHES "  left: \"tab\\\\there\"\n right: \"tab here\"")
  fail("running the discovered tests gave an unexpected result:\n${ran}")
endif()
# A test engine that judges by the status alone (Bazel) counts the skip as a
# pass; its JUnit document keeps the skip and its reason.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XML_OUTPUT_FILE=${WORK_DIR}/skipped.xml"
  ${EMULATOR} "${program}" --exact attributes::skips_itself RESULT_VARIABLE status OUTPUT_QUIET)
file(READ "${WORK_DIR}/skipped.xml" document)
if(NOT status EQUAL 0 OR NOT document MATCHES "<skipped message=\"no printer attached\"/>")
  fail("a test that skipped itself did not pass with its skip in the JUnit document (${status}):\n${document}")
endif()
run_command(labelled "${CMAKE_CTEST_COMMAND}" -N -R "^registered/" -L "^integration$")
if(NOT labelled MATCHES "registered/attributes::integration \\[r\\]\n\nTotal Tests: 1\n")
  fail("the integration label did not select the one integration test:\n${labelled}")
endif()
# A test's group becomes its resource lock (a list: one lock per name) and its slots its processors.
run_command(shown "${CMAKE_CTEST_COMMAND}" --show-only=json-v1 -R "^registered/attributes::integration")
string(JSON properties GET "${shown}" tests 0 properties)
string(JSON property_count LENGTH "${properties}")
set(locks "")
set(processors "")
math(EXPR last "${property_count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${properties}" ${i} name)
  if(name STREQUAL "RESOURCE_LOCK")
    string(JSON locks GET "${properties}" ${i} value)
  elseif(name STREQUAL "PROCESSORS")
    string(JSON processors GET "${properties}" ${i} value)
  endif()
endforeach()
string(REGEX REPLACE "[ \n]" "" locks "${locks}")
if(NOT locks STREQUAL [=[["printer","queue"]]=] OR NOT processors STREQUAL "2")
  fail("the grouped test's RESOURCE_LOCK (${locks}) or PROCESSORS (${processors}) is not its group and slots")
endif()
run_command(labelled "${CMAKE_CTEST_COMMAND}" -N -R "^registered/" -L "^benchmark$")
if(NOT labelled MATCHES "registered/attributes::benchmark \\[r\\]\n\nTotal Tests: 1\n")
  fail("the benchmark label did not select the benchmarks:\n${labelled}")
endif()

# 5. A stale entry fails: the program lost a test, the listing was not renewed.
file(COPY_FILE "${REGISTERED_WITHOUT_LIBRARY}" "${program}")
file(GLOB tests_files "${WORK_DIR}/build/registered_itest_*_tests.cmake")
file(TOUCH ${tests_files})
exact_regex(removed "registered/library::from_static_library [r]")
run_command(ran "${CMAKE_CTEST_COMMAND}" -R "${removed}")
if(ran_STATUS EQUAL 0 OR NOT ran MATCHES "out of 1\n")
  fail("the stale entry of a removed test did not fail:\n${ran}")
endif()
# Once the program is newer than the listing, discovery renews it.
file(TOUCH "${program}")
run_command(listed "${CMAKE_CTEST_COMMAND}" -N -R "^registered/")
if(listed MATCHES "library::" OR NOT listed MATCHES "Total Tests: 18\n")
  fail("discovery was not renewed for the rebuilt program:\n${listed}")
endif()
