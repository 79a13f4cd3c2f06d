/*
 * Turns a byte range of a formula into a readable message, and ranks known names by how near they
 * are to a mistyped one. Render clamps the offset, finds its line, cuts a long line with Back and
 * Forward, then measures the caret's position with Padding. Padding and DisplayWidth both walk the
 * text through Decode and Width, so they agree on columns. NearestNames stands apart and shares
 * only Upper.
 */
#include "formula/error.h"

#include <algorithm>
#include <fmt/core.h>

namespace qorvex::formula {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

namespace {

// Decodes the UTF-8 character at text[i] (a stray byte counts as one character).
char32_t Decode(std::string_view text, size_t& i) {
  const auto b = static_cast<unsigned char>(text[i]);
  // The lead byte gives the number of continuation bytes, and the mask keeps its payload: for C3
  // A9, extra is 1, C3 & 1F is 3, and (3 << 6) | 29 gives E9.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  size_t j = i + 1;
  for (; extra > 0 && j < text.size(); --extra, ++j) {
    const auto next = static_cast<unsigned char>(text[j]);
    if ((next & 0xC0) != 0x80) break;
    c = (c << 6) | (next & 0x3F);
  }
  // A nonzero extra means the sequence was cut short or broken, so only the lead byte is consumed.
  // The index moves on by at least one either way, which is what ends the callers' loops.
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
    // Decode takes i by reference and moves it past the character; this is the loop's step.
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

namespace {

// Of a line longer than this many characters, the stretch around the caret is shown.
constexpr size_t kShownCharacters = 100;
// Must stay below kShownCharacters, or the window would end before the caret.
constexpr size_t kShownBefore = 40;

// The offset `count` characters before `from`, not before `low`; and after, not past `high`.
size_t Back(std::string_view text, size_t from, size_t low, size_t count) {
  for (; count > 0 && from > low; --count) {
    --from;
    while (from > low && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
  }
  return from;
}
size_t Forward(std::string_view text, size_t from, size_t high, size_t count) {
  for (; count > 0 && from < high; --count) {
    ++from;
    while (from < high && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  }
  return from;
}

}  // namespace

std::string Render(std::string_view source, std::string_view message, Span where) {
  const size_t at = std::min(where.offset, source.size());
  // Searching from at - 1 keeps an offset that is itself on a newline in the line it ends; at 0
  // the subtraction would wrap.
  const size_t newline = at == 0 ? std::string_view::npos : source.rfind('\n', at - 1);
  const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
  size_t lineEnd = source.find('\n', lineStart);
  if (lineEnd == std::string_view::npos) lineEnd = source.size();
  if (lineEnd > lineStart && source[lineEnd - 1] == '\r') --lineEnd;
  const size_t line = static_cast<size_t>(std::count(source.begin(), source.begin() + at, '\n')) + 1;
  // Counts display columns from 1, so a character after one CJK character is in column 3; a tab
  // counts as one.
  const size_t column = Padding(source, lineStart, at).size() + 1;
  size_t from = lineStart, to = lineEnd;
  // A line of 101 characters is still shown whole; cutting starts at 102.
  if (Forward(source, lineStart, lineEnd, kShownCharacters + 1) < lineEnd) {
    from = Back(source, std::min(at, lineEnd), lineStart, kShownBefore);
    to = Forward(source, from, lineEnd, kShownCharacters);
  }
  const std::string before = from > lineStart ? "\u2026" : "", after = to < lineEnd ? "\u2026" : "";
  // The marked range stops at the end of what is shown; at the end of the text it is one caret.
  const size_t end = std::min(at + std::max<size_t>(where.length, 1), to);
  const size_t columns = Padding(source, at, end).size();
  // At the end of a line there are no columns to mark, yet one mark is needed for front() to be
  // valid.
  std::string marks(std::max<size_t>(columns, 1), '~');
  marks.front() = '^';
  // The extra space in the caret line stands under the leading ellipsis.
  return fmt::format("{}:{}: {}\n  {}{}{}\n  {}{}{}", line, column, message, before,
                     source.substr(from, to - from), after, before.empty() ? "" : " ",
                     Padding(source, from, at), marks);
}

std::string Warning::Render(std::string_view source) const {
  return formula::Render(source, "warning: " + message, where);
}

std::vector<std::string> NearestNames(std::string_view name, const std::vector<std::string>& candidates,
                                      size_t limit) {
  if (name.size() > kMaxSuggestedName) return {};
  const std::string key = Upper(name);
  // A key of 6 bytes allows 2 edits, one of 12 allows 4.
  const size_t bound = std::max<size_t>(2, key.size() / 3);
  std::vector<std::pair<size_t, std::string>> scored;
  // One row of the edit distance table, reused: row[j] is the distance from the candidate's first
  // i bytes to the key's first j.
  std::vector<size_t> row(key.size() + 1);
  for (const std::string& candidate : candidates) {
    // The distance is at least the difference in length.
    const size_t gap = candidate.size() > key.size() ? candidate.size() - key.size() : key.size() - candidate.size();
    if (gap > bound) continue;
    const std::string other = Upper(candidate);
    for (size_t j = 0; j <= key.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= other.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= key.size(); ++j) {
        // Saved before it is overwritten, since it is the diagonal for the next j.
        const size_t above = row[j];
        // For key EMA and candidate MA the row goes 0 1 2 3, then 1 1 1 2, then 2 2 2 1: distance
        // 1.
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (other[i - 1] == key[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row[key.size()] > bound) continue;
    // Compares the original spelling, so candidates differing only in case are both kept.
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
