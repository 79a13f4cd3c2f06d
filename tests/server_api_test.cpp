// The workbench's API over real HTTP on the loopback: every endpoint, its errors and its limits.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "chart/chart.h"
#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "indicators/indicators.h"
#include "output/lines.h"
#include "screen/json.h"
#include "screen/screen.h"
#include "server/http_server.h"

namespace qorvex {
namespace {

using nlohmann::json;

// A server on an ephemeral port of 127.0.0.1, serving for the test's life.
class Served {
 public:
  // Bind runs on the constructing thread before the serving thread starts, so `port` already holds
  // the real port when the constructor returns and every request helper can read it without a
  // lock.
  Served(host::Library& library, const std::filesystem::path& dir, server::Limits limits = {})
      : workbench(library, dir, limits), http(workbench, {}) {
    port = http.Bind();
    serving = std::thread([this] { http.Run(); });
  }
  // Stop has to come first: it makes Run return, and join would otherwise wait for it. The join
  // itself can't be dropped, because destroying a std::thread that is still joinable ends the
  // process.
  ~Served() {
    http.Stop();
    serving.join();
  }

  // Each call makes a new client, so no connection is carried from one request to the next. A
  // server that stops answering shows up after 20 seconds as an empty result, not as a hung test.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(20);
    return client;
  }
  // The value a client's Host header carries for this server; it depends on the bound port, so
  // tests build expected origins from it.
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

  // Declared before `http`, which is constructed from it: members are built in this order and
  // destroyed in reverse, so the workbench outlives the server that uses it.
  server::Workbench workbench;
  server::HttpServer http;
  int port = 0;

 private:
  std::thread serving;
};

// The defaults, status 0 and a null body, are what Post and Get return when no HTTP answer came at
// all, so a later check of the status fails too.
struct Reply {
  int status = 0;
  json body;
  httplib::Headers headers;
};

// Sends `body` as JSON and parses the answer as JSON whatever its status, so an endpoint that
// answers with something else makes the parse throw and the test fail. The failure check is an
// EXPECT followed by a return because gtest's ASSERT macros don't compile in a function that
// returns a value.
Reply Post(const Served& s, const std::string& path, const json& body, httplib::Headers headers = {}) {
  auto result = s.Client().Post(path.c_str(), headers, body.dump(), "application/json");
  EXPECT_TRUE(result) << path;
  if (!result) return {};
  return {result->status, json::parse(result->body), result->headers};
}

// Parses the body only when the content type is exactly application/json. Other answers, such as
// the page or a script, are wrapped as a JSON string, so callers read them with
// get<std::string>().
Reply Get(const Served& s, const std::string& path, httplib::Headers headers = {}) {
  auto result = s.Client().Get(path.c_str(), headers);
  EXPECT_TRUE(result) << path;
  if (!result) return {};
  const bool isJson = result->get_header_value("Content-Type") == "application/json";
  return {result->status, isJson ? json::parse(result->body) : json(result->body), result->headers};
}

// JSON has no NaN, so a bar without a value travels as null and becomes NaN again here: [null,
// 1.5] gives {NaN, 1.5}. That is the form ExpectSameValues compares.
std::vector<double> Values(const json& line) {
  std::vector<double> values;
  for (const json& v : line.at("values")) values.push_back(v.is_null() ? NAN : v.get<double>());
  return values;
}

// The oracle: the evaluator itself over the same instrument, as `qorvex eval` runs it.
std::vector<formula::Line> Direct(host::Library& library, const std::string& source, const std::string& code,
                                  const formula::Parameters& parameters = {}) {
  // Loads the files afresh, so the library is the one object this shares with the server under
  // test. The unset period leaves the choice of bars to the loader, to match a request that names
  // no period.
  const auto loaded = datafiles::DataDirectory(datafiles::SampleDirectory()).Load(code, datafiles::kPeriodUnset);
  formula::Instrument instrument(library, loaded.bars, loaded.market, loaded.code, loaded.period, loaded.sessions,
                                 loaded.record);
  return formula::Formula::Compile(source, library, parameters).Evaluate(instrument);
}

// What `qorvex eval --format json` prints for these lines of the instrument.
json PrintedJson(const std::string& code, const std::vector<formula::Line>& lines) {
  // Loaded a second time because the printer needs the instrument's bars and dates as well as the
  // lines.
  const auto loaded = datafiles::DataDirectory(datafiles::SampleDirectory()).Load(code, datafiles::kPeriodUnset);
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  output::PrintLines(loaded, lines, output::Format::Json, std::nullopt, file);
  // After printing, the file position stands at the end of the text, so ftell gives its length.
  // The rewind that follows is needed before the same stream can be read back.
  std::string text(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
  std::fclose(file);
  return json::parse(text);
}

// Compares bit-for-bit values without a tolerance, which works because a double written to JSON by
// this library reads back unchanged. The ASSERT on the sizes guards the indexing below, but it
// leaves this helper alone and the calling test goes on.
void ExpectSameValues(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // NaN is unequal to itself, so EXPECT_EQ would fail on bars where both sides have no value.
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << "bar " << i;
    } else {
      EXPECT_EQ(got[i], want[i]) << "bar " << i;
    }
  }
}

// Holds one function library for the whole suite, built before its first test and deleted after
// its last. Each test starts its own Served over it, so limits, runs and screens don't leak from
// one test into the next.
class ServerApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { library = new host::Library(); }
  static void TearDownTestSuite() {
    delete library;
    library = nullptr;
  }
  static host::Library* library;
};

host::Library* ServerApi::library = nullptr;

TEST_F(ServerApi, ListsInstrumentsFunctionsAndLimits) {
  Served s(*library, datafiles::SampleDirectory());
  const Reply instruments = Get(s, "/api/instruments");
  ASSERT_EQ(instruments.status, 200);
  // Later tests leave out the instrument and compare with this one, so a changed default breaks
  // them too.
  EXPECT_EQ(instruments.body["default"], "0.300750");
  bool found = false;
  for (const json& i : instruments.body["instruments"]) {
    // The loop skips all other instruments, so without the `found` check after it a list lacking
    // 1.601000 would pass unnoticed.
    if (i["id"] != "1.601000") continue;
    found = true;
    EXPECT_EQ(i["market"], 1);
    EXPECT_FALSE(i["name"].get<std::string>().empty());
    // The periods of its files, and those built from them.
    const auto periods = i["periods"].get<std::vector<std::string>>();
    for (const char* period : {"5min", "day", "week", "60min"}) {
      EXPECT_NE(std::find(periods.begin(), periods.end(), period), periods.end()) << period;
    }
    // Coarser periods can be built by merging finer bars, but 1min bars can't be made out of 5min
    // ones, so the list must not offer them.
    EXPECT_EQ(std::find(periods.begin(), periods.end(), "1min"), periods.end());
  }
  EXPECT_TRUE(found);

  const Reply functions = Get(s, "/api/functions");
  ASSERT_EQ(functions.status, 200);
  // Size first, then the first row: the endpoint is expected to keep the library's own order.
  ASSERT_EQ(functions.body["functions"].size(), library->Rows().size());
  const json& first = functions.body["functions"][0];
  EXPECT_EQ(first["name"], library->Rows()[0].name);
  EXPECT_EQ(first["signature"], library->Rows()[0].signature);

  const Reply limits = Get(s, "/api/limits");
  ASSERT_EQ(limits.status, 200);
  // This server was started with default limits, so the endpoint must report the same figure as a
  // default Limits.
  EXPECT_EQ(limits.body["maxFormulaBytes"], server::Limits{}.maxFormulaBytes);
}

TEST_F(ServerApi, EvaluatesAsTheEvaluatorDoes) {
  Served s(*library, datafiles::SampleDirectory());
  // The request sets N to 4, which replaces the 9 in the source: FAST becomes MA(C,4) and SLOW
  // becomes EMA(C,8). If the parameter were ignored, the values would be those of 9 and 18 and the
  // comparison would fail.
  const std::string source = "N:=9; FAST:MA(C,N),COLORRED; SLOW:EMA(C,2*N); NAME:STKNAME";
  const Reply reply = Post(s, "/api/evaluate", {{"formula", source}, {"instrument", "1.601000"},
                                                {"parameters", {{"N", 4}}}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  const auto want = Direct(*library, source, "1.601000", {{"N", 4}});
  const json& lines = reply.body["lines"];
  // Four statements give three lines, because N:=9 assigns a name without producing output.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["name"], "FAST");
  EXPECT_EQ(lines[0]["attributes"], json({"COLORRED"}));
  // The oracle's lines are in source order like the reply's, so they are matched by index.
  ExpectSameValues(Values(lines[0]), want[0].values);
  ExpectSameValues(Values(lines[1]), want[1].values);
  EXPECT_EQ(lines[2]["kind"], "text");
  EXPECT_EQ(lines[2]["text"], want[2].text);
  EXPECT_EQ(reply.body["parameters"], json::parse(R"j([{"name":"N","value":4.0}])j"));
  EXPECT_EQ(reply.body["instrument"]["code"], "601000");
  // One date for each bar, the same length as a line's values, so a client can pair them by index.
  EXPECT_EQ(reply.body["dates"].size(), want[0].values.size());
  // The tool's own document, with the instrument's id and the parameters.
  json printed = PrintedJson("1.601000", want);
  // These two keys are the whole allowed difference from the command-line output. The parameters
  // can be copied from the reply because they were checked on their own above; everything else
  // must be equal, unknown extra keys included.
  printed["instrument"]["id"] = "1.601000";
  printed["parameters"] = reply.body["parameters"];
  EXPECT_EQ(reply.body, printed);
}

TEST_F(ServerApi, ServesTheIndicatorsAndRunsThemByName) {
  Served s(*library, datafiles::SampleDirectory());
  const Reply list = Get(s, "/api/indicators");
  ASSERT_EQ(list.status, 200);
  const auto shipped = indicators::List(indicators::SearchPath());
  ASSERT_EQ(list.body["indicators"].size(), shipped.size());
  const auto macd = indicators::Find("MACD", indicators::SearchPath());
  ASSERT_TRUE(macd);
  const json* listed = nullptr;
  for (const json& i : list.body["indicators"]) {
    // Points into `list.body`, so it stays valid as long as that reply lives and isn't changed.
    if (i["name"] == "MACD") listed = &i;
  }
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ((*listed)["formula"], macd->source);
  EXPECT_EQ((*listed)["parameters"].size(), macd->parameters.size());

  // The lower-case name must find MACD, and with no instrument given the run is on the default
  // one, hence 0.300750 in the direct evaluation below.
  const Reply byName = Post(s, "/api/evaluate", {{"formula", "@macd"}});
  ASSERT_EQ(byName.status, 200) << byName.body.dump();
  const auto want = Direct(*library, macd->source, "0.300750");
  ASSERT_EQ(byName.body["lines"].size(), want.size());
  // The line counts are compared in full, the values for the last line alone.
  ExpectSameValues(Values(byName.body["lines"].back()), want.back().values);

  const Reply unknown = Post(s, "/api/evaluate", {{"formula", "@NOPE"}});
  // An indicator that doesn't exist is a 404, like an unknown instrument. A formula that can't be
  // compiled, such as the next one, is a 422.
  EXPECT_EQ(unknown.status, 404);
  EXPECT_NE(unknown.body["error"].get<std::string>().find("NOPE"), std::string::npos);
  // An indicator called as a function: the error says how to run it.
  const Reply called = Post(s, "/api/evaluate", {{"formula", "MACD(C)"}});
  // MACD isn't a function of the library, so compilation fails, and the hint sits in a field of
  // its own beside the error.
  EXPECT_EQ(called.status, 422);
  EXPECT_NE(called.body.value("hint", "").find("@MACD"), std::string::npos) << called.body.dump();
}

TEST_F(ServerApi, ChartIsTheChartModelOfTheEvaluation) {
  Served s(*library, datafiles::SampleDirectory());
  const std::string source = "N:=3; M:MA(C,N),COLORRED; OSC:C-REF(C,1),COLORSTICK";
  const Reply reply = Post(s, "/api/chart", {{"formula", source}, {"period", "5min"}, {"parameters", {{"N", 4}}},
                                             {"last", 100}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  // Here the period is asked for by name, so the oracle must load the same 5min bars; leaving it
  // unset could pick others.
  const auto loaded = datafiles::DataDirectory(datafiles::SampleDirectory()).Load("0.300750", datafiles::ParsePeriod("5min"));
  formula::Instrument instrument(*library, loaded.bars, loaded.market, loaded.code, loaded.period, loaded.sessions,
                                 loaded.record);
  const auto lines = formula::Formula::Compile(source, *library, {{"N", 4}}).Evaluate(instrument);
  chart::Options options;
  // Mirrors the request's "last". The indicators are still evaluated over all the bars; the cut to
  // 100 is made when the chart is built, so averages at the left edge have their earlier bars.
  options.last = 100;
  const chart::Chart want = chart::Build(loaded, {{source, chart::Placement::Auto, lines}}, options);
  // The reply is read back into a Chart and compared as a model, which also checks that the JSON
  // form loses nothing the comparison looks at.
  EXPECT_EQ(chart::FromJson(reply.body["chart"]), want);
  // Bars within a day carry the time as well as the date.
  EXPECT_EQ(reply.body["chart"]["bars"]["dates"].back(), "2024-12-31 15:00");
  EXPECT_EQ(reply.body["parameters"][0]["value"], 4.0);
  // A window of no bars is refused as a bad request and isn't taken to mean all of them.
  EXPECT_EQ(Post(s, "/api/chart", {{"formula", "C"}, {"last", 0}}).status, 400);
}

// Every refusal is a JSON error with a message that names what was wrong.
TEST_F(ServerApi, RefusesWhatItMustWithJsonErrors) {
  server::Limits limits;
  // The two limits are far enough apart to be tested separately. A formula of 1001 bytes makes a
  // body of 1015, well under 4096, so the formula limit refuses it; the oversized body holds a
  // one-byte formula and 5000 spaces of padding, so the body limit does.
  limits.maxBodyBytes = 4096;
  limits.maxFormulaBytes = 1000;
  Served s(*library, datafiles::SampleDirectory(), limits);
  const std::string good = R"j({"formula":"MA(C,5)"})j";
  // `what` labels a failure in the trace; `message` need be no more than a part of the error text.
  struct Case {
    const char* what;
    std::string method, path, contentType, body;
    httplib::Headers headers;
    int status;
    std::string message;
  };
  // The statuses follow the kind of refusal: 403 for a foreign Host or Origin, 415 for the content
  // type, 413 for size, 400 for a request of the wrong shape, 404 for a name that doesn't exist,
  // and 422 for a well-formed request that the formula or the data can't satisfy. A new case
  // should break one thing at a time, or the order of the server's checks decides its status.
  const std::vector<Case> cases = {
      {"foreign Host", "POST", "/api/evaluate", "application/json", good, {{"Host", "attacker.example"}}, 403,
       "Host header \"attacker.example\""},
      {"foreign Host on a page", "GET", "/", "", "", {{"Host", "rebound.example:80"}}, 403, "not this server's"},
      {"foreign Origin", "POST", "/api/evaluate", "application/json", good, {{"Origin", "http://attacker.example"}},
       403, "origin \"http://attacker.example\""},
      {"null Origin", "GET", "/api/instruments", "", "", {{"Origin", "null"}}, 403, "origin \"null\""},
      {"form body", "POST", "/api/evaluate", "application/x-www-form-urlencoded", "formula=MA(C,5)", {}, 415,
       "application/json"},
      {"plain text body", "POST", "/api/evaluate", "text/plain", good, {}, 415, "text/plain"},
      {"not JSON", "POST", "/api/evaluate", "application/json", "{formula:", {}, 400, "not JSON"},
      {"not an object", "POST", "/api/evaluate", "application/json", "[1,2]", {}, 400, "JSON object"},
      {"no formula", "POST", "/api/evaluate", "application/json", "{}", {}, 400, "\"formula\""},
      {"formula not a text", "POST", "/api/evaluate", "application/json", R"j({"formula":5})j", {}, 400,
       "expected a string"},
      {"oversized formula", "POST", "/api/evaluate", "application/json",
       json({{"formula", std::string(1001, '1')}}).dump(), {}, 413, "1001 bytes; at most 1000"},
      {"oversized body", "POST", "/api/evaluate", "application/json",
       json({{"formula", "C"}, {"pad", std::string(5000, ' ')}}).dump(), {}, 413, "larger than 4096 bytes"},
      {"a path for an instrument", "POST", "/api/evaluate", "application/json",
       R"j({"formula":"C","instrument":"../../etc/passwd"})j", {}, 404, "no instrument \"../../etc/passwd\""},
      {"a file name for an instrument", "POST", "/api/evaluate", "application/json",
       R"j({"formula":"C","instrument":"0.300750.day.csv"})j", {}, 404, "no instrument"},
      {"unknown period", "POST", "/api/evaluate", "application/json", R"j({"formula":"C","period":"fortnight"})j", {},
       400, "\"period\""},
      {"period the instrument lacks", "POST", "/api/evaluate", "application/json",
       R"j({"formula":"C","period":"1min"})j", {}, 422, "expected 1min bars"},
      {"parameter not a number", "POST", "/api/evaluate", "application/json",
       R"j({"formula":"N:=3;MA(C,N)","parameters":{"N":"x"}})j", {}, 400, "N is not a number"},
      {"parameter the formula lacks", "POST", "/api/evaluate", "application/json",
       R"j({"formula":"MA(C,5)","parameters":{"M":3}})j", {}, 422, "M"},
      {"bad mode", "POST", "/api/evaluate", "application/json", R"j({"formula":"C","mode":"fast"})j", {}, 400,
       "\"mode\""},
      {"bad run name", "POST", "/api/evaluate", "application/json", R"j({"formula":"C","run":"a b"})j", {}, 400,
       "\"run\""},
      {"an asset path leaving the assets", "GET", "/assets/../workbench.cpp", "", "", {}, 404, "no "},
      {"an unknown asset", "GET", "/assets/secret.txt", "", "", {}, 404, "no asset \"secret.txt\""},
      {"an unknown route", "GET", "/api/nothing", "", "", {}, 404, "GET /api/nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Client client = s.Client();
    // Uses the client directly because the Post helper sends JSON as its content type, and several
    // cases depend on sending another.
    httplib::Result result = c.method == "GET" ? client.Get(c.path.c_str(), c.headers)
                                               : client.Post(c.path.c_str(), c.headers, c.body, c.contentType.c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    // With exceptions off, a body that isn't JSON parses to a discarded value, which is no object,
    // so the next check fails and prints the raw text.
    const json body = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << result->body;
    EXPECT_NE(body.value("error", "").find(c.message), std::string::npos) << body.dump();
    // Without this header a browser won't let a page of another origin read the reply.
    EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin"));
  }
}

TEST(ServerHosts, AcceptsTheNamesOfTheAddressBound) {
  // The port is written out even when it is 80, and binding the loopback address also admits the
  // name localhost. An ordinary address, in the next check, admits itself alone.
  EXPECT_EQ(server::HostHeaders("127.0.0.1", 80), (std::vector<std::string>{"127.0.0.1:80", "localhost:80"}));
  EXPECT_EQ(server::HostHeaders("192.0.2.7", 8765), std::vector<std::string>{"192.0.2.7:8765"});
  // The wildcard address listens on every interface, loopback included, so the loopback names must
  // be accepted as well.
  const auto any = server::HostHeaders("0.0.0.0", 8765);
  for (const char* name : {"0.0.0.0:8765", "127.0.0.1:8765", "localhost:8765"}) {
    EXPECT_NE(std::find(any.begin(), any.end(), name), any.end()) << name;
  }
  for (const std::string& header : any) EXPECT_EQ(header.find("example"), std::string::npos) << header;
  EXPECT_TRUE(server::IsLoopback("127.0.0.2"));
  EXPECT_FALSE(server::IsLoopback("0.0.0.0"));
}

TEST_F(ServerApi, AcceptsItsOwnOriginAndNamesAndNeverAllowsOthers) {
  Served s(*library, datafiles::SampleDirectory());
  // Both names reach the same server, and each is sent as Host and Origin together, so the two
  // headers agree as a browser's would for a page loaded from that name.
  for (const std::string& host : {s.Host(), "localhost:" + std::to_string(s.port)}) {
    const Reply reply = Post(s, "/api/evaluate", {{"formula", "C"}}, {{"Host", host}, {"Origin", "http://" + host}});
    EXPECT_EQ(reply.status, 200) << host;
    // Requests from its own pages don't need the header, so it is left out even when the origin is
    // accepted.
    EXPECT_EQ(reply.headers.count("Access-Control-Allow-Origin"), 0u);
  }
  const Reply page = Get(s, "/");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.get<std::string>().find("<textarea id=\"formula\""), std::string::npos);
  // Keeps the page from being shown inside a frame of another site.
  EXPECT_EQ(page.headers.find("X-Frame-Options")->second, "DENY");
  const Reply script = Get(s, "/assets/vendor/lightweight-charts.standalone.production.js");
  ASSERT_EQ(script.status, 200);
  EXPECT_EQ(script.headers.find("Content-Type")->second, "text/javascript; charset=utf-8");
}

// Bodies within the size limit that are built to exhaust a parser's stack.
TEST_F(ServerApi, SurvivesDeeplyNestedBodies) {
  Served s(*library, datafiles::SampleDirectory());
  // Half the limit in each direction, less room for the wrapper. The bare arrays come to at most
  // 32 bytes under the limit; the third body adds 29 bytes of wrapper and ends at least 3 under.
  // All three therefore reach the parser and get a 400, where a longer body would be turned away
  // with 413.
  const size_t depth = server::Limits{}.maxBodyBytes / 2 - 16;
  for (const std::string& body : {std::string(depth, '[') + std::string(depth, ']'),
                                  std::string(2 * depth, '['),
                                  "{\"formula\":\"C\",\"parameters\":" + std::string(depth, '[') + std::string(depth, ']') + "}"}) {
    auto result = s.Client().Post("/api/evaluate", body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
  }
  // A stack overflow would have taken down the process, this test with it; an ordinary request
  // shows the server still works.
  EXPECT_EQ(Post(s, "/api/evaluate", {{"formula", "C"}}).status, 200);
}

TEST_F(ServerApi, FormulaErrorsCarryTheirPosition) {
  Served s(*library, datafiles::SampleDirectory());
  // `offset` and `length` count bytes and the offset starts at 0, while `line` and `column` start
  // at 1.
  struct Case {
    std::string formula;
    size_t offset, length, line, column;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"MAA(C,5)", 0, 3, 1, 1, "unknown function MAA"},
      {"A:=C;\nB:MA(A,)", 13, 1, 2, 8, "expected"},
      // Columns count characters: the two-character name before the error is six bytes.
      {"价格:=C;\n价格+MAA(C,1)", 18, 3, 2, 4, "unknown function MAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const Reply reply = Post(s, "/api/evaluate", {{"formula", c.formula}});
    ASSERT_EQ(reply.status, 422);
    const json& p = reply.body["position"];
    EXPECT_EQ(p["offset"], c.offset);
    EXPECT_EQ(p["length"], c.length);
    EXPECT_EQ(p["line"], c.line);
    EXPECT_EQ(p["column"], c.column);
    EXPECT_NE(reply.body["error"].get<std::string>().find(c.message), std::string::npos) << reply.body.dump();
    // The tool's own rendering, with the line and a caret under the fault.
    EXPECT_EQ(reply.body["text"].get<std::string>().rfind("formula:" + std::to_string(c.line) + ":", 0), 0u);
    EXPECT_NE(reply.body["text"].get<std::string>().find('^'), std::string::npos);
  }
}

// A malformed file of an index the formula asks for is the data's fault, told with its place.
TEST_F(ServerApi, NamesAMalformedIndexFile) {
  // The process id keeps test processes that run side by side out of each other's directory. The
  // copy leaves the shared samples untouched.
  const auto dir = std::filesystem::temp_directory_path() / ("qorvex_server_bad_" + std::to_string(getpid()));
  std::filesystem::copy(datafiles::SampleDirectory(), dir, std::filesystem::copy_options::recursive);
  for (const char* index : {"0.399001.day.csv", "0.399006.day.csv"}) {
    // Appending keeps the good rows and adds one with too few fields. Both index files get it, and
    // the check below asks just for ".day.csv:", so the test doesn't depend on which index INDEXC
    // reads.
    std::ofstream(dir / index, std::ios::app) << "2030-01-02,1,1\n";
  }
  {
    // The inner scope ends the server before the directory it reads is removed.
    Served s(*library, dir);
    const Reply reply = Post(s, "/api/evaluate", {{"formula", "INDEXC"}, {"instrument", "0.300750"}});
    EXPECT_EQ(reply.status, 422);
    EXPECT_NE(reply.body.value("error", "").find(".day.csv:"), std::string::npos) << reply.body.dump();
    // A formula that doesn't ask for the index must still run: the damage is confined to those
    // that do.
    EXPECT_EQ(Post(s, "/api/evaluate", {{"formula", "MA(C,5)"}}).status, 200);
  }
  std::filesystem::remove_all(dir);
}

// A directory with one instrument of many bars, on which HHV(C,0) bar by bar takes seconds, and
// a small one for quick requests beside it.
std::filesystem::path SlowDirectory() {
  const auto dir = std::filesystem::temp_directory_path() / ("qorvex_server_slow_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Writes the two files of one instrument: a small JSON record and the daily bars.
  const auto write = [&](const std::string& code, int bars) {
    std::ofstream(dir / ("0." + code + ".json")) << R"j({"code":")j" << code << R"j(","market":0})j";
    std::ofstream out(dir / ("0." + code + ".day.csv"));
    out << "date,open,high,low,close,volume,amount\n";
    // Bars fall on consecutive calendar days, weekends included, since no trading calendar is
    // needed here; 40000 of them run from 1900 into 2009.
    const auto start = std::chrono::sys_days(std::chrono::year(1900) / 1 / 1);
    for (int i = 0; i < bars; ++i) {
      const std::chrono::year_month_day d(start + std::chrono::days(i));
      // The close cycles through seven values from 9 to 10.8, so it stays between the low of 9 and
      // the high of 11. Month and day are written without leading zeros.
      out << fmt::format("{}-{}-{},10,11,9,{},1000,10000\n", static_cast<int>(d.year()),
                         static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()), 9 + i % 7 * 0.3);
    }
  };
  write("000009", 40000);
  write("000001", 30);
  return dir;
}

// A period of 0 reaches back to the first bar, so working each bar out afresh costs about 40000 *
// 40000 / 2, or 800 million, steps. The mode matters as much as the formula for making this slow.
const json kSlow = {{"formula", "HHV(C,0)"}, {"mode", "single"}, {"instrument", "0.000009"}};
const json kQuick = {{"formula", "C"}, {"instrument", "0.000001"}};

TEST_F(ServerApi, StopsAnEvaluationAtTheTimeLimit) {
  const auto dir = SlowDirectory();
  server::Limits limits;
  // Far below what the slow formula needs, so the limit and not the end of the work stops it.
  limits.evaluationTime = std::chrono::milliseconds(30);
  Served s(*library, dir, limits);
  const auto started = std::chrono::steady_clock::now();
  const Reply reply = Post(s, "/api/evaluate", kSlow);
  EXPECT_EQ(reply.status, 503);
  EXPECT_NE(reply.body["error"].get<std::string>().find("time limit of 30 ms"), std::string::npos);
  // A loose bound on purpose: it shows the run was cut short without failing on a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // The server goes on serving.
  EXPECT_EQ(Post(s, "/api/evaluate", kQuick).status, 200);
  std::filesystem::remove_all(dir);
}

TEST_F(ServerApi, CancelsARunAndBoundsTheRunsAtOnce) {
  const auto dir = SlowDirectory();
  server::Limits limits;
  // With a single slot, one slow run is enough to fill the server, and the short queue wait lets a
  // second request be refused within half a second.
  limits.evaluations = 1;
  limits.queueWait = std::chrono::milliseconds(500);
  Served s(*library, dir, limits);
  // Shows that the quick request succeeds while the slot is free, so a later 503 can be put down
  // to the slot being taken.
  ASSERT_EQ(Post(s, "/api/evaluate", kQuick).status, 200);
  json slow = kSlow;
  slow["run"] = "slow-1";
  // The async policy forces a thread of its own; a deferred call wouldn't start until get(). The
  // lambda refers to `s` and `slow`, which outlive it because the future's destructor waits for
  // the call.
  auto running = std::async(std::launch::async, [&] { return Post(s, "/api/evaluate", slow); });
  // Once it holds the only slot, another evaluation waits for it, then is told the server is busy.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The quick request may win the slot before the slow one does, and then gets 200, so the loop
  // tries again. It gives up at the deadline or once the slow run has ended; the 20 ms wait both
  // checks for that and paces the requests.
  bool busy = false;
  while (!busy && std::chrono::steady_clock::now() < until &&
         running.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout) {
    const Reply other = Post(s, "/api/evaluate", kQuick);
    busy = other.status == 503;
    if (busy) {
      EXPECT_NE(other.body["error"].get<std::string>().find("busy"), std::string::npos);
    }
  }
  ASSERT_TRUE(busy);
  // Another run of its name is refused while it runs.
  json sameName = kQuick;
  sameName["run"] = "slow-1";
  // The clash of names is reported as 409 although the slot is taken too, so it isn't mistaken for
  // a busy server.
  EXPECT_EQ(Post(s, "/api/evaluate", sameName).status, 409);
  const Reply cancel = Post(s, "/api/cancel", {{"run", "slow-1"}});
  EXPECT_EQ(cancel.body["cancelled"], true);
  // Blocks until the slow request has its answer, so what follows sees the run finished.
  const Reply reply = running.get();
  EXPECT_EQ(reply.status, 409);
  EXPECT_NE(reply.body.value("error", "").find("cancelled"), std::string::npos) << reply.body.dump();
  // Once the run has ended its name is no longer known, and cancelling it again reports false
  // without being an error.
  EXPECT_EQ(Post(s, "/api/cancel", {{"run", "slow-1"}}).body["cancelled"], false);
  // The cancelled run must have given its slot back, or this would be refused as busy.
  EXPECT_EQ(Post(s, "/api/evaluate", kQuick).status, 200);
  std::filesystem::remove_all(dir);
}

// Polls a screen until it has finished.
json Finished(const Served& s, const std::string& id) {
  // Waits at least ten seconds in all, 2000 pauses of 5 ms, plus the time of the requests.
  for (int tries = 0; tries < 2000; ++tries) {
    const Reply status = Get(s, "/api/screen/" + id);
    // An answer other than 200 also ends the wait; its error body goes back to the caller, whose
    // check of the state then fails and can print it.
    if (status.status != 200 || status.body["state"] != "running") return status.body;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "screen " << id << " never finished";
  return {};
}

TEST_F(ServerApi, ScreensTheDirectoryAsTheScreenerDoes) {
  Served s(*library, datafiles::SampleDirectory());
  const std::string source = "N:=20; NAME:STKNAME; UP:C>MA(C,N)";
  // Again the request's N replaces the one in the source, so the screen must use MA(C,10).
  const Reply started = Post(s, "/api/screen", {{"formula", source}, {"parameters", {{"N", 10}}}, {"at", "2024-06-28"}});
  ASSERT_EQ(started.status, 200) << started.body.dump();
  const json result = Finished(s, started.body["id"]);
  ASSERT_EQ(result["state"], "done") << result.dump();

  auto market = std::make_shared<const datafiles::DataDirectory>(datafiles::SampleDirectory());
  const auto formula = formula::Formula::Compile(source, *library, {{"N", 10}});
  screen::Options options;
  // The same day as the request's "2024-06-28", in the number form the screener takes.
  options.at = 20240628;
  const screen::Result want = screen::Screen(*library, formula, market, market->Instruments(kPeriodDay), options);
  EXPECT_EQ(result["total"], want.rows.size());
  EXPECT_EQ(result["done"], want.rows.size());
  // NAME and UP; the assignment to N makes no column.
  ASSERT_EQ(result["columns"].size(), 2u);
  EXPECT_EQ(result["columns"][0]["text"], true);
  ASSERT_EQ(result["rows"].size(), want.rows.size());
  size_t selected = 0;
  // Rows are matched by index, so the server must keep the screener's order as well as its
  // contents.
  for (size_t i = 0; i < want.rows.size(); ++i) {
    const json& row = result["rows"][i];
    const screen::Row& w = want.rows[i];
    SCOPED_TRACE(row.dump());
    EXPECT_EQ(row["code"], w.instrument.second);
    EXPECT_EQ(row["selected"], w.selected);
    EXPECT_EQ(row["date"], "2024-06-28");
    ASSERT_EQ(row["values"].size(), 2u);
    EXPECT_EQ(row["values"][0], w.cells[0].text);
    EXPECT_EQ(row["values"][1], w.cells[1].number);
    selected += w.selected;
  }
  // Both kinds of rows are there, so the flag is shown to follow the formula.
  EXPECT_GT(selected, 0u);
  // If all or none were selected, a flag stuck at one value would pass the loop above.
  EXPECT_LT(selected, want.rows.size());
  // Around the job's state, the screen rows' own JSON, as `qorvex screen --all --format json` prints it.
  const json own = screen::ResultJson(want, kPeriodDay);
  // Walks the screener's keys and not the reply's, so the server may add its own, such as the
  // state and the counts.
  for (const auto& [key, value] : own.items()) EXPECT_EQ(result[key], value) << key;
}

TEST_F(ServerApi, RefusesScreensItCannotRun) {
  Served s(*library, datafiles::SampleDirectory());
  struct Case {
    json body;
    int status;
    std::string message;
  };
  // The first case is a formula whose result is a text, which can't decide whether an instrument
  // is selected. Compile errors and missing data give 422, unreadable options 400, the same split
  // as for evaluations.
  const std::vector<Case> cases = {
      {{{"formula", "NAME:STKNAME"}}, 422, "must be a number or a series"},
      {{{"formula", "C>MAA(C,5)"}}, 422, "unknown function MAA"},
      {{{"formula", "C>1"}, {"period", "fortnight"}}, 400, "\"period\""},
      {{{"formula", "C>1"}, {"period", "1min"}}, 422, "no instrument of the directory has 1min bars"},
      {{{"formula", "C>1"}, {"at", "yesterday"}}, 400, "\"at\""},
  };
  for (const Case& c : cases) {
    const Reply reply = Post(s, "/api/screen", c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    EXPECT_NE(reply.body.value("error", "").find(c.message), std::string::npos) << reply.body.dump();
  }
  // No screen has been started on this server, so an id that merely looks right must be unknown.
  EXPECT_EQ(Get(s, "/api/screen/999").status, 404);
  EXPECT_EQ(Get(s, "/api/screen/../../etc").status, 404);
}

// A directory of many small instruments, so that a screen on one thread lasts long enough to be
// stopped.
std::filesystem::path ManyInstruments() {
  // Makes 1500 instruments, 000000 to 001499, each with 28 daily bars and no record file. The
  // close moves between 9, 10 and 11, within each bar's low and high.
  const auto dir = std::filesystem::temp_directory_path() / ("qorvex_server_many_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 1500; ++i) {
    std::ofstream bars(dir / fmt::format("0.{:06}.day.csv", i));
    bars << "date,open,high,low,close,volume,amount\n";
    for (int d = 1; d <= 28; ++d) bars << fmt::format("2024-02-{:02},10,11,9,{},1000,10000\n", d, 9 + d % 3);
  }
  return dir;
}

// A formula of a few hundred calls, so that each instrument takes a while.
const std::string kLongScreen = [] {
  std::string f;
  for (int k = 1; k <= 300; ++k) f += fmt::format("A{0}:=MA(C,{1})+A{2};", k, k % 20 + 1, k - 1);
  return "A0:=0;" + f + "A300>0";
}();

TEST_F(ServerApi, StopsScreensAndBoundsThoseRunningAtOnce) {
  const auto dir = ManyInstruments();
  server::Limits limits;
  // One job at a time, so any running screen makes the next one a refusal.
  limits.screenJobs = 1;
  {
    Served s(*library, dir, limits);
    // A screen of this size lasts some tens of milliseconds, so on a busy machine one may end
    // before the requests meant to meet it arrive; each such attempt proves nothing and is tried
    // again with a fresh screen.
    const json body = {{"formula", kLongScreen}};
    // Kept across attempts: one attempt may show the refusal and a later one the cancellation.
    bool refused = false, cancelled = false;
    for (int attempt = 0; attempt < 8 && !(refused && cancelled); ++attempt) {
      const Reply first = Post(s, "/api/screen", body);
      ASSERT_EQ(first.status, 200) << first.body.dump();
      const std::string id = first.body["id"];
      const Reply second = Post(s, "/api/screen", body);
      if (second.status == 503) {
        refused = true;
        EXPECT_NE(second.body.value("error", "").find("already running"), std::string::npos) << second.body.dump();
      } else {
        ASSERT_EQ(second.status, 200) << second.body.dump();
        // With one slot, a second screen is accepted only if the first has ended, which is checked
        // here. Waiting for the second as well leaves the slot free for the next attempt.
        EXPECT_NE(Finished(s, first.body["id"])["state"], "running");
        Finished(s, second.body["id"]);
        continue;
      }
      auto cancel = s.Client().Delete(("/api/screen/" + id).c_str());
      ASSERT_TRUE(cancel);
      EXPECT_EQ(cancel->status, 200);
      const json result = Finished(s, id);
      // The screen finished before the cancellation reached it, so there is nothing to check and
      // another attempt is made.
      if (result["state"] == "done") continue;
      EXPECT_EQ(result["state"], "cancelled") << result.dump();
      // A cancelled screen keeps the rows it had, which must be fewer than the 1500 instruments.
      EXPECT_LT(result["rows"].size(), 1500u);
      cancelled = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(cancelled);
    // Finished, it takes no slot: another may start.
    const Reply third = Post(s, "/api/screen", {{"formula", "C>MA(C,5)"}});
    // The slot must be free again after the cancellation, not just after a normal end.
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(Finished(s, third.body["id"])["state"], "done");
  }
  {
    // The earlier server has its settings already, so changing `limits` here affects the next one.
    // A limit of 0 ms has run out as soon as the screen starts, which makes the timeout certain
    // whatever the machine's speed.
    limits.screenTime = std::chrono::milliseconds(0);
    Served s(*library, dir, limits);
    const Reply started = Post(s, "/api/screen", {{"formula", "C>MA(C,5)"}});
    // Starting succeeds even so: the timeout belongs to the job and is reported when its state is
    // asked for.
    ASSERT_EQ(started.status, 200);
    const json result = Finished(s, started.body["id"]);
    EXPECT_EQ(result["state"], "timeout");
    EXPECT_NE(result.value("error", "").find("time limit of 0 ms"), std::string::npos) << result.dump();
  }
  {
    // A server stopped in the middle of a screen stops the screen too.
    limits.screenTime = std::chrono::milliseconds(600'000);
    // The limit is now ten minutes, so a timeout can't be what ends the screen. The scope closes
    // without polling, and the server's destructor must return while the screen may still be at
    // work.
    Served s(*library, dir, limits);
    EXPECT_EQ(Post(s, "/api/screen", {{"formula", "C>MA(C,5)"}}).status, 200);
  }
  // Comes after every server is gone, since their screens read files from this directory.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qorvex
