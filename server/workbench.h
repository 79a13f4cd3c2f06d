// The workbench's API, apart from HTTP: each call takes the request's JSON and returns the
// response's, or throws ApiError with the status and message the client sees. The HTTP layer
// (server/http_server.h) only checks, routes and encodes; the tool and the tests can drive the
// same calls.
//
// Instruments are named by market and code ("0.300750") and looked up in the data directory's
// listing; no request ever names a file. Evaluations and screens run under the limits below and
// can be cancelled by the client.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formula/formula.h"
#include "host/library.h"

namespace qorvex::server {

struct Limits {
  size_t maxBodyBytes = 1 << 20;    // a request body; larger ones are refused unread
  size_t maxFormulaBytes = formula::kMaxFormulaBytes;  // at most the compiler's own limit
  std::chrono::milliseconds evaluationTime{10'000};
  std::chrono::milliseconds screenTime{300'000};
  size_t evaluations = 4;                        // running at once
  std::chrono::milliseconds queueWait{3'000};    // then 503
  size_t screens = 1;                            // screens running at once
  size_t screenJobs = 0;                         // threads of a screen; 0: one per core
  size_t keptScreens = 8;                        // finished screens kept for their results
};

// What a client is told: the HTTP status, a message, and fields of its own (a formula error's
// position).
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, const std::string& message, nlohmann::json detail = nlohmann::json::object())
      : std::runtime_error(message), status(status), detail(std::move(detail)) {}
  int Status() const { return status; }
  // {"error": message, ...detail}
  nlohmann::json Body() const;

 private:
  int status;
  nlohmann::json detail;
};

class Workbench {
 public:
  // The library stays loaded and the directory readable for the workbench's life.
  Workbench(host::Library& library, std::filesystem::path dataDirectory, Limits limits = {});
  ~Workbench();
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  const Limits& GetLimits() const;

  // GET /api/instruments: {"instruments": [{"id", "market", "code", "name", "periods"}], "default"}
  nlohmann::json Instruments() const;
  // GET /api/functions: {"functions": [{"row", "name", "category", "signature", "arguments",
  // "summary", "help"}]}
  nlohmann::json Functions() const;
  // GET /api/indicators: {"indicators": [{"name", "description", "parameters", "formula"}]}, the
  // shipped ones and those of QORVEX_FORMULAS. A request's formula may be "@NAME" of one.
  nlohmann::json Indicators() const;
  // POST /api/evaluate {"formula", "instrument"?, "period"?, "parameters"?, "mode"?, "run"?}:
  // {"instrument": {"id", "market", "code", "name", "period"}, "dates", "lines", "parameters"}, as
  // `qorvex eval --format json` writes it with the parameters in force. An invalid value is null.
  // The body comes encoded, by the one writer of output lines.
  std::string Evaluate(const nlohmann::json& request);
  // POST /api/chart, the same request and "last"? (the newest bars to show): {"instrument",
  // "chart": the chart model's JSON (chart/chart.h), "parameters"}.
  nlohmann::json Chart(const nlohmann::json& request);
  // POST /api/cancel {"run"}: stops the evaluation that named that run.
  nlohmann::json Cancel(const nlohmann::json& request);

  // POST /api/screen {"formula", "period"? (day), "parameters"?, "at"? (YYYY-MM-DD)}: starts the
  // formula over every instrument of the directory with bars of the period; {"id", "total"}.
  // Screens running at once are bounded (503 beyond); each runs under the screen time limit.
  nlohmann::json StartScreen(const nlohmann::json& request);
  // GET /api/screen/ID: {"id", "state" (running, done, cancelled, timeout, failed), "done",
  // "total", "period", "error"?}, and once finished {"failed", "columns": [{"name", "named",
  // "text"}], "rows": [{"id", "market", "code", "name", "date", "values", "selected", "error"?}]}
  // with the rows in market and code order.
  nlohmann::json Screen(std::string_view id);
  // DELETE /api/screen/ID: stops it; {"cancelled": false} when it had finished.
  nlohmann::json CancelScreen(std::string_view id);

  struct State;

 private:
  std::unique_ptr<State> state;
};

}  // namespace qorvex::server
