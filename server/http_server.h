// The workbench over HTTP: the page's files and the JSON API of server/workbench.h.
//
// Whatever can reach the port can run formulas, so the server
//   - binds 127.0.0.1 unless told otherwise;
//   - refuses a request whose Host header is not its own address (so a page elsewhere cannot
//     reach it through a rebound DNS name), and one carrying an Origin other than its own; it
//     never sends a header that lets another origin read a response;
//   - takes API bodies only as application/json, which a cross-site form cannot send;
//   - serves static files only from the assets built into it, by exact name;
//   - bounds every body's size, every connection's read and write time, and (in the workbench)
//     every evaluation's time and the evaluations running at once.
// Every error is a JSON body {"error": message, ...}.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/workbench.h"

namespace qorvex::server {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;        // 0 takes any free port
  size_t threads = 0;  // connections served at once; 0 chooses from the core count
};

class HttpServer {
 public:
  HttpServer(Workbench& workbench, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the address; returns the port. Throws when the address cannot be bound.
  int Bind();
  // Serves until Stop (from another thread or a signal handler's thread).
  void Run();
  void Stop();

  // "http://HOST:PORT/"
  std::string Url() const;
  // The Host header values accepted (HostHeaders of the bound address).
  const std::vector<std::string>& AcceptedHosts() const;

 private:
  struct State;
  std::unique_ptr<State> state;
};

// True for 127.0.0.0/8 and "localhost": addresses no other machine reaches.
bool IsLoopback(const std::string& host);

// The Host headers a server bound to `host` accepts: "host:port"; with the loopback names for a
// loopback address; for 0.0.0.0, also this machine's IPv4 addresses and its host name. A name
// served by someone else's DNS is never among them.
std::vector<std::string> HostHeaders(const std::string& host, int port);

}  // namespace qorvex::server
