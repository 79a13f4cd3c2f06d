// Runs the built qorvex tool as a user would, capturing what it prints.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qorvex::test {

struct ToolRun {
  bool exited = false;  // false when a signal ended the tool
  int status = -1;
  std::string out, err;
};

// Runs `tool` with `args`; `environment` entries ("NAME=VALUE") are added to this process's own
// environment, replacing variables of the same name.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {});

}  // namespace qorvex::test
