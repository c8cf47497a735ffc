// What the black-box tests share: starting a built program and reading back
// the files it wrote.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace e2e {

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs `command`. A program that cannot be started fails the calling test and gives an empty
// result.
inline platform::RunResult run_command(const platform::Command& command) {
  auto result = platform::run_and_collect(command);
  if (!result.ok()) ADD_FAILURE() << result.error().debug_description();
  return result.ok() ? result.value() : platform::RunResult{};
}

// Runs `program` with `args` and the variables of `env` added to the inherited environment.
inline platform::RunResult run_program(const std::string& program, std::vector<std::string> args,
                                       Env env = {}) {
  platform::Command command;
  command.program = program;
  command.args = std::move(args);
  command.env_overrides = std::move(env);
  return run_command(command);
}

// The bytes of a file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace e2e
