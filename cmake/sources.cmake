# Collects the library sources of one folder: every .cpp except tests and the
# separate `main`, and of the platform-specific files only those for the
# platform being built.
function(itest_collect_sources dir out)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
  list(FILTER all EXCLUDE REGEX "(_test\\.cpp|/testdata/.*|/main/main\\.cpp)$")
  if(WIN32)
    list(FILTER all EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER all EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# A host path (possibly a generator expression) as the target program sees it.
function(itest_target_path out path)
  if(ITEST_TARGET_PATH_PREFIX)
    set(${out} "${ITEST_TARGET_PATH_PREFIX}${path}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()
