// Running the built qorvex tool from a test: its status, stdout and stderr, its stderr on a
// terminal, and its peak memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

#ifndef QORVEX_TOOL_PATH
#error "QORVEX_TOOL_PATH must name the built tool"
#endif

extern char** environ;

namespace qorvex::test {

namespace fs = std::filesystem;

struct Outcome {
  bool exited = false;  // false when a signal ended the tool
  int status = -1;
  std::string out, err;
};

inline std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A directory of this run's files, removed at exit.
inline const TempDir& ScratchDir() {
  static const TempDir dir;
  return dir;
}
inline fs::path Scratch() { return ScratchDir().path; }

inline fs::path Write(const std::string& name, const std::string& content) {
  return ScratchDir().Write(name, content);
}

// This process's environment with `added` ("NAME=VALUE") replacing variables of the same name.
inline std::vector<std::string> Environment(const std::vector<std::string>& added) {
  std::vector<std::string> env = added;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& given : added) replaced = replaced || given.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  return env;
}

// Runs the built tool with stdout and stderr opened on the two paths, and `environment` added to
// this process's; the wait status, or -1 when it could not be started.
inline int Spawn(const std::vector<std::string>& args, const char* stdoutPath,
                 const char* stderrPath, rusage* usage = nullptr,
                 const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv = {QORVEX_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  std::vector<std::string> env = Environment(environment);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath, O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY,
                                   0600);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), envp.data()) == 0) {
    rusage ignored{};
    wait4(pid, &status, 0, usage != nullptr ? usage : &ignored);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

inline Outcome Tool(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment = {}) {
  const fs::path out = Scratch() / "stdout", err = Scratch() / "stderr";
  Outcome run;
  const int status = Spawn(args, out.c_str(), err.c_str(), nullptr, environment);
  if (status != -1) {
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

// Runs the tool with stderr on a pseudo-terminal; returns what it wrote there.
inline std::string ToolStderrOnTerminal(const std::vector<std::string>& args) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
  const std::string slave = ptsname(master);
  std::string shown;
  if (Spawn(args, "/dev/null", slave.c_str()) != -1) {
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
      shown.append(buffer, static_cast<size_t>(got));
    }
  }
  close(master);
  return shown;
}

inline std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(part);
  if (!text.empty() && text.back() == by) parts.push_back("");
  return parts;
}

inline std::vector<std::string> Lines(const std::string& text) {
  auto lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}


}  // namespace qorvex::test
