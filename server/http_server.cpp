/*
 * Puts the workbench behind an HTTP server: the constructor sets limits, handlers and routes, Bind
 * takes the port and derives the accepted Host and Origin values from it, and Run serves until
 * Stop. A request first passes State::Screen, then reaches a route, which either serves an
 * embedded asset or calls the workbench through Api. Api turns exceptions into JSON errors, and
 * the error handler fills in a body for failures that have none. Bind must come before Run and
 * Url, since both depend on what it sets up.
 */
#include "server/http_server.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "server/assets.h"

namespace qorvex::server {

using nlohmann::json;

namespace {

std::string Lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char may hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

bool IsLoopback(const std::string& host) { return host == "localhost" || host.rfind("127.", 0) == 0; }

std::vector<std::string> HostHeaders(const std::string& host, int port) {
  std::vector<std::string> names = {Lower(host)};
  const bool any = host == "0.0.0.0";
  if (IsLoopback(host) || any) names.insert(names.end(), {"127.0.0.1", "localhost"});
  if (any) {
    // Every address of this machine reaches a wildcard bind, and so does its own name.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
      for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // An interface may have no address at all, and the cast below is valid only for IPv4
        // entries.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) names.emplace_back(text);
      }
      freeifaddrs(list);
    }
    char name[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte still ends a name that was
    // cut short.
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') names.push_back(Lower(name));
  }
  std::vector<std::string> headers;
  for (const std::string& n : names) {
    const std::string header = n + ":" + std::to_string(port);
    if (std::find(headers.begin(), headers.end(), header) == headers.end()) headers.push_back(header);
  }
  return headers;
}

namespace {

void SendJson(httplib::Response& res, int status, std::string body) {
  res.status = status;
  res.set_content(std::move(body), "application/json");
}

void SendJson(httplib::Response& res, int status, const json& body) {
  // Text that is not valid UTF-8 gets replacement characters; with the default handler dump would
  // throw instead, even while an error is being reported.
  SendJson(res, status, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

void SendError(httplib::Response& res, const ApiError& e) { SendJson(res, e.Status(), e.Body()); }

// The error message of a status the routes never set themselves.
std::string DefaultMessage(const httplib::Request& req, int status, size_t maxBody) {
  switch (status) {
    case 404: return fmt::format("no such resource: {} {}", req.method, req.path);
    case 405: return fmt::format("{} is not allowed on {}", req.method, req.path);
    case 413: return fmt::format("the request body is larger than {} bytes", maxBody);
    case 414: return "the request line is too long";
    case 400: return "malformed request";
    default: return fmt::format("request failed with status {}", status);
  }
}

// Throws ApiError, so it has to be called inside Api, which turns that into a 400 answer.
json ParseBody(const httplib::Request& req) {
  try {
    return json::parse(req.body);
  } catch (const json::parse_error& e) {
    // Drop nlohmann's "[json.exception.parse_error.101] " prefix.
    std::string message = e.what();
    if (const size_t end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
    throw ApiError(400, "the request body is not JSON: " + message);
  }
}

}  // namespace

// Held through a unique_ptr, so its address stays fixed for the handlers that capture it by
// reference or as this. The workbench is only referenced and must outlive the server.
struct HttpServer::State {
  Workbench& workbench;
  ServerOptions options;
  httplib::Server http;
  int port = 0;
  // Lowercase and filled by Bind before serving starts; request threads only read them, so they
  // have no lock.
  std::vector<std::string> hosts, origins;
  enum Phase { Idle, Serving, Done };
  // Run moves it from Idle to Serving to Done, and Stop polls it from another thread, hence the
  // atomic.
  std::atomic<Phase> phase{Idle};

  State(Workbench& workbench, ServerOptions options) : workbench(workbench), options(std::move(options)) {}

  // Host, Origin and Content-Type, before any route reads the body.
  httplib::Server::HandlerResponse Screen(const httplib::Request& req, httplib::Response& res) const {
    const std::string host = Lower(req.get_header_value("Host"));
    // Compared whole, port included: a server on 8080 refuses a Host of "localhost" without the
    // port.
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) {
      SendError(res, ApiError(403, fmt::format("the Host header \"{}\" is not this server's address ({})",
                                               req.get_header_value("Host"), hosts.front())));
      return httplib::Server::HandlerResponse::Handled;
    }
    // A missing Origin is accepted, as browsers leave it out of many plain requests and other
    // clients seldom send one.
    if (req.has_header("Origin")) {
      const std::string origin = Lower(req.get_header_value("Origin"));
      if (std::find(origins.begin(), origins.end(), origin) == origins.end()) {
        SendError(res, ApiError(403, fmt::format("requests from the origin \"{}\" are refused",
                                                 req.get_header_value("Origin"))));
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    // Applies to a POST even when its route needs little from the body, so /api/cancel also has to
    // be sent as JSON.
    if (req.method != "GET" && req.method != "HEAD" && req.method != "DELETE") {
      const std::string type = Lower(req.get_header_value("Content-Type"));
      // Parameters are cut off before comparing: "application/json; charset=utf-8" passes. Without
      // a semicolon find gives npos and the whole value is compared.
      if (type.substr(0, type.find(';')) != "application/json") {
        SendError(res, ApiError(415, fmt::format("the API takes JSON bodies (Content-Type: application/json); found \"{}\"",
                                                 req.get_header_value("Content-Type"))));
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // Runs an API call, turning its failures into JSON errors.
  template <typename Call>
  void Api(httplib::Response& res, Call call) {
    try {
      // The type that call returns picks the SendJson overload: a json value is dumped, while a
      // string is sent unchanged as already encoded JSON.
      SendJson(res, 200, call());
    } catch (const ApiError& e) {
      // ApiError carries its own status and body. The order of the handlers matters, since
      // bad_alloc is also a std::exception and would otherwise be answered with 500 instead of
      // 503.
      SendError(res, e);
    } catch (const std::bad_alloc&) {
      SendError(res, ApiError(503, "the server ran out of memory for this request"));
    } catch (const std::exception& e) {
      SendError(res, ApiError(500, e.what()));
    }
  }

  void Routes() {
    http.Get("/", [](const httplib::Request&, httplib::Response& res) { Serve(res, "index.html"); });
    // The capture may contain slashes, so "/assets/vendor/x.js" looks up "vendor/x.js".
    http.Get(R"(/assets/(.+))", [](const httplib::Request& req, httplib::Response& res) {
      Serve(res, req.matches[1].str());
    });
    http.Get("/api/instruments", [this](const httplib::Request&, httplib::Response& res) {
      Api(res, [&] { return workbench.Instruments(); });
    });
    http.Get("/api/functions", [this](const httplib::Request&, httplib::Response& res) {
      Api(res, [&] { return workbench.Functions(); });
    });
    http.Get("/api/indicators", [this](const httplib::Request&, httplib::Response& res) {
      Api(res, [&] { return workbench.Indicators(); });
    });
    http.Get("/api/limits", [this](const httplib::Request&, httplib::Response& res) {
      Api(res, [&] { return LimitsJson(workbench.GetLimits()); });
    });
    PostRoute("/api/evaluate", &Workbench::Evaluate);
    PostRoute("/api/chart", &Workbench::Chart);
    PostRoute("/api/cancel", &Workbench::Cancel);
    PostRoute("/api/screen", &Workbench::StartScreen);
    // The pattern limits the id to 1 to 12 digits; another form matches no route and ends as a 404
    // from the error handler.
    http.Get(R"(/api/screen/(\d{1,12}))", [this](const httplib::Request& req, httplib::Response& res) {
      Api(res, [&] { return workbench.Screen(req.matches[1].str()); });
    });
    http.Delete(R"(/api/screen/(\d{1,12}))", [this](const httplib::Request& req, httplib::Response& res) {
      Api(res, [&] { return workbench.CancelScreen(req.matches[1].str()); });
    });
  }

  // A call answers with a JSON document, or with one already encoded.
  template <typename Answer>
  void PostRoute(const char* path, Answer (Workbench::*call)(const json&)) {
    http.Post(path, [this, call](const httplib::Request& req, httplib::Response& res) {
      // Parsing happens inside the lambda, within Api's try block, so a malformed body is reported
      // like other API errors.
      Api(res, [&] { return (workbench.*call)(ParseBody(req)); });
    });
  }

  static json LimitsJson(const Limits& l) {
    return {{"maxBodyBytes", l.maxBodyBytes},          {"maxFormulaBytes", l.maxFormulaBytes},
            {"evaluationMs", l.evaluationTime.count()}, {"screenMs", l.screenTime.count()},
            {"evaluations", l.evaluations},             {"queueWaitMs", l.queueWait.count()},
            {"screens", l.screens}};
  }

  static void Serve(httplib::Response& res, const std::string& name) {
    const auto asset = FindAsset(name);
    if (!asset) {
      SendError(res, ApiError(404, fmt::format("no asset \"{}\"", name)));
      return;
    }
    // The content type is a view, which need not end in a null character, so a temporary string
    // supplies the C string.
    res.set_content(asset->body.data(), asset->body.size(), std::string(asset->contentType).c_str());
  }
};

HttpServer::HttpServer(Workbench& workbench, ServerOptions options)
    : state(std::make_unique<State>(workbench, std::move(options))) {
  State& s = *state;
  // hardware_concurrency may return 0, and the lower bound covers that. 8 cores give 32 threads
  // and 24 cores give 48. A kept-alive connection occupies a pool thread while it is open, so this
  // bounds the connections served at once.
  const size_t threads = s.options.threads != 0
                             ? s.options.threads
                             : std::max<size_t>(32, 2 * std::thread::hardware_concurrency());
  s.http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  s.http.set_tcp_nodelay(true);
  s.http.set_keep_alive_max_count(1000);
  s.http.set_keep_alive_timeout(5);
  s.http.set_read_timeout(10);
  s.http.set_write_timeout(10);
  // The library refuses a larger body with 413 itself, and the error handler below then supplies
  // the message naming this limit.
  s.http.set_payload_max_length(workbench.GetLimits().maxBodyBytes);
  s.http.set_pre_routing_handler(
      [&s](const httplib::Request& req, httplib::Response& res) { return s.Screen(req, res); });
  s.http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Cache-Control", "no-store");
    // Scripts may come only from this server, while inline styles and data: images are allowed for
    // the page; no site may frame it.
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                   "frame-ancestors 'none'");
  });
  s.http.set_error_handler([&s](const httplib::Request& req, httplib::Response& res) {
    // Errors sent by Api, Serve or Screen already have a body, which must not be overwritten by
    // the general message.
    if (!res.body.empty()) return;
    SendJson(res, res.status,
             {{"error", DefaultMessage(req, res.status, s.workbench.GetLimits().maxBodyBytes)}});
  });
  // Catches what escapes a handler outside Api. The answer is a fixed text, unlike Api's 500,
  // which passes on the exception's message.
  s.http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    SendJson(res, 500, {{"error", "internal error"}});
  });
  s.Routes();
}

HttpServer::~HttpServer() { Stop(); }

int HttpServer::Bind() {
  State& s = *state;
  if (s.options.port == 0) {
    s.port = s.http.bind_to_any_port(s.options.host);
  } else {
    s.port = s.http.bind_to_port(s.options.host, s.options.port) ? s.options.port : -1;
  }
  // Both branches signal failure with a port that is not positive; bind_to_any_port returns -1.
  if (s.port <= 0) {
    throw std::runtime_error(fmt::format("cannot listen on {}:{}", s.options.host, s.options.port));
  }
  // Built only now because with port 0 the real port is known only after binding.
  s.hosts = HostHeaders(s.options.host, s.port);
  s.origins.clear();
  for (const std::string& host : s.hosts) s.origins.push_back("http://" + host);
  return s.port;
}

// Blocks the calling thread until the listener ends. Done is set last, which is what releases a
// waiting Stop.
void HttpServer::Run() {
  state->phase = State::Serving;
  state->http.listen_after_bind();
  state->phase = State::Done;
}

// Returns only once Run has left its accept loop, so it must not be called from the thread that
// Run occupies or from a request handler. Outside the Serving phase it does nothing, so repeated
// calls, such as the destructor's, are harmless.
void HttpServer::Stop() {
  // A stop that comes before the accept loop has started is lost, so repeat it until Run returns.
  while (state->phase == State::Serving) {
    state->http.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Needs an earlier successful Bind, as front() on an empty list is undefined.
std::string HttpServer::Url() const { return fmt::format("http://{}/", state->hosts.front()); }

const std::vector<std::string>& HttpServer::AcceptedHosts() const { return state->hosts; }

}  // namespace qorvex::server
