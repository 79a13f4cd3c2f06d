// The English guide to the registered table, written for this project beside the host's own
// texts (which stay as registered): a one-line summary of every row, English names of the
// categories, and the rows that compute the whole series whatever the mode.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/library.h"

namespace qorvex::formula {

// The summary of table row `row`, whose name must be `name` (empty otherwise, or for a row the
// guide does not know).
std::string_view EnglishSummary(int row, std::string_view name);

// The English name of a registered category ("统计函数" → "statistics"); empty when unknown.
std::string_view EnglishCategory(std::string_view registered);
// The registered category an English name (any case) or a registered name stands for.
std::optional<std::string> RegisteredCategory(std::string_view name);
// The English category names in table order.
std::vector<std::string_view> EnglishCategories();

// The registered rows of a name (any case), as `qorvex functions NAME` and the Python module's
// help show them: for each, its usage ("MA(series, number) -> series"), row number, category,
// signature (and NAME#N where rows share the name), the registered description, the English
// summary, and the registered help. Throws std::invalid_argument, naming the nearest names,
// when no row has the name.
std::string DescribeRows(const std::vector<host::Row>& rows, std::string_view name);

// Rows whose routine computes every bar even in single-bar mode: bar by bar over n bars they
// cost time proportional to n squared.
bool ComputesWholeSeries(int row);
// Their names, in table order, each once.
std::vector<std::string_view> WholeSeriesNames();

}  // namespace qorvex::formula
