/*
 * Turns a screen's result into JSON: ResultJson writes the column headings once and calls RowJson
 * per row, whose values follow the order of those headings.
 */
#include "screen/json.h"

#include <cmath>
#include <string>

#include "datafiles/dates.h"

namespace qorvex::screen {

using nlohmann::json;

namespace {

json CellJson(const Column& column, const Cell& cell) {
  if (column.text) return cell.text;
  // JSON has no NaN or infinity, so such numbers become null.
  return std::isfinite(cell.number) ? json(cell.number) : json(nullptr);
}

}  // namespace

json RowJson(const Result& result, const Row& row, int16_t period) {
  json values = json::array();
  // Stops at the shorter of the two lists, so a row without cells gets an empty array.
  for (size_t i = 0; i < row.cells.size() && i < result.columns.size(); ++i) {
    values.push_back(CellJson(result.columns[i], row.cells[i]));
  }
  // Market 1 with code "600000" gives the id "1.600000".
  json item = {{"id", std::to_string(row.instrument.first) + "." + row.instrument.second},
               {"market", row.instrument.first},
               {"code", row.instrument.second},
               {"name", row.name},
               {"date", row.dateTime ? json(datafiles::FormatDate(*row.dateTime, period)) : json(nullptr)},
               {"values", std::move(values)},
               {"selected", row.selected}};
  // Both keys are left out when empty, so a consumer must test for them.
  if (!row.error.empty()) item["error"] = row.error;
  if (!row.notes.empty()) item["notes"] = row.notes;
  return item;
}

json ResultJson(const Result& result, int16_t period, bool selectedOnly) {
  json columns = json::array();
  for (const Column& c : result.columns) {
    columns.push_back({{"name", c.name}, {"named", c.named}, {"text", c.text}});
  }
  json rows = json::array();
  for (const Row& row : result.rows) {
    // The filter drops rows only; "failed" is copied from the result unchanged.
    if (!selectedOnly || row.selected) rows.push_back(RowJson(result, row, period));
  }
  return {{"period", datafiles::PeriodName(period)},
          {"columns", std::move(columns)},
          {"rows", std::move(rows)},
          {"failed", result.failed}};
}

}  // namespace qorvex::screen
