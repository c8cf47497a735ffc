# Backtraces with function names and file:line read from the program's own
# debug information, through the backtrace library GCC ships with its runtime
# (libgcc-dev: backtrace.h, libbacktrace.a). Where the compiler has none
# (clang without GCC's include folder, MinGW), frames are shown as addresses.
include(CheckCXXSourceCompiles)
if(NOT WIN32)
  set(CMAKE_REQUIRED_LIBRARIES backtrace)
  check_cxx_source_compiles([[
    #include <backtrace.h>
    int main() { return backtrace_create_state(nullptr, 1, nullptr, nullptr) == nullptr; }
  ]] ITEST_HAVE_LIBBACKTRACE)
  unset(CMAKE_REQUIRED_LIBRARIES)
endif()
if(ITEST_HAVE_LIBBACKTRACE)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/platform/backtrace_posix.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS ITEST_HAVE_LIBBACKTRACE=1)
  target_link_libraries(itest_platform PRIVATE backtrace)
endif()
