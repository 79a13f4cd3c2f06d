/*
 * Answers requests over a directory of market data: evaluates formulas on the calling thread and
 * runs screens on threads of their own. An evaluation passes through ParseEvaluation, Compile,
 * RunRegistration, Slot and Load before the formula runs; Evaluate and Chart then encode its
 * result. StartScreen shares the parsing and compiling, then leaves a ScreenJob in a list where
 * Screen and CancelScreen find it by id. State holds what the calls share, with separate mutexes
 * for slots, loaded instruments, runs and screens; the listing and function table are filled by
 * the constructor and only read afterwards.
 */
#include "server/workbench.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <list>
#include <regex>
#include <stop_token>
#include <thread>
#include <condition_variable>

#include "chart/chart.h"
#include "output/lines.h"
#include "screen/json.h"
#include "screen/screen.h"
#include "datafiles/dates.h"
#include "datafiles/market_files.h"
#include "formula/formula.h"
#include "indicators/indicators.h"

namespace qorvex::server {

using nlohmann::json;

json ApiError::Body() const {
  json body = detail.is_object() ? detail : json::object();
  // Written last, so the message replaces an "error" field that the detail might carry.
  body["error"] = what();
  return body;
}

namespace {

ApiError BadRequest(const std::string& message) { return ApiError(400, message); }

// A request's "period", by the names the tool takes.
int16_t PeriodField(const std::string& name) {
  try {
    return datafiles::ParsePeriod(name);
  } catch (const std::invalid_argument& e) {
    throw BadRequest(fmt::format("\"period\": {}", e.what()));
  }
}

// A field of a request object, of the JSON type the caller names; absent gives nullopt.
const json* Member(const json& request, const char* name) {
  // A body such as [] or 5 is refused with 400 here, so the lookup below can rely on an object.
  if (!request.is_object()) throw BadRequest("expected a JSON object as the request body");
  const auto found = request.find(name);
  // A JSON null counts as absent, so {"period": null} takes the default like a request without the
  // field. The pointer leads into the request and is good only as long as the request is.
  return found == request.end() || found->is_null() ? nullptr : &*found;
}

std::optional<std::string> StringField(const json& request, const char* name) {
  const json* value = Member(request, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) throw BadRequest(fmt::format("\"{}\": expected a string", name));
  return value->get<std::string>();
}

// Line (1-based) and column (1-based, in characters) of a byte offset of the formula.
std::pair<size_t, size_t> LineAndColumn(std::string_view source, size_t offset) {
  offset = std::min(offset, source.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    const auto byte = static_cast<unsigned char>(source[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {  // not a UTF-8 continuation byte
      // Lead bytes and ASCII advance the column; continuation bytes (10xxxxxx) do not, so a
      // three-byte character takes one column.
      ++column;
    }
  }
  return {line, column};
}

json FormulaErrorJson(const formula::FormulaError& e, std::string_view source) {
  const auto [line, column] = LineAndColumn(source, e.Where().offset);
  const auto [endLine, endColumn] = LineAndColumn(source, e.Where().offset + e.Where().length);
  return {{"position", {{"offset", e.Where().offset}, {"length", e.Where().length},
                        {"line", line}, {"column", column},
                        {"endLine", endLine}, {"endColumn", endColumn}}},
          {"text", "formula:" + e.Render(source)}};
}

struct Listed {
  host::InstrumentKey key;
  std::string name;
  std::vector<std::string> periods;
  std::optional<std::string> error;  // the facts file did not read
};

// The directory's instruments with bars, by "MARKET.CODE", with their names from the facts files
// and the periods their bars are read or built in, in the order of the period codes.
std::map<std::string, Listed> ListInstruments(const datafiles::DataDirectory& directory) {
  std::map<std::string, Listed> listed;
  for (int16_t period = 0; period <= 127; ++period) {
    for (const host::InstrumentKey& key : directory.Instruments(period)) {
      // The first period that has bars creates the entry and later periods add to it. As the loop
      // ascends, the period names come out in code order without sorting.
      Listed& l = listed[fmt::format("{}.{}", key.first, key.second)];
      l.key = key;
      l.periods.push_back(datafiles::PeriodName(period));
    }
  }
  for (auto& [id, l] : listed) {
    const auto facts = directory.Path() / (id + ".json");
    // An instrument without a facts file stays listed with an empty name and no error.
    if (!std::filesystem::exists(facts)) continue;
    try {
      l.name = datafiles::ReadInstrument(facts).name;
    } catch (const std::exception& e) {
      // One unreadable facts file marks its own instrument instead of failing the whole listing,
      // and with it the constructor.
      l.error = e.what();
    }
  }
  return listed;
}

// Cancels an evaluation from its progress reports: at the time limit, or when the client asked.
struct Stopped {
  // True when the deadline passed (answered with 503), false when the client cancelled (409). The
  // struct does not derive from std::exception, so the handler for std::runtime_error around the
  // evaluation cannot take it for a data error.
  bool timedOut;
};

struct Run {
  // Atomic because Cancel sets it from another thread while the evaluation's progress check reads
  // it without taking runsMutex.
  std::atomic<bool> cancelled{false};
};

}  // namespace

// A screen running on its own thread, then its result, kept for the client to fetch.
struct ScreenJob {
  std::string id;
  int16_t period = kPeriodDay;
  // Guards state, done, result and error, which the screen's thread changes while clients poll.
  // The id, period and total are set before the job enters the list and stay fixed, so they can be
  // read without it.
  std::mutex mutex;
  std::string state = "running";  // running, done, cancelled, stopped at the time limit: timeout, failed
  size_t done = 0, total = 0;
  std::optional<screen::Result> result;
  std::string error;
  // The screen listens to this source, not to the jthread's own token, which the thread function
  // ignores. Destroying the job therefore only waits for the thread; to end a screen early,
  // request_stop must be called here first.
  std::stop_source stop;
  std::atomic<bool> timedOut{false};
  std::jthread thread;  // last: joined before the rest goes
};

struct Workbench::State {
  host::Library& library;
  std::shared_ptr<const datafiles::DataDirectory> directory;
  Limits limits;
  std::map<std::string, Listed> listing;
  std::string defaultInstrument;
  json functions;
  std::vector<std::filesystem::path> indicatorFolders = indicators::SearchPath();

  // Evaluations running, against limits.evaluations.
  std::mutex slotsMutex;
  std::condition_variable slotFreed;
  size_t running = 0;
  // The instruments read last, so a page redrawing one chart does not read its files each time.
  std::mutex loadedMutex;
  // Most recently used first; Load moves a hit to the front and drops from the back. The period is
  // part of the key, so one instrument can be held in several periods.
  std::list<std::pair<std::pair<std::string, int16_t>, std::shared_ptr<const datafiles::LoadedInstrument>>> loaded;

  std::mutex runsMutex;
  std::map<std::string, std::shared_ptr<Run>> runs;

  std::mutex screensMutex;
  // Members are destroyed in reverse order, so this list goes, and its threads are joined, before
  // the limits, directory and library reference those threads use.
  std::list<std::shared_ptr<ScreenJob>> screens;  // oldest first
  size_t screensStarted = 0;

  State(host::Library& library, const std::filesystem::path& dir, Limits limits)
      : library(library), directory(std::make_shared<const datafiles::DataDirectory>(dir)), limits(limits) {
    // With zero slots the wait in Slot could never succeed and every evaluation would end in 503,
    // so at least one is kept. The parameter hides the member, hence this->.
    this->limits.evaluations = std::max<size_t>(1, limits.evaluations);
  }
};

Workbench::Workbench(host::Library& library, std::filesystem::path dataDirectory, Limits limits)
    : state(std::make_unique<State>(library, std::move(dataDirectory), limits)) {
  State& s = *state;
  s.library.SetSource(s.directory);
  s.listing = ListInstruments(*s.directory);
  // Refusing an empty listing also makes listing.begin() valid for the fallback default below.
  if (s.listing.empty()) {
    throw std::runtime_error(fmt::format("{}: no instruments with bars", s.directory->Path().string()));
  }
  const std::string sample = std::string(datafiles::DefaultSampleCode());
  for (const auto& [id, l] : s.listing) {
    // The loop does not stop at a match, so when several markets have the sample code, the last id
    // in map order becomes the default.
    if (l.key.second == sample) s.defaultInstrument = id;
  }
  if (s.defaultInstrument.empty()) s.defaultInstrument = s.listing.begin()->first;

  json rows = json::array();
  for (const host::Row& row : s.library.Rows()) {
    rows.push_back({{"row", row.index}, {"name", row.name}, {"category", row.category},
                    {"signature", row.signature}, {"arguments", row.ArgumentCount()},
                    {"summary", row.shortDesc}, {"help", row.help}});
  }
  s.functions = {{"functions", std::move(rows)}};
}

Workbench::~Workbench() {
  // Screens still running stop at their next instrument; their threads are joined as they go.
  std::lock_guard lock(state->screensMutex);
  // The stop is requested for all jobs before State is destroyed, so they wind down side by side
  // and the joins that follow do not each wait for a full screen.
  for (const auto& job : state->screens) job->stop.request_stop();
}

const Limits& Workbench::GetLimits() const { return state->limits; }

json Workbench::Instruments() const {
  json list = json::array();
  for (const auto& [id, l] : state->listing) {
    json item = {{"id", id}, {"market", l.key.first}, {"code", l.key.second}, {"name", l.name},
                 {"periods", l.periods}};
    if (l.error) item["error"] = *l.error;
    list.push_back(std::move(item));
  }
  return {{"instruments", std::move(list)}, {"default", state->defaultInstrument}};
}

json Workbench::Functions() const { return state->functions; }

json Workbench::Indicators() const {
  json list = json::array();
  try {
    // The folders are read again on each call, unlike the function table built in the constructor.
    // A failure here lies with the server's files and not with the request, hence 500.
    for (const indicators::Indicator& i : indicators::List(state->indicatorFolders)) {
      json parameters = json::array();
      for (const auto& [name, value] : i.parameters) parameters.push_back({{"name", name}, {"value", value}});
      list.push_back({{"name", i.name}, {"description", i.description}, {"parameters", std::move(parameters)},
                      {"formula", i.source}});
    }
  } catch (const indicators::IndicatorError& e) {
    throw ApiError(500, e.what());
  }
  return {{"indicators", std::move(list)}};
}

namespace {

struct Parsed {
  std::string source;
  std::string instrument;
  std::optional<std::string> period;
  formula::Parameters parameters;
  formula::Mode mode = formula::Mode::WholeSeries;
  std::optional<std::string> run;
};

// Checks the fields that need no shared state, so a malformed request fails before it takes a slot
// or reads bars. The instrument and period names are only carried along here; Load or StartScreen
// resolves them.
Parsed ParseEvaluation(const json& request, const Limits& limits, const std::string& defaultInstrument) {
  Parsed p;
  const auto source = StringField(request, "formula");
  if (!source) throw BadRequest("\"formula\": expected the formula text");
  // The size is in bytes, so a formula with non-ASCII characters reaches the limit with fewer
  // characters.
  if (source->size() > limits.maxFormulaBytes) {
    throw ApiError(413, fmt::format("the formula has {} bytes; at most {} are accepted", source->size(),
                                    limits.maxFormulaBytes));
  }
  p.source = *source;
  p.instrument = StringField(request, "instrument").value_or(defaultInstrument);
  p.period = StringField(request, "period");
  if (const json* parameters = Member(request, "parameters")) {
    if (!parameters->is_object()) throw BadRequest("\"parameters\": expected an object of names and numbers");
    for (const auto& [name, value] : parameters->items()) {
      if (!value.is_number() || !std::isfinite(value.get<double>())) {
        throw BadRequest(fmt::format("\"parameters\": {} is not a number", name));
      }
      p.parameters[name] = value.get<double>();
    }
  }
  if (const auto mode = StringField(request, "mode")) {
    // "whole" and an absent mode both leave the default, WholeSeries; other words are refused
    // rather than ignored.
    if (*mode == "single") {
      p.mode = formula::Mode::SingleBar;
    } else if (*mode != "whole") {
      throw BadRequest(fmt::format("\"mode\": expected \"whole\" or \"single\", found \"{}\"", *mode));
    }
  }
  if (const auto run = StringField(request, "run")) {
    static const std::regex runName("[A-Za-z0-9_-]{1,64}");
    // regex_match must cover the whole name, so an empty one, one of 65 characters or one with a
    // space is refused.
    if (!std::regex_match(*run, runName)) throw BadRequest("\"run\": expected 1 to 64 letters, digits, - or _");
    p.run = *run;
  }
  return p;
}

}  // namespace

// Everything an evaluation's response is made of.
struct Evaluated {
  // Shared with the list of loaded instruments, so the bars stay alive for encoding the response
  // even if that list drops the entry meanwhile.
  std::shared_ptr<const datafiles::LoadedInstrument> instrument;
  std::string id;
  std::string source;  // the formula's text (an indicator's, for @NAME)
  std::vector<formula::Line> lines;
  std::vector<std::pair<std::string, double>> parameters;
};

namespace {

// Holds one of the evaluation slots, or refuses with 503 after the queue wait.
class Slot {
 public:
  explicit Slot(Workbench::State& s) : s(s) {
    std::unique_lock lock(s.slotsMutex);
    // The wait releases the mutex and checks the condition once more at the timeout, so a slot
    // freed at the last moment is still taken. When it throws, running was not raised and no
    // destructor runs, so the count stays right.
    if (!s.slotFreed.wait_for(lock, s.limits.queueWait, [&] { return s.running < s.limits.evaluations; })) {
      throw ApiError(503, fmt::format("the server is busy: every evaluation slot stayed taken for {} ms; try again",
                                      s.limits.queueWait.count()));
    }
    ++s.running;
  }
  ~Slot() {
    {
      std::lock_guard lock(s.slotsMutex);
      --s.running;
    }
    // Notified after the mutex is released, so the woken waiter need not block on it; one waiter
    // is enough because one slot came free.
    s.slotFreed.notify_one();
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

 private:
  Workbench::State& s;
};

// The run a request named, registered for Cancel while it lasts.
class RunRegistration {
 public:
  RunRegistration(Workbench::State& s, const std::optional<std::string>& id) : s(s), run(std::make_shared<Run>()) {
    if (!id) return;
    std::lock_guard lock(s.runsMutex);
    // emplace leaves an existing entry alone. The constructor then throws, and since no destructor
    // follows, the refused duplicate cannot erase the registration of the run that holds the name.
    if (!s.runs.emplace(*id, run).second) throw ApiError(409, fmt::format("run \"{}\" is already running", *id));
    this->id = id;
  }
  ~RunRegistration() {
    if (!id) return;
    std::lock_guard lock(s.runsMutex);
    s.runs.erase(*id);
  }
  const Run& Get() const { return *run; }

 private:
  Workbench::State& s;
  std::shared_ptr<Run> run;
  std::optional<std::string> id;
};

constexpr size_t kKeptInstruments = 16;

// Finds the instrument in the listing, then among those read last, and reads its files only on a
// miss. Without a period name the key holds kPeriodUnset, so the default period and the same
// period asked for by name are separate entries.
std::shared_ptr<const datafiles::LoadedInstrument> Load(Workbench::State& s, const std::string& id,
                                                        const std::optional<std::string>& periodName) {
  const auto listed = s.listing.find(id);
  if (listed == s.listing.end()) {
    throw ApiError(404, fmt::format("no instrument \"{}\" in the data directory; instruments are named MARKET.CODE, "
                                    "as /api/instruments lists them",
                                    id));
  }
  const int16_t period = periodName ? PeriodField(*periodName) : datafiles::kPeriodUnset;
  const auto key = std::make_pair(id, period);
  {
    std::lock_guard lock(s.loadedMutex);
    const auto found = std::find_if(s.loaded.begin(), s.loaded.end(), [&](const auto& item) { return item.first == key; });
    if (found != s.loaded.end()) {
      // splice relinks the node without copying it, so the iterator is still valid for the return.
      s.loaded.splice(s.loaded.begin(), s.loaded, found);
      return found->second;
    }
  }
  std::shared_ptr<const datafiles::LoadedInstrument> loaded;
  try {
    // Read without holding loadedMutex, so a slow load does not hold up requests whose instrument
    // is already in the list.
    loaded = std::make_shared<const datafiles::LoadedInstrument>(s.directory->Load(listed->second.key, period));
  } catch (const datafiles::DataError& e) {
    throw ApiError(422, e.what());
  }
  std::lock_guard lock(s.loadedMutex);
  s.loaded.emplace_front(key, loaded);
  // Each insertion adds one entry, so one removal keeps the bound: the 17th pushes out the one
  // unused for longest. Evaluations still holding it keep it alive.
  if (s.loaded.size() > kKeptInstruments) s.loaded.pop_back();
  return loaded;
}

// A request's formula compiled: "@NAME" names an indicator. Its faults are the client's.
struct Compiled {
  indicators::Source source;
  formula::Formula formula;
};

Compiled Compile(Workbench::State& s, const std::string& text, const formula::Parameters& parameters) {
  indicators::Source source;
  try {
    // For "@NAME" the source text becomes the indicator's formula, and error positions below refer
    // to that text rather than to what the client sent; the "indicator" field tells the client
    // which one it was.
    source = indicators::Resolve(text, s.indicatorFolders);
  } catch (const indicators::IndicatorError& e) {
    throw ApiError(404, e.what());
  }
  try {
    formula::Formula compiled = formula::Formula::Compile(source.text, s.library, parameters);
    return {std::move(source), std::move(compiled)};
  } catch (const formula::FormulaError& e) {
    json detail = FormulaErrorJson(e, source.text);
    if (source.indicator) detail["indicator"] = source.indicator->name;
    if (const auto hint = indicators::Hint(e, source.text, s.indicatorFolders)) {
      detail["hint"] = *hint;
      // The hint is sent as a field of its own and also appended to the rendered text, so a client
      // that shows only the text has it too.
      detail["text"] = detail["text"].get<std::string>() + "\n" + *hint;
    }
    throw ApiError(422, e.Message(), std::move(detail));
  } catch (const std::invalid_argument& e) {
    throw ApiError(422, e.what());
  }
}

Evaluated RunEvaluation(Workbench::State& s, const json& request) {
  const Parsed p = ParseEvaluation(request, s.limits, s.defaultInstrument);
  Compiled compiled = Compile(s, p.source, p.parameters);
  const indicators::Source& source = compiled.source;
  // Registered before waiting for a slot, so a run can be cancelled while still queued; the flag
  // is then seen at the first progress report. On return the slot is freed first and the name
  // after it.
  RunRegistration run(s, p.run);
  Slot slot(s);
  Evaluated result;
  result.id = p.instrument;
  result.source = source.text;
  // The clock starts once the slot is held, so queueing does not use up the evaluation time.
  // Loading does count, though the limit is first checked when the formula reports progress.
  const auto deadline = std::chrono::steady_clock::now() + s.limits.evaluationTime;
  result.instrument = Load(s, p.instrument, p.period);
  const datafiles::LoadedInstrument& in = *result.instrument;
  formula::Instrument instrument(s.library, in.bars, in.market, in.code, in.period, in.sessions, in.record);
  // The evaluation can stop only where it calls this, so a cancel or the deadline takes effect at
  // the next report and not at once.
  const auto check = [&](size_t, size_t) {
    if (run.Get().cancelled) throw Stopped{false};
    if (std::chrono::steady_clock::now() > deadline) throw Stopped{true};
  };
  try {
    result.lines = compiled.formula.Evaluate(instrument, p.mode, nullptr, check);
  } catch (const Stopped& stopped) {
    if (stopped.timedOut) {
      throw ApiError(503, fmt::format("the evaluation was stopped at the time limit of {} ms",
                                      s.limits.evaluationTime.count()));
    }
    throw ApiError(409, "the evaluation was cancelled");
  } catch (const std::runtime_error& e) {
    // The data source could not answer a request: a malformed file of another instrument.
    throw ApiError(422, e.what());
  }
  result.parameters = compiled.formula.ParameterValues();
  return result;
}

json ParametersJson(const Evaluated& e) {
  json parameters = json::array();
  for (const auto& [name, value] : e.parameters) parameters.push_back({{"name", name}, {"value", value}});
  return parameters;
}

}  // namespace

std::string Workbench::Evaluate(const json& request) {
  const Evaluated e = RunEvaluation(*state, request);
  // The lines' own JSON, with the instrument's id and the parameters in force.
  return output::LinesJson(*e.instrument, e.lines, {{{"id", e.id}}, {{"parameters", ParametersJson(e)}}});
}

json Workbench::Chart(const json& request) {
  // Checked before the evaluation, which a malformed request should not cost.
  chart::Options options;
  if (const json* last = Member(request, "last")) {
    // The JSON parser stores whole numbers without a sign as unsigned, so -5, 2.5 and "20" are
    // refused along with 0. A request built in C++ needs an unsigned value too: a plain int is
    // stored as signed.
    if (!last->is_number_unsigned() || last->get<size_t>() == 0) throw BadRequest("\"last\": expected a count of bars");
    options.last = last->get<size_t>();
  }
  const Evaluated e = RunEvaluation(*state, request);
  chart::Chart model;
  try {
    model = chart::Build(*e.instrument, {{e.source, chart::Placement::Auto, e.lines}}, options);
  } catch (const std::invalid_argument& error) {
    throw ApiError(422, error.what());
  }
  return {{"instrument", e.id}, {"chart", chart::ToJson(model)}, {"parameters", ParametersJson(e)}};
}

json Workbench::Cancel(const json& request) {
  const auto id = StringField(request, "run");
  if (!id) throw BadRequest("\"run\": expected the run to cancel");
  std::lock_guard lock(state->runsMutex);
  const auto found = state->runs.find(*id);
  // An unknown name is not an error, since the run may have ended just before the cancel arrived.
  if (found == state->runs.end()) return {{"cancelled", false}};
  // Only sets the flag; the reply does not wait for the evaluation, whose own request ends with
  // 409 when it notices.
  found->second->cancelled = true;
  return {{"cancelled", true}};
}

namespace {

// The job's state, and once finished its result in the screen rows' own JSON.
json ScreenJson(ScreenJob& job) {
  // One lock over the whole reply gives a consistent picture: a state of "done" is not paired with
  // an older progress count or a missing result.
  std::lock_guard lock(job.mutex);
  json out = job.result ? screen::ResultJson(*job.result, job.period) : json::object();
  out.update({{"id", job.id}, {"state", job.state}, {"done", job.done}, {"total", job.total},
              {"period", datafiles::PeriodName(job.period)}});
  if (!job.error.empty()) out["error"] = job.error;
  return out;
}

std::shared_ptr<ScreenJob> FindScreen(Workbench::State& s, std::string_view id) {
  std::lock_guard lock(s.screensMutex);
  for (const auto& job : s.screens) {
    // The caller receives a share of the job, so it outlives its removal from the list by a later
    // StartScreen.
    if (job->id == id) return job;
  }
  throw ApiError(404, fmt::format("no screen \"{}\"; finished screens are kept for a while, the newest {}", id,
                                  s.limits.keptScreens));
}

}  // namespace

json Workbench::StartScreen(const json& request) {
  State& s = *state;
  const Parsed p = ParseEvaluation(request, s.limits, s.defaultInstrument);
  // Shared because the screen's thread goes on using the compiled formula after this call has
  // returned.
  auto compiled = std::make_shared<Compiled>(Compile(s, p.source, p.parameters));
  try {
    // Called for its check alone: a formula that cannot give screen columns is refused here with
    // 422 rather than failing later on the thread.
    screen::Columns(compiled->formula);
  } catch (const std::invalid_argument& e) {
    throw ApiError(422, e.what());
  }
  screen::Options options;
  options.jobs = s.limits.screenJobs;
  options.period = p.period ? PeriodField(*p.period) : int16_t{kPeriodDay};
  if (const auto at = StringField(request, "at")) {
    try {
      options.at = datafiles::ParseDate(*at);
    } catch (const std::invalid_argument& e) {
      throw BadRequest(fmt::format("\"at\": {}", e.what()));
    }
  }
  const std::vector<host::InstrumentKey> instruments = s.directory->Instruments(options.period);
  if (instruments.empty()) {
    throw ApiError(422, fmt::format("no instrument of the directory has {} bars", datafiles::PeriodName(options.period)));
  }

  auto job = std::make_shared<ScreenJob>();
  job->period = options.period;
  job->total = instruments.size();
  {
    // Counting, numbering and adding happen under one lock, so two requests cannot both take the
    // last free place. Job mutexes are taken inside screensMutex; taking them in the opposite
    // order elsewhere could deadlock.
    std::lock_guard lock(s.screensMutex);
    const auto running = std::count_if(s.screens.begin(), s.screens.end(), [](const auto& j) {
      std::lock_guard jobLock(j->mutex);
      return j->state == "running";
    });
    if (static_cast<size_t>(running) >= std::max<size_t>(1, s.limits.screens)) {
      throw ApiError(503, fmt::format("{} screen{} already running; wait for it or cancel it", running,
                                      running == 1 ? " is" : "s are"));
    }
    job->id = std::to_string(++s.screensStarted);
    // Finished screens beyond the ones kept give way, oldest first.
    for (auto it = s.screens.begin(); it != s.screens.end() && s.screens.size() >= s.limits.keptScreens;) {
      std::unique_lock jobLock((*it)->mutex);
      const bool finished = (*it)->state != "running";
      // Erasing may destroy the job and its mutex, so the lock must be released first. The job's
      // thread has already published its final state, so the join waits only for it to return.
      jobLock.unlock();
      it = finished ? s.screens.erase(it) : std::next(it);
    }
    s.screens.push_back(job);
  }
  const auto deadline = std::chrono::steady_clock::now() + s.limits.screenTime;
  options.stop = job->stop.get_token();
  // The thread and the progress callback get a plain pointer. A shared_ptr could make the thread
  // the job's last owner, and it would then have to join itself.
  ScreenJob* j = job.get();
  options.progress = [j, deadline](size_t done, size_t) {
    {
      std::lock_guard lock(j->mutex);
      j->done = done;
    }
    // timedOut is set before the stop is requested, so the thread can tell a timeout from a
    // client's cancel when the screen returns. The exchange lets just one report make the request.
    if (std::chrono::steady_clock::now() > deadline && !j->timedOut.exchange(true)) j->stop.request_stop();
  };
  job->thread = std::jthread([&s, j, compiled, instruments, options](std::stop_token) {
    std::string state = "done", error;
    std::optional<screen::Result> result;
    try {
      result = screen::Screen(s.library, compiled->formula, s.directory, instruments, options);
      // A stop that came too late to cut the screen short leaves result->cancelled false, and the
      // state stays "done".
      if (result->cancelled) state = j->timedOut ? "timeout" : "cancelled";
    } catch (const std::exception& e) {
      // The exception must be caught here, as one leaving a thread function ends the process; the
      // client reads its message from Screen instead.
      state = "failed";
      error = e.what();
    }
    std::lock_guard lock(j->mutex);
    // Result, state and error change under one lock. Leaving "running" also frees a place for a
    // new screen and lets StartScreen remove this job.
    j->result = std::move(result);
    j->state = state;
    j->error = error;
    if (state == "timeout") {
      j->error = fmt::format("the screen was stopped at the time limit of {} ms", s.limits.screenTime.count());
    }
  });
  return {{"id", job->id}, {"total", job->total}};
}

json Workbench::Screen(std::string_view id) { return ScreenJson(*FindScreen(*state, id)); }

json Workbench::CancelScreen(std::string_view id) {
  const auto job = FindScreen(*state, id);
  std::lock_guard lock(job->mutex);
  if (job->state != "running") return {{"cancelled", false}, {"state", job->state}};
  // The state remains "running" until the thread has wound down and stored its result, so a client
  // should poll Screen for the final state.
  job->stop.request_stop();
  return {{"cancelled", true}};
}

}  // namespace qorvex::server
