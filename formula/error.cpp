/*
 * Turns a fault in a formula text into a readable message and finds names close to a misspelt one.
 * Render clamps the error's byte offset, cuts out the line holding it, and measures columns
 * through Padding, which steps through the text with Decode and Width as DisplayWidth does.
 * Offsets stay in bytes throughout; columns appear just in what is shown. NearestNames compares
 * byte by byte on copies folded by Upper. Nothing here keeps state between calls.
 */
#include "formula/error.h"

#include <algorithm>
#include <fmt/core.h>

namespace qorvex::formula {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes of multi-byte UTF-8 characters are all 0x80 or above, outside 'a' to 'z' whether char
    // is signed or not, and no locale is consulted.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

namespace {

// Decodes the UTF-8 character at text[i] (a stray byte counts as one character).
char32_t Decode(std::string_view text, size_t& i) {
  // Needs i < text.size(), and moves i on by at least one byte, so the callers' loops end.
  const auto b = static_cast<unsigned char>(text[i]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  // The mask strips the length bits of the lead byte: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  size_t j = i + 1;
  for (; extra > 0 && j < text.size(); --extra, ++j) {
    const auto next = static_cast<unsigned char>(text[j]);
    if ((next & 0xC0) != 0x80) break;
    c = (c << 6) | (next & 0x3F);
  }
  // A sequence cut short leaves extra above zero; then just the lead byte is consumed and the
  // bytes after it are decoded afresh.
  i = extra == 0 ? j : i + 1;
  return extra == 0 ? c : b;
}

int Width(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6);
  return wide ? 2 : 1;
}

// The display columns of text[from, to), tabs kept so the caret line lines up under them.
std::string Padding(std::string_view text, size_t from, size_t to) {
  std::string pad;
  for (size_t i = from; i < to && i < text.size();) {
    if (text[i] == '\t') {
      pad += '\t';
      ++i;
      continue;
    }
    pad.append(static_cast<size_t>(Width(Decode(text, i))), ' ');
  }
  return pad;
}

}  // namespace

size_t DisplayWidth(std::string_view text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) width += static_cast<size_t>(Width(Decode(text, i)));
  return width;
}

std::string FormulaError::Render(std::string_view source) const {
  const size_t at = std::min(where.offset, source.size());
  // Searching from at - 1 keeps an error sitting on a newline on the line which that newline ends;
  // at 0 the subtraction would wrap.
  const size_t newline = at == 0 ? std::string_view::npos : source.rfind('\n', at - 1);
  const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
  size_t lineEnd = source.find('\n', lineStart);
  if (lineEnd == std::string_view::npos) lineEnd = source.size();
  const size_t line = static_cast<size_t>(std::count(source.begin(), source.begin() + at, '\n')) + 1;
  std::string_view text = source.substr(lineStart, lineEnd - lineStart);
  // A carriage return printed inside the message would send the cursor back to the line's start.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const size_t column = Padding(source, lineStart, at).size() + 1;
  // The marked range stops at the end of its line; at the end of the text it is one caret.
  const size_t end = std::min(at + std::max<size_t>(where.length, 1), lineStart + text.size());
  const size_t columns = Padding(source, at, end).size();
  std::string marks(std::max<size_t>(columns, 1), '~');
  marks.front() = '^';
  return fmt::format("{}:{}: {}\n  {}\n  {}{}", line, column, message, text,
                     Padding(source, lineStart, at), marks);
}

std::vector<std::string> NearestNames(std::string_view name, const std::vector<std::string>& candidates,
                                      size_t limit) {
  const std::string key = Upper(name);
  // Six letters allow 2 edits, twelve allow 4.
  const size_t bound = std::max<size_t>(2, key.size() / 3);
  std::vector<std::pair<size_t, std::string>> scored;
  std::vector<size_t> row(key.size() + 1);
  for (const std::string& candidate : candidates) {
    const std::string other = Upper(candidate);
    for (size_t j = 0; j <= key.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= other.size(); ++i) {
      // One row serves the whole edit-distance table: row[j] is the distance from the first i
      // bytes of other to the first j of key, and diagonal keeps the previous row's j - 1 entry
      // before it is overwritten.
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= key.size(); ++j) {
        const size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (other[i - 1] == key[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row[key.size()] > bound) continue;
    if (std::any_of(scored.begin(), scored.end(), [&](const auto& s) { return s.second == candidate; })) {
      continue;
    }
    scored.emplace_back(row[key.size()], candidate);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (size_t i = 0; i < scored.size() && i < limit; ++i) names.push_back(scored[i].second);
  return names;
}

}  // namespace qorvex::formula
