// The progress line of long runs.
#include <fmt/core.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "tools/commands.h"

namespace qorvex::tool {

// Redraws one status line on stderr while a long evaluation reports its steps, and wipes it on
// destruction. It stays silent unless stderr is a terminal and the set delay has passed.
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
  // The pace is the average since the start: 200 of 1000 done after 4 s gives 50/s and 16 s left.
  // The zero check avoids a division by zero.
  const double rate = elapsed.count() > 0 ? static_cast<double>(done) / elapsed.count() : 0;
  std::string pace;
  if (rate > 0 && done < total) {
    pace = fmt::format(", {:.0f}/s, {:.0f} s left", rate, static_cast<double>(total - done) / rate);
  }
  fmt::print(stderr, "\rqorvex: {} {} {} of {} ({}%){}\033[K", verb, unit, done, total,
             total == 0 ? 100 : done * 100 / total, pace);
  std::fflush(stderr);
}

}  // namespace qorvex::tool
