// Errors of a formula text: each carries the byte range of the text it was found at, so the
// message can be shown with the offending line and a caret under it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex::formula {

// A byte range of the formula text.
struct Span {
  size_t offset = 0;
  size_t length = 1;
};

// "LINE:COLUMN: message", the line of the text holding `where` and a caret line under it.
// Columns count characters, CJK characters as two, so the caret sits under the character. A
// long line is shown as the stretch around the caret.
std::string Render(std::string_view source, std::string_view message, Span where);

class FormulaError : public std::runtime_error {
 public:
  FormulaError(std::string message, Span where)
      : std::runtime_error(message), message(std::move(message)), where(where) {}

  const std::string& Message() const { return message; }
  Span Where() const { return where; }

  std::string Render(std::string_view source) const { return formula::Render(source, message, where); }

 private:
  std::string message;
  Span where;
};

// Legal, but almost surely not what was meant; it never changes the result.
struct Warning {
  std::string message;
  Span where;

  // As FormulaError::Render, the message after "warning: ".
  std::string Render(std::string_view source) const;
};

// Up to `limit` candidates closest to `name` by edit distance, ignoring case; none farther than
// a third of the name's length (at least 2 edits). Ties keep the candidates' order. A name
// longer than kMaxSuggestedName bytes gets none: nothing registered is near it.
inline constexpr size_t kMaxSuggestedName = 64;
std::vector<std::string> NearestNames(std::string_view name, const std::vector<std::string>& candidates,
                                      size_t limit = 3);

// Columns a UTF-8 text takes on a terminal: CJK characters two, others one.
size_t DisplayWidth(std::string_view text);

// Upper-case ASCII letters; other bytes (UTF-8 included) stay as they are.
std::string Upper(std::string_view text);

}  // namespace qorvex::formula
