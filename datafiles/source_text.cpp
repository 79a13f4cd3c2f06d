#include "datafiles/source_text.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "datafiles/market_files.h"

namespace qorvex::datafiles {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Offset of the first byte that does not start a well-formed UTF-8 sequence, or npos.
size_t FirstInvalidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t length;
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
    if (i + length > s.size()) return i;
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

std::optional<std::string> FromGbk(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
  std::string out(bytes.size() * 2 + 4, '\0');  // a GBK pair never becomes more than 3 bytes
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

struct LineColumn {
  size_t line, column;
};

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

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

constexpr std::string_view kDateForms =
    "a date as YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD, optionally with a time of day";
constexpr std::string_view kTimeForms = "a time of day as hh:mm[:ss[.mmm]] or hhmm[ss]";

std::string CheckDate(int y, int m, int d, int32_t& date) {
  if (y < 1000 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) {
    return "expected a calendar date, not " + std::to_string(y) + "-" + std::to_string(m) + "-" +
           std::to_string(d);
  }
  date = y * 10000 + m * 100 + d;
  return {};
}

std::string CheckTime(int h, int mi, int s, int ms, int32_t& time) {
  if (h > 23 || mi > 59 || s > 59) return "expected a time of day from 00:00:00 to 23:59:59";
  time = ((h * 100 + mi) * 100 + s) * 1000 + ms;
  return {};
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

void SourceText::Fail(size_t offset, std::string_view what) const {
  const LineColumn at = Locate(text, offset);
  throw DataError(name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " +
                  std::string(what));
}

size_t SourceText::LineOf(size_t offset) const { return Locate(text, offset).line; }

void FailFile(std::string_view name, std::string_view what) {
  throw DataError(std::string(name) + ": " + std::string(what));
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    FailFile(file.string(), "expected a readable file");
  std::ifstream in(file, std::ios::binary);
  if (!in) FailFile(file.string(), "cannot open the file");
  std::string bytes;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) bytes.append(chunk, in.gcount());
  if (in.bad()) FailFile(file.string(), "cannot read the file");
  return bytes;
}

SourceText DecodeText(std::string_view bytes, std::string_view name) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const size_t bad = FirstInvalidUtf8(bytes);
  if (bad == std::string_view::npos) return {std::string(name), std::string(bytes)};
  if (auto converted = FromGbk(bytes)) return {std::string(name), std::move(*converted)};
  SourceText raw{std::string(name), std::string(bytes)};
  raw.Fail(bad, "expected UTF-8 or GBK text");
}

int64_t Stamp::DateTime() const { return int64_t{date} * 1000000000LL + (time < 0 ? 0 : time); }

std::string ParseTimeOfDay(std::string_view s, int32_t& time) {
  s = Trim(s);
  if (AllDigits(s)) {
    // hmm, hhmm, hmmss, hhmmss, hhmmssmmm
    switch (s.size()) {
      case 3:
      case 4:
        return CheckTime(Digits(s.substr(0, s.size() - 2)), Digits(s.substr(s.size() - 2)), 0, 0,
                         time);
      case 5:
      case 6: {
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
    if (rest.size() < 3 || rest[0] != ':' || !AllDigits(rest.substr(1, 2)))
      return "expected " + std::string(kTimeForms);
    second = Digits(rest.substr(1, 2));
    rest.remove_prefix(3);
    if (!rest.empty()) {
      const std::string_view frac = rest.substr(1);
      if (rest[0] != '.' || frac.size() > 3 || !AllDigits(frac))
        return "expected " + std::string(kTimeForms);
      ms = Digits(frac);
      for (size_t k = frac.size(); k < 3; ++k) ms *= 10;
    }
  }
  return CheckTime(Digits(hour), minute, second, ms, time);
}

std::string ParseStamp(std::string_view s, Stamp& stamp) {
  s = Trim(s);
  stamp.time = -1;
  if (AllDigits(s)) {
    // YYYYMMDD, then hhmm, hhmmss or hhmmssmmm run on
    if (s.size() != 8 && s.size() != 12 && s.size() != 14 && s.size() != 17) {
      return "expected " + std::string(kDateForms);
    }
    std::string error = CheckDate(Digits(s.substr(0, 4)), Digits(s.substr(4, 2)),
                                  Digits(s.substr(6, 2)), stamp.date);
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
    const size_t second = md.find(sep);
    if (second == std::string_view::npos) return "expected " + std::string(kDateForms);
    const std::string_view month = md.substr(0, second), day = md.substr(second + 1);
    if (!AllDigits(month) || !AllDigits(day) || month.size() > 2 || day.size() > 2) {
      return "expected " + std::string(kDateForms);
    }
    error = CheckDate(Digits(date.substr(0, 4)), Digits(month), Digits(day), stamp.date);
  }
  if (!error.empty() || time.empty()) return error;
  return ParseTimeOfDay(time, stamp.time);
}

std::string Shown(std::string_view text) {
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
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
