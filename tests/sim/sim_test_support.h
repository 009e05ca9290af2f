// What the simulator's tests share: running the program as a command line would, on a root.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sim/app.h"
#include "sim/serving.h"
#include "test_support/scratch.h"

namespace mendwell::sim {

using testing::ReadAll;
using testing::Replaced;
using testing::TempDir;
using testing::TempFile;
using testing::WriteAll;

// What a run of the program gave.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

inline ProgramRun RunProgram(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSim(args, out, err);
  return {status, out.str(), err.str()};
}

// `script_text` run as a script on the server root at `root`.
inline ProgramRun RunInRoot(const std::filesystem::path& root, const std::string& script_text) {
  const TempFile script(script_text);
  return RunProgram({"--root", root.string(), "--script", script.Path().string()});
}

// A parameterised case's test name: its `name`.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

}  // namespace mendwell::sim
