/*
 * Starts a program with posix_spawn, sends its stdout and stderr to two temporary files, waits for
 * it to end, then reads the files into a ToolRun and deletes them. Files, unlike pipes, cannot
 * fill up and block the child while the parent waits. Their names vary only by process id, so runs
 * within one process must not overlap.
 */
#include "tests/support/tool_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace qorvex::test {

namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::vector<std::string>& environment) {
  std::vector<std::string> argv = {tool};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  // These pointers reach into argv's strings, so argv must not change before the spawn.
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  std::vector<std::string> env = environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Given "TZ=UTC", an inherited "TZ=Asia/Shanghai" has the same name, TZ, and is dropped.
    for (const auto& given : environment) replaced = replaced || given.substr(0, given.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const auto dir = std::filesystem::temp_directory_path();
  const std::string stem = "qorvex_tool_run_" + std::to_string(getpid());
  const std::string outPath = (dir / (stem + ".out")).string(), errPath = (dir / (stem + ".err")).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ToolRun run;
  pid_t pid = 0;
  int status = -1;
  // posix_spawn does not search PATH. If starting or waiting fails, run keeps exited false and
  // status -1.
  if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), envp.data()) == 0 &&
      waitpid(pid, &status, 0) == pid) {
    run.exited = WIFEXITED(status);
    // Exit code 3 gives 3; death by SIGKILL gives -9.
    run.status = run.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return run;
}

}  // namespace qorvex::test
