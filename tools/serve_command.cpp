// qorvex serve: the workbench, a local web page to write a formula and see it on the chart.
#include <fmt/core.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "server/http_server.h"
#include "tools/commands.h"

// Registers the serve subcommand and runs it. Options are parsed into a shared ServeOptions, and
// the returned runner hands them to Run. Run blocks the stop signals, binds the server, serves
// from a second thread and waits on the calling thread until a signal ends it.
extern char** environ;

namespace qorvex::tool {

namespace {

struct ServeOptions {
  std::optional<std::string> data;
  server::ServerOptions http;
  server::Limits limits;
  double timeLimit = 10;
  bool open = false;
};

// Opens the page in the desktop's browser; the address is an argument, never a shell's input.
void OpenBrowser(const std::string& url) {
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  // The result is an error number, zero on success. It covers only starting the program, so a
  // later failure inside xdg-open goes unreported.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    fmt::print(stderr, "qorvex: cannot start xdg-open; open {} in a browser\n", url);
  }
}

int Run(ServeOptions& o, const Global& global) {
  // The negated test also rejects NaN, which fails every comparison. Zero is refused and 3600 is
  // accepted.
  if (!(o.timeLimit > 0 && o.timeLimit <= 3600)) throw std::invalid_argument("--time-limit: expected 0 to 3600 seconds");
  // Fractions of a second survive to the millisecond: 2.5 becomes 2500.
  o.limits.evaluationTime = std::chrono::milliseconds(static_cast<int64_t>(o.timeLimit * 1000));
  // Stop on Ctrl-C or SIGTERM from this thread: block them before any thread starts, then wait.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit this mask, so the serving thread cannot take the signal by its default
  // action and end the process before the cleanup. A signal that comes before sigwait stays
  // pending and is picked up there.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  host::Library library(global.libraryPath);
  const std::filesystem::path dir = o.data ? std::filesystem::path(*o.data) : datafiles::SampleDirectory();
  server::Workbench workbench(library, dir, o.limits);
  server::HttpServer http(workbench, o.http);
  // Bind before Url is printed or opened: with --port 0 the system picks the port only at binding.
  http.Bind();
  if (!server::IsLoopback(o.http.host)) {
    fmt::print(stderr,
               "qorvex: warning: listening on {}, not on the loopback: anything that reaches this address can "
               "run formulas on this machine\n",
               o.http.host);
  }
  fmt::print("qorvex: the workbench on {} is at {} (Ctrl-C stops it)\n", dir.string(), http.Url());
  // Piped output is buffered, and sigwait below may block for hours with the address still unseen.
  std::fflush(stdout);
  // The thread uses http by reference, so it must be joined before http goes out of scope.
  std::thread serving([&] { http.Run(); });
  if (o.open) OpenBrowser(http.Url());
  int signal = 0;
  sigwait(&stopSignals, &signal);
  // Stop has to precede join, which waits for http.Run to return.
  http.Stop();
  serving.join();
  return 0;
}

}  // namespace

Runner AddServeCommand(CLI::App& command, const Global& global) {
  // The parser writes into these fields after this function has returned; the runner's copy of the
  // pointer keeps them alive.
  auto o = std::make_shared<ServeOptions>();
  // Set before the option is added, because capture_default_str records the current value for the
  // help text.
  o->http.port = 8765;
  command.add_option("--data", o->data, "data directory of instruments (default: the bundled sample)");
  command.add_option("--port", o->http.port, "port to listen on (0: any free port)")->check(CLI::Range(0, 65535))
      ->capture_default_str();
  command.add_option("--host", o->http.host,
                     "address to listen on; anything but the loopback lets other machines run formulas")
      ->capture_default_str();
  command.add_flag("--open", o->open, "open the page in the desktop's browser");
  command.add_option("--time-limit", o->timeLimit, "seconds an evaluation may run")->capture_default_str();
  command.add_option("--evaluations", o->limits.evaluations, "evaluations running at once; more wait, then get 503")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  // global is held by reference, so it must outlive the runner.
  return [o, &global] { return Run(*o, global); };
}

}  // namespace qorvex::tool
