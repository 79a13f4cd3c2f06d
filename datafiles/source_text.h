// Text of a data file and positions in it, shared by the bar and instrument readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qorvex::datafiles {

// A file's text as UTF-8, with the name its errors carry.
struct SourceText {
  std::string name;
  std::string text;

  // "NAME:LINE:COLUMN: what" for the character at a byte offset of the text.
  [[noreturn]] void Fail(size_t offset, std::string_view what) const;
  size_t LineOf(size_t offset) const;
};

[[noreturn]] void FailFile(std::string_view name, std::string_view what);

// The bytes of a file; a file that cannot be read is a DataError naming it.
std::string ReadFileBytes(const std::filesystem::path& file);

// Drops a UTF-8 byte-order mark; text that is not valid UTF-8 is converted from GBK. Text that
// is neither is an error at its first byte that is not UTF-8.
SourceText DecodeText(std::string_view bytes, std::string_view name);

// A calendar date and an optional time of day, as read from a date or date-time text.
struct Stamp {
  int32_t date = 0;          // YYYYMMDD
  int32_t time = -1;         // hhmmssmmm digits, -1 when none was given
  int64_t DateTime() const;  // YYYYMMDDhhmmssmmm (time 0 when none was given)
};

// Both return an empty text on success, else what was expected.
std::string ParseStamp(std::string_view text, Stamp& stamp);
std::string ParseTimeOfDay(std::string_view text, int32_t& time);

// A text from a file as a message shows it: control characters escaped, cut to 40 characters.
std::string Shown(std::string_view text);

// "YYYY-MM-DD" or "YYYY-MM-DD hh:mm:ss[.mmm]" for messages.
std::string FormatDateTime(int64_t dateTime, bool withTime);

}  // namespace qorvex::datafiles
