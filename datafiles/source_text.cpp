/*
 * Reads a file into memory, decodes it to UTF-8 text, and turns date and time cells into packed
 * integers. ReadFileBytes supplies the bytes and DecodeText the SourceText whose byte offsets the
 * error reports translate into line and column. The cell parsers return an empty string on success
 * and a message otherwise, so a caller can collect the messages at their offsets in Faults and go
 * on. Faults keeps the first few messages, counts all of them, and throws one DataError when
 * asked. FormatDateTime and Shown go the other way, from values and raw text to something fit for
 * a message.
 */
#include "datafiles/source_text.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>

#include "datafiles/market_files.h"

namespace qorvex::datafiles {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx. Columns and shown characters are counted by
// skipping them, so a three-byte character counts once.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Offset of the first byte that does not start a well-formed UTF-8 sequence, or npos.
size_t FirstInvalidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Files are mostly ASCII: eight bytes at a time while no high bit is set.
    while (i + 8 <= s.size()) {
      // The word is copied out with memcpy because the offset may not be aligned for an eight-byte
      // load.
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    size_t length;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    uint32_t min;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      min = 0x10000;
    } else
      return i;
    // A sequence cut off by the end of the text is reported at its lead byte, before the loop
    // below could read past the end.
    if (i + length > s.size()) return i;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. E6
    // 97 A5 gives 6, then 0x17 and 0x25 shifted in, which is U+65E5.
    uint32_t cp = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if (!IsContinuation(d)) return i;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are not UTF-8.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return i;
    i += length;
  }
  return std::string_view::npos;
}

// Gives nullopt both when the converter cannot be opened and when some byte does not convert, so
// the result is the whole text or nothing. The input is left unchanged, and DecodeText relies on
// that for its error.
std::optional<std::string> FromGbk(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
  std::string out(bytes.size() * 2 + 4, '\0');  // a GBK pair never becomes more than 3 bytes
  // iconv takes a non-const pointer to its input but only reads through it.
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
  // outLeft is what iconv did not fill; cutting it off drops the zero padding.
  out.resize(out.size() - outLeft);
  return out;
}

struct LineColumn {
  size_t line, column;
};

// Counts newlines from the start of the text, so each call costs time in proportion to the offset.
// An offset past the end is clamped to the end, which lets a caller report something missing
// there.
LineColumn Locate(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  const size_t lineStart = offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1;  // npos + 1 = 0
  const size_t line =
      1 + static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
  size_t column = 1;
  for (size_t i = lineStart; i < offset; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) ++column;
  }
  return {line, column};
}

// An empty text is not a number here, so the callers need no separate check for a missing part.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks neither the characters nor overflow. Callers test with AllDigits first and pass at most
// four digits.
int Digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; callers test it before they call.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

constexpr std::string_view kDateForms =
    "a date as YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD, optionally with a time of day";
constexpr std::string_view kTimeForms = "a time of day as hh:mm[:ss[.mmm]] or hhmm[ss]";

// Packs the date as YYYYMMDD, so 2024-02-29 becomes 20240229. Years below 1000 are refused, which
// keeps the result at eight digits. On an error the output is not touched.
std::string CheckDate(int y, int m, int d, int32_t& date) {
  if (y < 1000 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
    return "expected a calendar date";
  date = y * 10000 + m * 100 + d;
  return {};
}

// Packs the time as hhmmssmmm: 14:05:09.250 becomes 140509250. The milliseconds are not checked,
// so callers must pass 0 to 999; they read at most three digits. A leap second, 60, is refused.
std::string CheckTime(int h, int mi, int s, int ms, int32_t& time) {
  if (h > 23 || mi > 59 || s > 59) return "expected a time of day from 00:00:00 to 23:59:59";
  time = ((h * 100 + mi) * 100 + s) * 1000 + ms;
  return {};
}

// Strips spaces and tabs only; a line break at either end stays.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

namespace {

// With 12 faults and ten kept, the text is ten lines and then "NAME: 12 faults, the first 10
// shown". A single fault gets no closing line.
std::string JoinFaults(const std::vector<std::string>& faults, size_t total,
                       std::string_view name) {
  std::string out;
  for (const std::string& f : faults) out += (out.empty() ? "" : "\n") + f;
  if (total > 1) {
    out += "\n" + std::string(name) + ": " + std::to_string(total) + " faults";
    if (total > faults.size()) out += ", the first " + std::to_string(faults.size()) + " shown";
  }
  return out;
}

}  // namespace

DataError::DataError(const std::string& fault) : std::runtime_error(fault), faults{fault} {}

// The base class is initialised before the members, so the list is joined into the message before
// it is moved from.
DataError::DataError(std::vector<std::string> list, size_t count, std::string_view name)
    : std::runtime_error(JoinFaults(list, count, name)), faults(std::move(list)), total(count) {}

std::string SourceText::Positioned(size_t offset, std::string_view what, size_t line) const {
  offset = std::min(offset, text.size());
  size_t column = 1;
  if (line == 0) {
    const LineColumn at = Locate(text, offset);
    line = at.line;
    column = at.column;
  } else {
    const size_t lineStart = offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1;  // npos + 1 = 0
    for (size_t i = lineStart; i < offset; ++i) {
      if (!IsContinuation(static_cast<unsigned char>(text[i]))) ++column;
    }
  }
  return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
         std::string(what);
}

void SourceText::Fail(size_t offset, std::string_view what) const {
  throw DataError(Positioned(offset, what));
}

size_t SourceText::LineOf(size_t offset) const { return Locate(text, offset).line; }

void FailFile(std::string_view name, std::string_view what) {
  throw DataError(std::string(name) + ": " + std::string(what));
}

// Only the first kShownFaults messages are built; later ones are just counted, so a file with a
// fault in every row stays cheap to report.
void Faults::Add(size_t offset, std::string_view what, size_t line) {
  if (shown.size() < kShownFaults) shown.push_back(src.Positioned(offset, what, line));
  ++total;
}

// For a fault after which reading cannot go on. Faults added earlier are thrown together with this
// one. Add has just raised the total, so ThrowIfAny throws and the end is not reached; that must
// stay so, because running into __builtin_unreachable is undefined behaviour.
void Faults::Fatal(size_t offset, std::string_view what, size_t line) {
  Add(offset, what, line);
  ThrowIfAny();
  __builtin_unreachable();
}

// Returns quietly when there are no faults. The list is copied into the exception.
void Faults::ThrowIfAny() const {
  if (total == 1) throw DataError(shown.front());
  if (total > 1) throw DataError(shown, total, src.name);
}

void PreferHugePages(void* buffer, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  // The start is rounded up and the end down to 2 MiB, so the advice covers only whole huge pages
  // inside the buffer. A 4 MiB buffer at address 3 MiB is advised from 4 to 6 MiB; one that holds
  // no whole page is left alone.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + bytes) & ~(kHuge - 1);
  // Only advice: where the kernel has none to give, the pages stay small.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::string ReadFileBytes(const std::filesystem::path& file, uintmax_t maxBytes) {
  const std::string name = file.string();
  // Leaves by exception through FailFile, so the checks below need no return after it.
  const auto unreadable = [&](std::string_view found) {
    FailFile(name, "expected a readable file, found " + std::string(found));
  };
  struct stat info {};
  // The kind of file is checked before it is opened, as opening a named pipe for reading would
  // wait for a writer.
  if (::stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) unreadable("no such file");
    if (errno == EACCES) unreadable("no permission to reach it");
    unreadable(std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) unreadable("a directory");
  if (!S_ISREG(info.st_mode)) unreadable("no regular file");
  if (static_cast<uintmax_t>(info.st_size) > maxBytes) {
    FailFile(name, "expected a file of at most " + std::to_string(maxBytes) + " bytes, found " +
                       std::to_string(info.st_size));
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) unreadable(errno == EACCES ? "no permission to read it" : std::strerror(errno));
  // Closes the descriptor on every way out from here, including the exceptions thrown while
  // reading.
  std::unique_ptr<int, void (*)(int*)> guard(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
  // Returns 0 at the end of the file. A read interrupted by a signal is tried again; any other
  // error throws.
  const auto readSome = [&](char* into, size_t size) {
    for (;;) {
      const ssize_t got = ::read(fd, into, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) FailFile(name, std::string("cannot read the file: ") + std::strerror(errno));
    }
  };
  // One allocation of the size stat gave; a file that grows meanwhile is read on to its end.
  std::string bytes;
  // Reserve, advise, then resize: resize writes zeros and so touches the pages, and the advice has
  // to be given before that to have an effect on them.
  bytes.reserve(static_cast<size_t>(info.st_size));
  PreferHugePages(bytes.data(), bytes.capacity());
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t have = 0;
  // A read may return less than was asked for, hence the loop. A 0 before the buffer is full means
  // the file has shrunk since stat, and the resize below drops the unread part.
  while (have < bytes.size()) {
    const size_t got = readSome(bytes.data() + have, bytes.size() - have);
    if (got == 0) break;
    have += got;
  }
  bytes.resize(have);
  char chunk[1 << 16];
  while (const size_t got = readSome(chunk, sizeof chunk)) {
    // The limit is tested again because the size from stat no longer bounds a file that has grown.
    if (bytes.size() + got > maxBytes) {
      FailFile(name, "expected a file of at most " + std::to_string(maxBytes) + " bytes");
    }
    bytes.append(chunk, got);
  }
  return bytes;
}

SourceText DecodeText(std::string&& bytes, std::string_view name) {
  // The byte-order mark goes first, so offsets and the columns of the first line do not include
  // it.
  if (std::string_view(bytes).substr(0, 3) == "\xEF\xBB\xBF") bytes.erase(0, 3);
  const size_t bad = FirstInvalidUtf8(bytes);
  // UTF-8 is tried before GBK, so bytes that are valid in both are taken as UTF-8. After a
  // conversion, offsets refer to the converted text, but lines and columns still match the file
  // since columns count characters.
  if (bad == std::string_view::npos) return {std::string(name), std::move(bytes)};
  if (auto converted = FromGbk(bytes)) return {std::string(name), std::move(*converted)};
  // Neither encoding fits: the bytes are wrapped as they are only so that Fail can work out the
  // position of the first one that is not UTF-8.
  SourceText raw{std::string(name), std::move(bytes)};
  raw.Fail(bad, "expected UTF-8 or GBK text");
}

SourceText DecodeText(std::string_view bytes, std::string_view name) {
  return DecodeText(std::string(bytes), name);
}

// 2024-01-05 09:30 gives 20240105093000000. The time stays below 1000000000, so it cannot spill
// into the date and the values sort by time. A stamp without a time (-1) counts as midnight, and
// the two cannot be told apart afterwards.
int64_t Stamp::DateTime() const { return int64_t{date} * 1000000000LL + (time < 0 ? 0 : time); }

namespace {

std::string TimeForms(std::string_view s, int32_t& time) {
  if (AllDigits(s)) {
    // hmm, hhmm, hmmss, hhmmss, hhmmssmmm
    switch (s.size()) {
      case 3:
      // The last two digits are the minutes and whatever precedes them the hour: "930" and "0930"
      // are both 09:30.
      case 4:
        return CheckTime(Digits(s.substr(0, s.size() - 2)), Digits(s.substr(s.size() - 2)), 0, 0,
                         time);
      case 5:
      case 6: {
        // The hour is what remains before the last four digits: "93005" has h = 1 and reads as
        // 09:30:05.
        const size_t h = s.size() - 4;
        return CheckTime(Digits(s.substr(0, h)), Digits(s.substr(h, 2)), Digits(s.substr(h + 2)), 0,
                         time);
      }
      case 9:
        return CheckTime(Digits(s.substr(0, 2)), Digits(s.substr(2, 2)), Digits(s.substr(4, 2)),
                         Digits(s.substr(6)), time);
      default:
        return "expected " + std::string(kTimeForms);
    }
  }
  // h:mm or hh:mm, then :ss, then .m to .mmm
  const size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2)
    return "expected " + std::string(kTimeForms);
  const std::string_view hour = s.substr(0, colon);
  std::string_view rest = s.substr(colon + 1);
  if (!AllDigits(hour) || rest.size() < 2 || !AllDigits(rest.substr(0, 2))) {
    return "expected " + std::string(kTimeForms);
  }
  const int minute = Digits(rest.substr(0, 2));
  rest.remove_prefix(2);
  int second = 0, ms = 0;
  if (!rest.empty()) {
    // The size test comes first, so that the characters after the colon exist before they are
    // read.
    if (rest.size() < 3 || rest[0] != ':' || !AllDigits(rest.substr(1, 2)))
      return "expected " + std::string(kTimeForms);
    second = Digits(rest.substr(1, 2));
    rest.remove_prefix(3);
    if (!rest.empty()) {
      const std::string_view frac = rest.substr(1);
      if (rest[0] != '.' || frac.size() > 3 || !AllDigits(frac))
        return "expected " + std::string(kTimeForms);
      ms = Digits(frac);
      // Short fractions are scaled to milliseconds: ".5" is 500 and ".25" is 250. A dot with no
      // digits was refused above.
      for (size_t k = frac.size(); k < 3; ++k) ms *= 10;
    }
  }
  return CheckTime(Digits(hour), minute, second, ms, time);
}

std::string StampForms(std::string_view s, Stamp& stamp) {
  // -1 marks a date without a time of day; it is set first so that each date-only return leaves it
  // in place.
  stamp.time = -1;
  if (AllDigits(s)) {
    // YYYYMMDD, then hhmm, hhmmss or hhmmssmmm run on
    if (s.size() != 8 && s.size() != 12 && s.size() != 14 && s.size() != 17) {
      return "expected " + std::string(kDateForms);
    }
    std::string error = CheckDate(Digits(s.substr(0, 4)), Digits(s.substr(4, 2)),
                                  Digits(s.substr(6, 2)), stamp.date);
    // For eight digits the error, empty or not, is already the answer.
    if (!error.empty() || s.size() == 8) return error;
    const std::string_view t = s.substr(8);
    return CheckTime(Digits(t.substr(0, 2)), Digits(t.substr(2, 2)),
                     t.size() >= 6 ? Digits(t.substr(4, 2)) : 0,
                     t.size() == 9 ? Digits(t.substr(6)) : 0, stamp.time);
  }
  std::string_view date = s, time;
  const size_t split = s.find_first_of(" T");
  if (split != std::string_view::npos) {
    date = s.substr(0, split);
    // Trimming allows several blanks between date and time. A separator with nothing after it is
    // an error rather than a plain date.
    time = Trim(s.substr(split + 1));
    if (time.empty()) return "expected " + std::string(kDateForms);
  }
  std::string error;
  if (AllDigits(date) && date.size() == 8) {
    error = CheckDate(Digits(date.substr(0, 4)), Digits(date.substr(4, 2)), Digits(date.substr(6)),
                      stamp.date);
  } else {
    // YYYY-M-D or YYYY/M/D, one separator throughout
    if (date.size() < 8 || (date[4] != '-' && date[4] != '/') || !AllDigits(date.substr(0, 4))) {
      return "expected " + std::string(kDateForms);
    }
    const char sep = date[4];
    const std::string_view md = date.substr(5);
    // The second separator must equal the first, so "2024-01/05" is refused. In "2024-1-5-6" the
    // day would be "5-6", which fails the digit test.
    const size_t second = md.find(sep);
    if (second == std::string_view::npos) return "expected " + std::string(kDateForms);
    const std::string_view month = md.substr(0, second), day = md.substr(second + 1);
    if (!AllDigits(month) || !AllDigits(day) || month.size() > 2 || day.size() > 2) {
      return "expected " + std::string(kDateForms);
    }
    error = CheckDate(Digits(date.substr(0, 4)), Digits(month), Digits(day), stamp.date);
  }
  if (!error.empty() || time.empty()) return error;
  return TimeForms(time, stamp.time);
}

}  // namespace

std::string ParseTimeOfDay(std::string_view s, int32_t& time) {
  s = Trim(s);
  std::string error = TimeForms(s, time);
  if (!error.empty()) error += ", found '" + Shown(s) + "'";
  return error;
}

// On an error the stamp may be partly written: "2024-01-05 25:00" leaves the date set and the time
// at -1. Use it only when the returned text is empty.
std::string ParseStamp(std::string_view s, Stamp& stamp) {
  s = Trim(s);
  // The common forms at once: YYYY-MM-DD and YYYYMMDD, as every row of most files has them.
  const auto digit = [&](size_t i) { return static_cast<unsigned>(s[i] - '0') < 10; };
  if (s.size() == 10 && s[4] == '-' && s[7] == '-' && digit(0) && digit(1) && digit(2) &&
      digit(3) && digit(5) && digit(6) && digit(8) && digit(9)) {
    const auto two = [&](size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
    const int y = two(0) * 100 + two(2), m = two(5), d = two(8);
    // An impossible date is not reported here but falls through to StampForms, which words the
    // error. The shortcut handles only the dashed form; eight plain digits take the longer way
    // too.
    if (y >= 1000 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m)) {
      stamp.time = -1;
      stamp.date = y * 10000 + m * 100 + d;
      return {};
    }
  }
  std::string error = StampForms(s, stamp);
  if (!error.empty()) error += ", found '" + Shown(s) + "'";
  return error;
}

namespace {

// The month of an English name or its first three letters, any case; 0 when none.
int MonthNamed(std::string_view s, size_t& used) {
  static constexpr std::string_view kMonths[] = {"january", "february", "march",     "april",
                                                 "may",     "june",     "july",      "august",
                                                 "september", "october", "november", "december"};
  // Takes at most nine letters, the length of "september", and stops at the first other character;
  // setting bit 0x20 turns a capital into its small letter.
  std::string lower;
  for (size_t i = 0; i < s.size() && i < 9; ++i) {
    const char c = s[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) break;
    lower += static_cast<char>(c | 0x20);
  }
  for (int m = 0; m < 12; ++m) {
    // The full name is tried before the short one, so "March" uses up five characters, not three.
    // "Sept" matches as "sep" and leaves its "t" for the rest of the form, which then fails unless
    // it expects one.
    if (lower.size() >= kMonths[m].size() && lower.compare(0, kMonths[m].size(), kMonths[m]) == 0) {
      used = kMonths[m].size();
      return m + 1;
    }
    if (lower.size() >= 3 && lower.compare(0, 3, kMonths[m].substr(0, 3)) == 0) {
      used = 3;
      return m + 1;
    }
  }
  return 0;
}

struct FormatParts {
  bool year = false, month = false, day = false;
};

// Walks the form; with `text` it reads the parts, without it only checks the form. Returns an
// empty text, or what is wrong (for the form) or "mismatch" (for the text).
std::string WalkFormat(std::string_view format, std::string_view* text, int* fields,
                       FormatParts& parts) {
  size_t at = 0;
  // Takes as many digits as it can up to the limit, so "%Y%m%d" splits 20240105 into 4, 2 and 2.
  // Without a text it succeeds at once, which lets a check reach every directive.
  const auto number = [&](int maxDigits, int& into) {
    if (text == nullptr) return true;
    size_t n = 0;
    int v = 0;
    while (n < static_cast<size_t>(maxDigits) && at + n < text->size() &&
           (*text)[at + n] >= '0' && (*text)[at + n] <= '9') {
      v = v * 10 + ((*text)[at + n] - '0');
      ++n;
    }
    if (n == 0) return false;
    at += n;
    into = v;
    return true;
  };
  // fields: year, month, day, hour, minute, second
  int scratch[6] = {0, 0, 0, -1, 0, 0};
  int* f = fields != nullptr ? fields : scratch;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == ' ') {
      // A space in the form matches any run of spaces and tabs, even an empty one.
      while (text != nullptr && at < text->size() && ((*text)[at] == ' ' || (*text)[at] == '\t'))
        ++at;
      continue;
    }
    if (c != '%') {
      if (text != nullptr && (at >= text->size() || (*text)[at] != c)) return "mismatch";
      ++at;
      continue;
    }
    if (++i >= format.size()) return "a directive after the last %";
    bool ok = true;
    switch (format[i]) {
      case 'Y': ok = number(4, f[0]); parts.year = true; break;
      case 'y':
        ok = number(2, f[0]);
        // 68 becomes 2068 and 69 becomes 1969.
        if (ok) f[0] += f[0] < 69 ? 2000 : 1900;  // the POSIX pivot
        parts.year = true;
        break;
      case 'm': ok = number(2, f[1]); parts.month = true; break;
      case 'b': case 'h': case 'B': {
        parts.month = true;
        if (text == nullptr) break;
        size_t used = 0;
        f[1] = MonthNamed(text->substr(at), used);
        ok = f[1] != 0;
        at += used;
        break;
      }
      case 'd': case 'e': ok = number(2, f[2]); parts.day = true; break;
      case 'H': ok = number(2, f[3]); break;
      case 'M': ok = number(2, f[4]); break;
      case 'S': ok = number(2, f[5]); break;
      case 'T':
        ok = number(2, f[3]) && (text == nullptr || (at < text->size() && (*text)[at++] == ':')) &&
             number(2, f[4]) && (text == nullptr || (at < text->size() && (*text)[at++] == ':')) &&
             number(2, f[5]);
        break;
      case '%':
        if (text != nullptr && (at >= text->size() || (*text)[at] != '%')) return "mismatch";
        ++at;
        break;
      default:
        return std::string("a known directive (%Y %y %m %b %B %d %e %H %M %S %T %%), not %") +
               format[i];
    }
    if (!ok) return "mismatch";
  }
  // The whole text must be used up: "2024-01-05 09:30" does not match "%Y-%m-%d".
  if (text != nullptr && at != text->size()) return "mismatch";
  return {};
}

}  // namespace

void CheckDateFormat(std::string_view format) {
  // The same walker checks the form and later reads the cells, so both accept the same directives.
  FormatParts parts;
  std::string error = WalkFormat(format, nullptr, nullptr, parts);
  if (error.empty() && !(parts.year && parts.month && parts.day))
    error = "a year (%Y or %y), a month (%m or %b) and a day (%d)";
  if (!error.empty()) {
    throw std::invalid_argument("expected " + error + " in the date form '" + Shown(format) + "'");
  }
}

std::string ParseStampAs(std::string_view s, std::string_view format, Stamp& stamp) {
  s = Trim(s);
  // A date part the form does not set stays 0, which CheckDate refuses.
  int f[6] = {0, 0, 0, -1, 0, 0};
  FormatParts parts;
  if (!WalkFormat(format, &s, f, parts).empty())
    return "expected a date as " + std::string(format) + ", found '" + Shown(s) + "'";
  if (!CheckDate(f[0], f[1], f[2], stamp.date).empty())
    return "expected a calendar date, found '" + Shown(s) + "'";
  stamp.time = -1;
  // The hour alone decides whether the stamp gets a time.
  if (f[3] >= 0) {
    if (!CheckTime(f[3], f[4], f[5], 0, stamp.time).empty())
      return "expected a time of day from 00:00:00 to 23:59:59, found '" + Shown(s) + "'";
  }
  return {};
}

std::string Shown(std::string_view text) {
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only the first byte of a character is counted, so the cut falls between characters. Exactly
    // 40 are shown whole; the 41st brings the dots.
    if (!IsContinuation(c) && ++characters > 40) return out + "...";
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string FormatDateTime(int64_t dateTime, bool withTime) {
  const int64_t date = DateOf(dateTime);
  char buffer[40];
  const int64_t t = TimeOfDay(dateTime);
  if (withTime) {
    // The integers are split by decimal places: 20240105 gives 2024, 01 and 05, and a time of
    // 93000 gives 09:30:00.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d",
                  static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                  static_cast<int>(date % 100), static_cast<int>(t / 10000),
                  static_cast<int>(t / 100 % 100), static_cast<int>(t % 100));
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(date / 10000),
                  static_cast<int>(date / 100 % 100), static_cast<int>(date % 100));
  }
  return buffer;
}

}  // namespace qorvex::datafiles
