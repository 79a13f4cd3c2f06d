// Output lines as a person or a program reads them: an aligned table, CSV, or JSON. The JSON is
// the one schema of output lines, written here for the tool (`qorvex eval --format json`) and the
// workbench's /api/evaluate alike:
//
//   { "dates": ["2024-12-31", …],
//     "instrument": {"code", "market", "name", "period"},
//     "lines": [ {"attributes", "kind" (series, number, text, drawing), "name", "named",
//                 "values": [number | null, …] | "text" | "function" and "items"}, … ] }
#pragma once

#include <cstddef>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/dates.h"
#include "datafiles/market_files.h"
#include "formula/formula.h"

namespace qorvex::output {

enum class Format { Table, Csv, Json };

// Prints the output lines over the instrument's dates to `out`; `last` limits the bars to the
// newest ones. Throws when the stream cannot be written. JSON is indented by two.
void PrintLines(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                Format format, std::optional<size_t> last, std::FILE* out = stdout);

// What a caller adds to the lines' JSON: members of "instrument" and members after "lines".
struct JsonExtras {
  nlohmann::json instrument = nlohmann::json::object();
  nlohmann::json members = nlohmann::json::object();
};

// The lines' JSON over every bar, compact, as one text.
std::string LinesJson(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                      const JsonExtras& extras = {});

// A CSV field: quoted, with quotes doubled, when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

}  // namespace qorvex::output
