// The JSON of a screen's result: the one schema of screen rows, written by the tool and the
// server alike.
//
//   { "period": "day",
//     "columns": [ { "name": "MA5", "named": true, "text": false }, … ],   // formula order
//     "rows": [ { "id": "0.300750", "market": 0, "code": "300750", "name": "示例电池",
//                 "date": "2024-12-31" | null,         // null: no bar to screen
//                 "values": [ 430.156 | null | "text", … ],   // one per column, [] on an error
//                 "selected": true,
//                 "error": "FILE:LINE:COLUMN: …",         // only when it could not be screened
//                 "notes": [ "FILE:LINE: …", … ] },       // only when the reader left rows out
//                                                          // or columns unused
//               … ],
//     "failed": 0 }
#pragma once

#include <nlohmann/json.hpp>

#include "screen/screen.h"

namespace qorvex::screen {

nlohmann::json RowJson(const Result& result, const Row& row, int16_t period);

// Every row, or the selected ones only.
nlohmann::json ResultJson(const Result& result, int16_t period, bool selectedOnly = false);

}  // namespace qorvex::screen
