// What the commands that run formulas share: parameters, formula files and the progress line.
#include <fmt/core.h>

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/commands.h"

namespace qorvex::tool {

// Gives the formula commands their shared pieces: NAME=NUMBER pairs become a parameter map, a
// formula file becomes a string, and a status line on stderr follows a long run. The two readers
// throw on bad input and do not return partial results.
formula::Parameters ParseParameters(const std::vector<std::string>& items) {
  formula::Parameters parameters;
  for (const std::string& item : items) {
    const size_t eq = item.find('=');
    const std::string name = item.substr(0, eq);
    const std::string text = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "N=14" passes; "N", "=5", "N=" and "N=14x" do not. from_chars also reads "inf" and "nan", so
    // the finite check is needed to refuse them.
    if (eq == std::string::npos || name.empty() || text.empty() || ec != std::errc() ||
        end != text.data() + text.size() || !std::isfinite(value)) {
      throw std::invalid_argument(fmt::format("--set {}: expected NAME=NUMBER", item));
    }
    // emplace does not overwrite, so "N=5,N=6" is reported and neither value wins silently.
    if (!parameters.emplace(name, value).second) {
      throw std::invalid_argument(fmt::format("--set gives {} twice", name));
    }
  }
  return parameters;
}

std::string ReadFormulaFile(const std::string& path) {
  // Binary mode delivers the bytes as stored, line endings included.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("cannot read formula file {}", path));
  std::ostringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  // Left in place, the mark would reach the caller as the first three bytes of the formula.
  if (source.rfind("\xEF\xBB\xBF", 0) == 0) source.erase(0, 3);  // a byte-order mark
  return source;
}

ProgressLine::ProgressLine(bool enabled, double afterSeconds, const char* verb, const char* unit)
    : enabled(enabled && isatty(STDERR_FILENO) == 1), after(afterSeconds), verb(verb), unit(unit) {}

ProgressLine::~ProgressLine() {
  if (shown) fmt::print(stderr, "\r\033[K");
}

void ProgressLine::operator()(size_t done, size_t total) {
  if (!enabled) return;
  const auto now = Clock::now();
  const std::chrono::duration<double> elapsed = now - start;
  if (elapsed < std::chrono::duration<double>(after)) return;
  // A few redraws a second are enough to see it move.
  if (shown && now - last < std::chrono::milliseconds(100) && done < total) return;
  last = now;
  shown = true;
  const double rate = elapsed.count() > 0 ? static_cast<double>(done) / elapsed.count() : 0;
  std::string pace;
  if (rate > 0 && done < total) {
    pace = fmt::format(", {:.0f}/s, {:.0f} s left", rate, static_cast<double>(total - done) / rate);
  }
  // The carriage return goes back to the start of the line and the closing escape clears what a
  // longer earlier text left behind. The percentage is rounded down: 2 of 3 shows 66. An empty
  // total shows 100 and avoids dividing by zero.
  fmt::print(stderr, "\rqorvex: {} {} {} of {} ({}%){}\033[K", verb, unit, done, total,
             total == 0 ? 100 : done * 100 / total, pace);
  std::fflush(stderr);
}

}  // namespace qorvex::tool
