// What the tool prints: output lines as an aligned table, CSV or JSON, and formula errors.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/dates.h"
#include "datafiles/market_files.h"
#include "formula/formula.h"

namespace qorvex::tool {

enum class Format { Table, Csv, Json };

// A bar's date as printed: YYYY-MM-DD, with hh:mm[:ss] on intraday periods.
using datafiles::FormatDate;

// Prints the output lines over the instrument's dates to `out`; `last` limits the bars to the
// newest ones. Throws when the stream cannot be written.
void PrintLines(const datafiles::LoadedInstrument& loaded, const std::vector<formula::Line>& lines,
                Format format, std::optional<size_t> last, std::FILE* out = stdout);

// A CSV field: quoted, with quotes doubled, when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// A formula error with its line and caret, prefixed by where the formula came from.
std::string DescribeFormulaError(const formula::FormulaError& error, std::string_view source,
                                 std::string_view origin);

}  // namespace qorvex::tool
