// Text of a data file and positions in it, shared by the bar and instrument readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex::datafiles {

// A file's text as UTF-8, with the name its errors carry.
struct SourceText {
  std::string name;
  std::string text;

  // "NAME:LINE:COLUMN: what" for the character at a byte offset of the text; `line`, when the
  // caller knows it, saves counting the lines before the offset.
  std::string Positioned(size_t offset, std::string_view what, size_t line = 0) const;
  [[noreturn]] void Fail(size_t offset, std::string_view what) const;
  size_t LineOf(size_t offset) const;
};

[[noreturn]] void FailFile(std::string_view name, std::string_view what);

// The faults of a file checked whole: the first kShownFaults positioned messages and the count.
class Faults {
 public:
  explicit Faults(const SourceText& source) : src(source) {}
  void Add(size_t offset, std::string_view what, size_t line = 0);
  size_t Count() const { return total; }
  // Throws the faults found so far, with this last one, as one DataError.
  [[noreturn]] void Fatal(size_t offset, std::string_view what, size_t line = 0);
  void ThrowIfAny() const;

 private:
  const SourceText& src;
  std::vector<std::string> shown;
  size_t total = 0;
};

// The bytes of a file; a file that cannot be read (missing, a directory, not permitted, larger
// than maxBytes) is a DataError naming it and saying which.
std::string ReadFileBytes(const std::filesystem::path& file,
                          uintmax_t maxBytes = UINTMAX_MAX);

// Asks the kernel for huge pages behind a large buffer not yet written: a file's text and its
// bars are written once, front to back, and small pages cost a fault every 4 KiB.
void PreferHugePages(void* buffer, size_t bytes);

// Drops a UTF-8 byte-order mark; text that is not valid UTF-8 is converted from GBK. Text that
// is neither is an error at its first byte that is not UTF-8. The moving form reuses the bytes.
SourceText DecodeText(std::string_view bytes, std::string_view name);
SourceText DecodeText(std::string&& bytes, std::string_view name);

// A calendar date and an optional time of day, as read from a date or date-time text.
struct Stamp {
  int32_t date = 0;          // YYYYMMDD
  int32_t time = -1;         // hhmmssmmm digits, -1 when none was given
  int64_t DateTime() const;  // YYYYMMDDhhmmssmmm (time 0 when none was given)
};

// All return an empty text on success, else what was expected and what was found.
std::string ParseStamp(std::string_view text, Stamp& stamp);
std::string ParseTimeOfDay(std::string_view text, int32_t& time);
// By a strftime-style form (see BarOptions::dateFormat); the time is set when the form has %H.
std::string ParseStampAs(std::string_view text, std::string_view format, Stamp& stamp);

// A text from a file as a message shows it: control characters escaped, cut to 40 characters.
std::string Shown(std::string_view text);

// "YYYY-MM-DD" or "YYYY-MM-DD hh:mm:ss[.mmm]" for messages.
std::string FormatDateTime(int64_t dateTime, bool withTime);

}  // namespace qorvex::datafiles
