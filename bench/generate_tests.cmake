# Writes test sources for the registration benchmarks at configure time:
# `files` files of `per_file` tests each, for our runner ("itest") or for
# GoogleTest ("gtest"), every test checking one equality; or ("trivial")
# tests with empty bodies named as the throughput programs name theirs; or
# ("table") the same trivial tests written out as a constant table of test
# records per file, `tests_<file>`, each with a body of its own.
# The list of files goes into `out`.
function(itest_bench_sources out style files per_file)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/generated/${style}_${files}x${per_file}")
  set(sources "")
  math(EXPR last_file "${files} - 1")
  math(EXPR last_test "${per_file} - 1")
  foreach(f RANGE ${last_file})
    if(style STREQUAL "gtest")
      set(text "#include <gtest/gtest.h>\n\nnamespace {\nint value(int i) { return i; }\n}  // namespace\n\n")
    elseif(style STREQUAL "table")
      set(text "#include \"runner/core/descriptor.h\"\n\nnamespace {\n\n"
        "constexpr runner::TestDescriptor test(std::string_view name, runner::TestFunction body) {\n"
        "  runner::TestDescriptor d;\n  d.name = name;\n  d.kind = runner::TestKind::Unit;\n"
        "  d.run = runner::RunFunction::of_test(body);\n  return d;\n}\n\n")
      set(table "")
    else()
      set(text "#include \"itest/itest.h\"\n\nnamespace {\nint value(int i) { return i; }\n\n")
    endif()
    # Every test uses value(), so no file warns of an unused function.
    foreach(t RANGE ${last_test})
      math(EXPR expected "${t} + 1")
      if(style STREQUAL "gtest")
        string(APPEND text "TEST(suite_${f}, test_${t}) { EXPECT_EQ(value(${t}) + 1, ${expected}); }\n")
      elseif(style STREQUAL "itest")
        string(APPEND text "const auto t${t} = itest::test(\"suite_${f}::test_${t}\", [] "
          "{ itest::check_eq(value(${t}) + 1, ${expected}); });\n")
      else()
        math(EXPR n "${f} * ${per_file} + ${t}")
        string(LENGTH "${n}" digits)
        math(EXPR zeros "5 - ${digits}")
        string(REPEAT "0" ${zeros} padding)
        if(style STREQUAL "table")
          string(APPEND text "runner::TestResult t${t}() { return runner::TestResult::success(); }\n")
          string(APPEND table "    test(\"trivial_${padding}${n}\", t${t}),\n")
        else()
          string(APPEND text "const auto t${t} = itest::test(\"trivial_${padding}${n}\", [] {});\n")
        endif()
      endif()
    endforeach()
    if(style STREQUAL "table")
      string(APPEND text "\n}  // namespace\n\nextern const runner::TestDescriptor tests_${f}[${per_file}];\n"
        "constexpr runner::TestDescriptor tests_${f}[${per_file}] = {\n${table}};\n")
    elseif(NOT style STREQUAL "gtest")
      string(APPEND text "\n}  // namespace\n")
    endif()
    set(file "${dir}/tests_${f}.cpp")
    file(CONFIGURE OUTPUT "${file}" CONTENT "${text}" @ONLY)
    list(APPEND sources "${file}")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
