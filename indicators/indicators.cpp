#include "indicators/indicators.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "formula/source_file.h"
#include "formula/syntax.h"
#include "host/locate.h"

namespace qorvex::indicators {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".formula";

bool IsName(std::string_view text) {
  if (text.empty() || (std::isdigit(static_cast<unsigned char>(text[0])) != 0)) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  });
}

std::string Trim(std::string_view text) {
  const size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string_view::npos) return {};
  const size_t to = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(from, to - from + 1));
}

// The opening comment: `{...}` or the `//` line the file starts with.
std::string Description(std::string_view source) {
  const size_t at = source.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos) return {};
  std::string_view rest = source.substr(at);
  if (rest.front() == '{') {
    const size_t end = rest.find('}');
    return end == std::string_view::npos ? std::string() : Trim(rest.substr(1, end - 1));
  }
  if (rest.substr(0, 2) == "//") return Trim(rest.substr(2, rest.find('\n') - 2));
  return {};
}

// The variables defined as a plain number, as the compiler takes them: parameters.
std::vector<std::pair<std::string, double>> Parameters(std::string_view source, const fs::path& file) {
  std::vector<formula::Statement> statements;
  try {
    statements = formula::Parse(source);
  } catch (const formula::FormulaError& e) {
    throw IndicatorError(fmt::format("{}:{}", file.string(), e.Render(source)));
  }
  std::vector<std::pair<std::string, double>> parameters;
  for (const auto& st : statements) {
    if (st.kind != formula::Statement::Kind::Variable || !formula::IsPlainNumber(*st.value)) continue;
    const double value = st.value->kind == formula::Expr::Kind::Number ? st.value->number
                                                                        : -st.value->args[0]->number;
    parameters.emplace_back(st.name, value);
  }
  return parameters;
}

std::string Key(std::string_view name) { return formula::Upper(name); }

}  // namespace

fs::path ShippedDirectory() {
  // The source tree's folder from a build tree, or the installed copy; when neither is there,
  // the install's place, which an @NAME then reports as missing.
  if (auto dir = host::SharedDataDirectory("indicators", "indicators/formulas", "MACD.formula")) return *dir;
  return host::InstalledSharedDirectory("indicators");
}

std::vector<fs::path> SearchPath(const std::vector<fs::path>& userDirs) {
  std::vector<fs::path> dirs = userDirs;
  if (const char* more = std::getenv(kFormulasVariable); more != nullptr) {
    std::string_view rest = more;
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      if (!dir.empty()) dirs.emplace_back(std::string(dir));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  dirs.push_back(ShippedDirectory());
  return dirs;
}

Indicator Load(const fs::path& file) {
  Indicator indicator;
  indicator.name = file.stem().string();
  indicator.path = file;
  try {
    indicator.source = formula::ReadFormulaFile(file);
  } catch (const std::runtime_error& e) {
    throw IndicatorError(e.what());
  }
  indicator.description = Description(indicator.source);
  indicator.parameters = Parameters(indicator.source, file);
  return indicator;
}

std::vector<Indicator> List(const std::vector<fs::path>& dirs) {
  std::map<std::string, Indicator> byName;
  for (const fs::path& dir : dirs) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
      throw IndicatorError(fmt::format("indicator folder {} does not exist", dir.string()));
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == kExtension) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      if (!IsName(file.stem().string())) {
        throw IndicatorError(fmt::format("{}: an indicator file is named NAME{}, with NAME of letters, "
                                         "digits and '_'", file.string(), kExtension));
      }
      const std::string key = Key(file.stem().string());
      if (byName.count(key) == 0) byName.emplace(key, Load(file));
    }
  }
  std::vector<Indicator> list;
  for (auto& [key, indicator] : byName) list.push_back(std::move(indicator));
  return list;
}

std::optional<Indicator> Find(std::string_view name, const std::vector<fs::path>& dirs) {
  if (!IsName(name)) return std::nullopt;
  // Only the folders' file names are compared, so an unrelated broken file does not stop a run.
  for (const fs::path& dir : dirs) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
      throw IndicatorError(fmt::format("indicator folder {} does not exist", dir.string()));
    }
    std::vector<fs::path> matches;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == kExtension && Key(entry.path().stem().string()) == Key(name)) {
        matches.push_back(entry.path());
      }
    }
    if (matches.size() > 1) {
      std::sort(matches.begin(), matches.end());
      throw IndicatorError(fmt::format("{} and {} name the same indicator", matches[0].string(),
                                       matches[1].string()));
    }
    if (!matches.empty()) return Load(matches.front());
  }
  return std::nullopt;
}

Source Resolve(std::string_view text, const std::vector<fs::path>& dirs, std::string_view origin) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || trimmed.front() != '@') return Source{std::string(text), std::string(origin), {}};
  const std::string name = trimmed.substr(1);
  std::optional<Indicator> found = Find(name, dirs);
  if (!found) {
    std::vector<std::string> names;
    for (const Indicator& i : List(dirs)) names.push_back(i.name);
    const auto nearest = formula::NearestNames(name, names);
    throw IndicatorError(nearest.empty()
                             ? fmt::format("no indicator named {}; `qorvex indicators` lists them", name)
                             : fmt::format("no indicator named {}; nearest: {}", name,
                                           fmt::join(nearest, ", ")));
  }
  Source source{found->source, found->path.string(), std::move(found)};
  return source;
}

std::optional<std::string> HowToRun(std::string_view name, const std::vector<fs::path>& dirs) {
  const std::optional<Indicator> found = Find(name, dirs);
  if (!found) return std::nullopt;
  std::vector<std::string> parameters;
  for (const auto& [p, value] : found->parameters) parameters.push_back(fmt::format("{}={}", p, value));
  return parameters.empty()
             ? fmt::format("{} is an indicator: run it as @{}", name, found->name)
             : fmt::format("{} is an indicator: run it as @{} (parameters {})", name,
                           found->name, fmt::join(parameters, ", "));
}

std::optional<std::string> Hint(const formula::FormulaError& error, std::string_view source,
                                const std::vector<fs::path>& dirs) {
  const std::string& message = error.Message();
  if (message.rfind("unknown function ", 0) != 0 && message.rfind("unknown name ", 0) != 0) {
    return std::nullopt;
  }
  const formula::Span where = error.Where();
  if (where.offset >= source.size()) return std::nullopt;
  try {
    return HowToRun(source.substr(where.offset, where.length), dirs);
  } catch (const IndicatorError&) {
    return std::nullopt;  // a hint never replaces the error it adds to
  }
}

}  // namespace qorvex::indicators
