#pragma once
// Runs a developer tool as its own process, the way a publisher or the build
// runs it, and collects what it says.
#include <sys/types.h>

#include <string>
#include <vector>

namespace velmora::testing {

struct ToolRun {
  int status = -1;     // the exit code; 128 + the signal when one ended it
  std::string output;  // standard output and standard error together
};

struct ToolLimits {
  // RLIMIT_FSIZE for the tool, so that its writes fail part way; -1: none.
  long file_size = -1;
  mode_t umask = 022;
};

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                 const ToolLimits& limits = {});

}  // namespace velmora::testing
