// The workbench under load: starts `qorvex serve` on an ephemeral loopback port, has N clients
// evaluate formulas over keep-alive connections for a while, and reports requests per second,
// latency percentiles and the server's resident memory after the warm-up, half-way and at the
// end. Fails on any error response, or when the server's memory grew by more than the bound in
// the second half of the run: by then every thread and cache is warm, so growth there is a leak.
//
//   qorvex_server_load --tool build/default/qorvex [--clients 20] [--seconds 30] [--warmup 3]
//                      [--max-growth-mb 4]
#include <CLI/CLI.hpp>
#include <fmt/core.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The server process, stopped when this goes.
class Server {
 public:
  explicit Server(const std::string& tool) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {tool.c_str(), "serve", "--port", "0", nullptr};
    const int failed = posix_spawn(&pid, tool.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed != 0) throw std::runtime_error("cannot start " + tool);
    // The first line names the address.
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/)"))) {
      throw std::runtime_error("qorvex serve printed no address: " + line);
    }
    port = std::stoi(m[1].str());
  }
  ~Server() {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }

  // Resident memory in KiB.
  long Rss() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }

  pid_t pid = 0;
  int port = 0;
};

struct Tally {
  std::vector<double> latencies;  // ms
  size_t errors = 0;
  std::string firstError;
};

// One client: evaluates the formulas on the instruments in turn until `until`.
Tally Client(int port, const std::vector<std::string>& bodies, size_t offset, Clock::time_point until) {
  Tally tally;
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(30);
  // The connection is made before the timed requests: twenty connections at once overflow the
  // listen backlog of the prebuilt HTTP library (5), and a dropped SYN is resent after a second.
  client.Get("/api/limits");
  for (size_t i = offset; Clock::now() < until; ++i) {
    const auto start = Clock::now();
    auto result = client.Post("/api/evaluate", bodies[i % bodies.size()], "application/json");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!result || result->status != 200) {
      if (tally.errors++ == 0) {
        tally.firstError = result ? fmt::format("status {}: {}", result->status, result->body)
                                  : fmt::format("no response: {}", httplib::to_string(result.error()));
      }
      continue;
    }
    tally.latencies.push_back(ms);
  }
  return tally;
}

Tally Run(int port, const std::vector<std::string>& bodies, int clients, double seconds) {
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<Tally> tallies(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] { tallies[static_cast<size_t>(c)] = Client(port, bodies, static_cast<size_t>(c), until); });
  }
  for (auto& t : threads) t.join();
  Tally all;
  for (Tally& t : tallies) {
    all.latencies.insert(all.latencies.end(), t.latencies.begin(), t.latencies.end());
    if (all.errors == 0 && t.errors > 0) all.firstError = t.firstError;
    all.errors += t.errors;
  }
  std::sort(all.latencies.begin(), all.latencies.end());
  return all;
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"load test of qorvex serve on the loopback"};
  std::string tool;
  int clients = 20;
  double seconds = 30, warmup = 3, maxGrowthMb = 4;
  app.add_option("--tool", tool, "the qorvex tool")->required();
  app.add_option("--clients", clients, "concurrent clients")->check(CLI::Range(1, 256));
  app.add_option("--seconds", seconds, "length of the measured run")->check(CLI::Range(0.1, 3600.0));
  app.add_option("--warmup", warmup, "seconds of load before the memory baseline")->check(CLI::Range(0.0, 600.0));
  app.add_option("--max-growth-mb", maxGrowthMb, "growth of the server's memory in the second half that fails the run");
  CLI11_PARSE(app, argc, argv);
  try {
    Server server(tool);
    httplib::Client lister("127.0.0.1", server.port);
    auto listed = lister.Get("/api/instruments");
    if (!listed || listed->status != 200) throw std::runtime_error("cannot list the instruments");
    // A chart's worth of lines on every instrument in turn.
    std::vector<std::string> bodies;
    const nlohmann::json instruments = nlohmann::json::parse(listed->body)["instruments"];
    for (const auto& i : instruments) {
      bodies.push_back(nlohmann::json{{"formula", "MA5:MA(C,5);MA20:MA(C,20);DIF:EMA(C,12)-EMA(C,26);"
                                                  "DEA:EMA(DIF,9);K:SMA((C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100,3,1);"},
                                      {"instrument", i["id"]}}
                           .dump());
    }
    if (bodies.empty()) throw std::runtime_error("the server lists no instruments");
    if (warmup > 0) {
      const Tally w = Run(server.port, bodies, clients, warmup);
      if (w.errors > 0) throw std::runtime_error("errors during the warm-up: " + w.firstError);
    }
    const long before = server.Rss();
    long half = 0;
    std::thread sampler([&] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 2));
      half = server.Rss();
    });
    const Tally t = Run(server.port, bodies, clients, seconds);
    sampler.join();
    const long after = server.Rss();
    const double growth = static_cast<double>(after - half) / 1024.0;
    fmt::print("qorvex serve under load: {} clients for {:.1f} s over {} instruments\n", clients, seconds, bodies.size());
    fmt::print("  requests {}  errors {}  {:.0f} requests/s\n", t.latencies.size(), t.errors,
               static_cast<double>(t.latencies.size()) / seconds);
    fmt::print("  latency ms  p50 {:.2f}  p90 {:.2f}  p99 {:.2f}  max {:.2f}\n", Percentile(t.latencies, 0.5),
               Percentile(t.latencies, 0.9), Percentile(t.latencies, 0.99),
               t.latencies.empty() ? 0.0 : t.latencies.back());
    fmt::print("  server RSS  {:.1f} MB after the warm-up, {:.1f} MB half-way, {:.1f} MB at the end ({:+.1f} MB "
               "in the second half)\n",
               static_cast<double>(before) / 1024.0, static_cast<double>(half) / 1024.0,
               static_cast<double>(after) / 1024.0, growth);
    if (t.errors > 0) {
      fmt::print(stderr, "qorvex_server_load: {} errors; the first: {}\n", t.errors, t.firstError);
      return 1;
    }
    if (t.latencies.empty()) {
      fmt::print(stderr, "qorvex_server_load: no request completed\n");
      return 1;
    }
    if (growth > maxGrowthMb) {
      fmt::print(stderr, "qorvex_server_load: the server's memory grew by {:.1f} MB in the second half (bound {} MB)\n", growth,
                 maxGrowthMb);
      return 1;
    }
  } catch (const std::exception& e) {
    fmt::print(stderr, "qorvex_server_load: {}\n", e.what());
    return 1;
  }
  return 0;
}
