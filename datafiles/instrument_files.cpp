// Instrument facts and block counts from JSON (the schema is in market_files.h).
//
// nlohmann's parser reports no positions for values, so the document is built from its SAX
// events while a counting iterator tells how far the text has been read; each key and value
// then keeps the offset where it starts, and every error points at the text it is about.
//
// The document is one array of entries in document order, a container followed by its
// members, so it costs a fixed number of bytes per value whatever the nesting, and texts
// written without escapes are read back from the source instead of being copied.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "datafiles/market_files.h"
#include "datafiles/source_text.h"

namespace qorvex::datafiles {

namespace {

using Json = nlohmann::json;

// Reads the text one character at a time, recording the furthest offset read.
struct CountingIterator {
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  const char* begin = nullptr;
  // Shared by the iterator's copies and pointing at Builder::read, so progress made through a copy
  // counts too, and a copy that lags behind cannot move the mark back.
  size_t* furthest = nullptr;

  reference operator*() const { return *at; }
  CountingIterator& operator++() {
    ++at;
    *furthest = std::max(*furthest, static_cast<size_t>(at - begin));
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at == other.at; }
  bool operator!=(const CountingIterator& other) const { return at != other.at; }
};

// A JSON document with the offset of every key and value: 16 bytes an entry, an object's member
// being its key's entry followed by its value's. Offsets are 32 bits: texts are refused at
// kMaxJsonFileBytes, long before that.
class Document {
 public:
  enum class Kind : uint8_t { Null, Bool, Integer, Unsigned, Float, String, Key, Array, Object };

  // Where a text's characters are: in the source when written without escapes, else in `escaped`.
  struct Text {
    uint32_t offset;
    uint32_t length;
  };

  struct Entry {
    Kind kind = Kind::Null;
    bool escaped = false;  // a String or Key whose text is in `escaped`
    uint32_t at = 0;       // where the value or key starts
    union {
      bool boolean;
      int64_t integer;
      uint64_t unsignedInteger;
      double number;
      Text text;
      struct {
        uint32_t end;    // the entry after the container's last member
        uint32_t count;  // its elements or members
      } container;
    };
    Entry() : integer(0) {}
  };
  static_assert(sizeof(Entry) == 16);

  explicit Document(const SourceText& source) : src(source) {
    // The builder lives for this constructor alone; what remains is the tree and the offset maps.
    // Handlers store the cause of a failure in the builder and return false, and it is reported
    // here once the parser has stopped.
    Builder builder{*this, source.text};
    const char* data = source.text.data();
    CountingIterator first{data, data, &builder.read};
    CountingIterator last{data + source.text.size(), data, &builder.read};
    if (!Json::sax_parse(first, last, &builder) || builder.failed) {
      src.Fail(builder.errorAt, builder.error);
    }
  }

  std::string_view View(uint32_t i) const {
    const Entry& e = entries[i];
    return std::string_view(e.escaped ? escaped : src.text).substr(e.text.offset, e.text.length);
  }
  // The entry after entry i and everything inside it.
  uint32_t Next(uint32_t i) const {
    const Entry& e = entries[i];
    return e.kind == Kind::Array || e.kind == Kind::Object ? e.container.end : i + 1;
  }
  // The key entry of the member after the member whose key is entry k. In a document cut short
  // the last key may have no value.
  uint32_t NextMember(uint32_t k) const { return k + 1 < entries.size() ? Next(k + 1) : k + 1; }

  const SourceText& src;
  std::vector<Entry> entries;
  std::string escaped;

 private:
  // Deep enough for any facts file; deeper ones are refused while their size is still small.
  static constexpr size_t kMaxNesting = 64;

  struct Builder {
    Builder(Document& doc, const std::string& text) : doc(doc), text(text) {}

    Document& doc;
    const std::string& text;
    size_t read = 0;              // characters the parser has taken
    size_t lastEnd = 0;           // where the previous token ended
    std::vector<uint32_t> open;   // containers being filled
    std::vector<uint32_t> members;  // scratch for the repeated-key check
    bool failed = false;
    size_t errorAt = 0;
    std::string error;

    // Tokens are separated by white space, commas and colons only.
    size_t TokenStart() const {
      // In {"a": 12, "b": 3} the key "a" ends at offset 4, so its value is found at 6. After the
      // number and its comma `read` is 9, and the next key is found at 10.
      size_t p = lastEnd;
      while (p < text.size() && std::strchr(" \t\r\n,:", text[p]) != nullptr) ++p;
      return p;
    }

    Entry& Put(Kind kind) {
      Entry e;
      e.kind = kind;
      e.at = static_cast<uint32_t>(TokenStart());
      if (!open.empty() && kind != Kind::Key) {
        Entry& parent = doc.entries[open.back()];
        ++parent.container.count;
      }
      lastEnd = read;
      doc.entries.push_back(e);
      return doc.entries.back();
    }
    // A decoded text: a quoted text without escapes is its own copy.
    bool PutText(Kind kind, const std::string& decoded) {
      const size_t at = TokenStart();
      Entry& e = Put(kind);
      e.text.length = static_cast<uint32_t>(decoded.size());
      if (at + decoded.size() + 1 < text.size() && text[at] == '"' &&
          text.compare(at + 1, decoded.size(), decoded) == 0 && text[at + 1 + decoded.size()] == '"') {
        e.text.offset = static_cast<uint32_t>(at + 1);
      } else {
        e.escaped = true;
        e.text.offset = static_cast<uint32_t>(doc.escaped.size());
        doc.escaped += decoded;
      }
      return true;
    }
    bool Open(Kind kind) {
      if (open.size() >= kMaxNesting) {
        return Fail(TokenStart(), "expected arrays and objects nested at most " +
                                      std::to_string(kMaxNesting) + " levels deep");
      }
      Entry& e = Put(kind);
      e.container.end = 0;
      e.container.count = 0;
      open.push_back(static_cast<uint32_t>(doc.entries.size() - 1));
      return true;
    }
    bool Close() {
      const uint32_t i = open.back();
      doc.entries[i].container.end = static_cast<uint32_t>(doc.entries.size());
      open.pop_back();
      lastEnd = read;
      return doc.entries[i].kind != Kind::Object || CheckKeys(i);
    }

    // Keys are unique in an object: the first key in the file that repeats one before it is
    // the error.
    bool CheckKeys(uint32_t object) {
      members.clear();
      const uint32_t end = doc.entries[object].container.end;
      for (uint32_t k = object + 1; k < end; k = doc.NextMember(k)) members.push_back(k);
      std::sort(members.begin(), members.end(), [&](uint32_t a, uint32_t b) {
        const auto ka = doc.View(a), kb = doc.View(b);
        return ka != kb ? ka < kb : a < b;
      });
      uint32_t repeat = 0;
      for (size_t k = 1; k < members.size(); ++k) {
        if (doc.View(members[k]) != doc.View(members[k - 1])) continue;
        if (repeat == 0 || members[k] < repeat) repeat = members[k];
      }
      if (repeat == 0) return true;
      return Fail(doc.entries[repeat].at, "expected each key once in an object: '" +
                                              Shown(doc.View(repeat)) + "' is given again");
    }

    // The earliest fault wins: an object still open has its keys checked at its end, so a key
    // repeated there comes before a later fault.
    bool Fail(size_t at, std::string what) {
      if (!failed || at < errorAt) {
        errorAt = at;
        error = std::move(what);
      }
      if (!failed) {
        failed = true;
        const auto size = static_cast<uint32_t>(doc.entries.size());
        for (uint32_t i : open) doc.entries[i].container.end = size;
        for (auto o = open.rbegin(); o != open.rend(); ++o) {
          if (doc.entries[*o].kind == Kind::Object) CheckKeys(*o);
        }
      }
      return false;
    }

    bool null() { return Put(Kind::Null), true; }
    bool boolean(bool v) { return Put(Kind::Bool).boolean = v, true; }
    bool number_integer(Json::number_integer_t v) { return Put(Kind::Integer).integer = v, true; }
    bool number_unsigned(Json::number_unsigned_t v) {
      return Put(Kind::Unsigned).unsignedInteger = v, true;
    }
    bool number_float(Json::number_float_t v, const std::string&) {
      return Put(Kind::Float).number = v, true;
    }
    bool string(std::string& v) { return PutText(Kind::String, v); }
    bool binary(Json::binary_t&) { return true; }  // never produced by the JSON text parser
    bool start_object(size_t) { return Open(Kind::Object); }
    bool start_array(size_t) { return Open(Kind::Array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& k) { return PutText(Kind::Key, k); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
      // The library's text after its own position, which counts bytes rather than characters.
      const std::string what = e.what();
      const size_t column = what.find("column ");
      const size_t colon = column == std::string::npos ? column : what.find(": ", column);
      return Fail(TokenStart(), "expected valid JSON: " +
                                    (colon == std::string::npos ? what : what.substr(colon + 2)));
    }
  };
};

using Kind = Document::Kind;

// A value of the document with the key or element it was found under, for messages.
class Node {
 public:
  Node(const Document& doc, uint32_t index, std::string label)
      : doc(doc), index(index), label(std::move(label)) {}

  [[noreturn]] void Fail(std::string_view what) const { doc.src.Fail(Entry().at, what); }

  bool IsObject() const { return Entry().kind == Kind::Object; }
  bool IsString() const { return Entry().kind == Kind::String; }
  bool IsInteger() const { return Entry().kind == Kind::Integer || Entry().kind == Kind::Unsigned; }
  std::string_view String() const { return doc.View(index); }

  std::optional<Node> Find(std::string_view key) const {
    if (!IsObject()) return std::nullopt;
    for (uint32_t k = index + 1; k < Entry().container.end; k = doc.NextMember(k)) {
      if (doc.View(k) == key) return Node(doc, k + 1, "'" + Shown(key) + "'");
    }
    return std::nullopt;
  }
  // Calls each(key, member) for the members of an object in document order.
  template <typename Each>
  void ForEachMember(Each each) const {
    for (uint32_t k = index + 1; k < Entry().container.end; k = doc.NextMember(k)) {
      const std::string_view key = doc.View(k);
      each(key, Node(doc, k + 1, "'" + Shown(key) + "'"));
    }
  }
  // Calls each(i, element) for the elements of an array.
  template <typename Each>
  void ForEach(Each each) const {
    size_t i = 0;
    for (uint32_t m = index + 1; m < Entry().container.end; m = doc.Next(m), ++i) {
      each(i, Node(doc, m, label + " element " + std::to_string(i + 1)));
    }
  }
  size_t Size() const {
    const auto& e = Entry();
    return e.kind == Kind::Array || e.kind == Kind::Object ? e.container.count : 0;
  }

  void RequireObject() const {
    if (!IsObject()) Fail("expected an object for " + label);
  }
  void RequireArray(size_t maxSize) const {
    if (Entry().kind != Kind::Array) Fail("expected an array for " + label);
    if (Size() > maxSize) {
      ForEach([&](size_t i, const Node& item) {
        if (i == maxSize) item.Fail("expected at most " + std::to_string(maxSize) + " elements in " + label);
      });
    }
  }
  // An object whose keys are all among `allowed`.
  void RequireKeys(std::initializer_list<std::string_view> allowed) const {
    RequireObject();
    for (uint32_t k = index + 1; k < Entry().container.end; k = doc.NextMember(k)) {
      const std::string_view key = doc.View(k);
      if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
      std::string list;
      for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      doc.src.Fail(doc.entries[k].at, "expected one of the keys " + list + " in " + label +
                                             "; found '" + Shown(key) + "'");
    }
  }

  double Number() const {
    const auto& e = Entry();
    double v = 0;
    switch (e.kind) {
      case Kind::Integer: v = static_cast<double>(e.integer); break;
      case Kind::Unsigned: v = static_cast<double>(e.unsignedInteger); break;
      case Kind::Float: v = e.number; break;
      default: Fail("expected a number for " + label);
    }
    if (!std::isfinite(v)) Fail("expected a finite number for " + label);
    return v;
  }
  double NonNegative() const {
    const double v = Number();
    if (v < 0) Fail("expected a number of 0 or more for " + label);
    return v;
  }
  int64_t Integer(int64_t lo, int64_t hi) const {
    const auto& e = Entry();
    if (!IsInteger()) Fail("expected a whole number for " + label);
    // Integers past INT64_MAX arrive unsigned and are out of every range asked for here.
    const bool huge = e.kind == Kind::Unsigned && e.unsignedInteger > static_cast<uint64_t>(INT64_MAX);
    const int64_t v = e.kind == Kind::Unsigned ? static_cast<int64_t>(e.unsignedInteger) : e.integer;
    if (huge || v < lo || v > hi) {
      Fail("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
           " for " + label);
    }
    return v;
  }
  // The integer as written, for a code given as a number.
  std::string IntegerText() const {
    const auto& e = Entry();
    return e.kind == Kind::Unsigned ? std::to_string(e.unsignedInteger) : std::to_string(e.integer);
  }
  // A text that fits a host record field of `width` bytes with its terminator.
  std::string Text(size_t width, bool allowEmpty = true) const {
    if (!IsString()) Fail("expected a text for " + label);
    const std::string_view s = String();
    if (s.empty() && !allowEmpty) Fail("expected a non-empty text for " + label);
    if (s.size() > width - 1) {
      Fail("expected at most " + std::to_string(width - 1) + " bytes of UTF-8 for " + label +
           ", found " + std::to_string(s.size()));
    }
    if (s.find('\0') != std::string::npos)
      Fail("expected a text without NUL characters for " + label);
    return std::string(s);
  }
  // A date as in the bar files (a text or the number YYYYMMDD), without a time of day.
  int32_t Date() const {
    std::string text;
    if (IsString())
      text = String();
    else if (Entry().kind == Kind::Unsigned)
      text = std::to_string(Entry().unsignedInteger);
    else
      Fail("expected a date (YYYY-MM-DD or YYYYMMDD) for " + label);
    Stamp stamp;
    if (std::string error = ParseStamp(text, stamp); !error.empty()) Fail(error + " for " + label);
    if (stamp.time >= 0) Fail("expected a date without a time of day for " + label);
    return stamp.date;
  }

 private:
  const Document::Entry& Entry() const { return doc.entries[index]; }

  const Document& doc;
  uint32_t index;
  std::string label;
};

Node Root(const Document& doc) { return Node(doc, 0, "the top-level object"); }

// A code names files and host requests, so it keeps to characters that cannot change a path.
std::string Code(const Node& n) {
  std::string code = n.Text(sizeof(CalcKernel::code), false);
  // A dot is refused as well, which matters in data directories, where dots separate market, code
  // and period in file names.
  for (char c : code) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '_' || c == '-';
    if (!plain) n.Fail("expected a code of letters, digits, '_' and '-' for 'code'");
  }
  return code;
}

std::array<int16_t, 8> Sessions(const Node& n) {
  n.RequireArray(4);
  if (n.Size() == 0) n.Fail("expected one to four sessions as \"hh:mm-hh:mm\"");
  std::array<int16_t, 8> minutes{};
  n.ForEach([&](size_t i, const Node& s) {
    if (!s.IsString())
      s.Fail("expected a session as \"hh:mm-hh:mm\" for " + std::string("'sessions'"));
    const std::string text(s.String());
    const size_t dash = text.find('-');
    int32_t from = 0, to = 0;
    if (dash == std::string::npos || !ParseTimeOfDay(text.substr(0, dash), from).empty() ||
        !ParseTimeOfDay(text.substr(dash + 1), to).empty() || from % 100000 != 0 ||
        to % 100000 != 0) {
      s.Fail("expected a session as \"hh:mm-hh:mm\", found \"" + Shown(text) + "\"");
    }
    minutes[2 * i] = static_cast<int16_t>(from / 10000000 * 60 + from / 100000 % 100);
    minutes[2 * i + 1] = static_cast<int16_t>(to / 10000000 * 60 + to / 100000 % 100);
    if (minutes[2 * i] == minutes[2 * i + 1])
      s.Fail("expected a session that ends after it starts");
  });
  // Sessions not given are empty ones at the close of the last.
  for (size_t k = 2 * n.Size(); k < 8; ++k) minutes[k] = minutes[2 * n.Size() - 1];
  return minutes;
}

void ReadInfo(const Node& n, InstrumentInfo& info) {
  n.RequireKeys({"volumeUnit", "avgMinuteVolume5", "tradableShares", "earningsPerShare",
                 "pbNumerator", "pbDenominator"});
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // Fields not given keep what MakeInstrumentInfo put there. The lower limit of 1 refuses a zero
  // unit.
  if (auto v = n.Find("volumeUnit")) info.volumeUnit = static_cast<int32_t>(v->Integer(1, kMax));
  if (auto v = n.Find("avgMinuteVolume5"))
    info.avgMinuteVolume5 = static_cast<int32_t>(v->Integer(0, kMax));
  if (auto v = n.Find("tradableShares")) info.tradableShares = v->NonNegative();
  if (auto v = n.Find("earningsPerShare")) info.earningsPerShare = v->Number();
  if (auto v = n.Find("pbNumerator")) info.pbNumerator = v->Number();
  if (auto v = n.Find("pbDenominator")) info.pbDenominator = v->Number();
}

QuoteSnapshot ReadQuote(const Node& n) {
  static constexpr std::pair<std::string_view, double QuoteSnapshot::*> kFields[] = {
      {"prevClose", &QuoteSnapshot::prevClose},     {"todayOpen", &QuoteSnapshot::todayOpen},
      {"dayHigh", &QuoteSnapshot::dayHigh},         {"dayLow", &QuoteSnapshot::dayLow},
      {"lastPrice", &QuoteSnapshot::lastPrice},     {"totalVolume", &QuoteSnapshot::totalVolume},
      {"lastVolume", &QuoteSnapshot::lastVolume},   {"totalAmount", &QuoteSnapshot::totalAmount},
      {"innerVolume", &QuoteSnapshot::innerVolume}, {"outerVolume", &QuoteSnapshot::outerVolume},
      {"tickChange", &QuoteSnapshot::tickChange},
  };
  static constexpr std::pair<std::string_view, double(QuoteSnapshot::*)[10]> kLevels[] = {
      {"bidPrice", &QuoteSnapshot::bidPrice},
      {"bidVolume", &QuoteSnapshot::bidVolume},
      {"askPrice", &QuoteSnapshot::askPrice},
      {"askVolume", &QuoteSnapshot::askVolume},
  };
  n.RequireKeys({"prevClose", "todayOpen", "dayHigh", "dayLow", "lastPrice", "totalVolume",
                 "lastVolume", "totalAmount", "innerVolume", "outerVolume", "tickChange",
                 "tradeDirection", "tickCount", "bidPrice", "bidVolume", "askPrice", "askVolume"});
  QuoteSnapshot q;
  std::memset(&q, 0, sizeof q);
  for (const auto& [key, field] : kFields) {
    if (auto v = n.Find(std::string(key))) q.*field = v->Number();
  }
  for (const auto& [key, field] : kLevels) {
    if (auto v = n.Find(std::string(key))) {
      v->RequireArray(10);
      double(&levels)[10] = q.*field;  // clang 14 cannot capture a structured binding
      v->ForEach([&](size_t i, const Node& level) { levels[i] = level.Number(); });
    }
  }
  if (auto v = n.Find("tradeDirection"))
    q.tradeDirection = static_cast<int32_t>(v->Integer(INT32_MIN, INT32_MAX));
  if (auto v = n.Find("tickCount")) q.tickCount = v->NonNegative();
  return q;
}

// Records keyed by date, each date once; `read` fills one from its object.
// Records in date order, each date once; `read` fills one from its object. Collected in file
// order and sorted once, with the dates seen kept as one bit per calendar day, so a long table
// costs little more than its records.
template <typename Record, typename Read>
std::vector<std::pair<int32_t, Record>> DatedRecords(const Node& n, Read read) {
  n.RequireArray(std::numeric_limits<size_t>::max());
  std::vector<std::pair<int32_t, Record>> records;
  records.reserve(n.Size());
  // Dates are years 1000 to 9999, twelve months of up to 31 days.
  auto day = [](int32_t d) { return static_cast<size_t>(((d / 10000 - 1000) * 12 + d / 100 % 100 - 1) * 31 + d % 100 - 1); };
  std::vector<bool> seen(static_cast<size_t>(9000 * 12 * 31));
  n.ForEach([&](size_t, const Node& item) {
    item.RequireObject();
    const auto date = item.Find("date");
    if (!date) item.Fail("expected a 'date' in " + std::string("each record"));
    const int32_t d = date->Date();
    if (seen[day(d)]) {
      const auto first = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.first == d; });
      date->Fail("expected each date once: " + FormatDateTime(int64_t{d} * 1000000000LL, false) +
                 " is also element " + std::to_string(first - records.begin() + 1));
    }
    seen[day(d)] = true;
    records.emplace_back(d, read(item, d));
  });
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return records;
}

template <typename Record>
std::vector<Record> Values(const std::vector<std::pair<int32_t, Record>>& records) {
  std::vector<Record> out;
  out.reserve(records.size());
  for (const auto& [date, record] : records) out.push_back(record);
  return out;
}

std::vector<std::string> BlockNames(const Node& n) {
  n.RequireArray(std::numeric_limits<int32_t>::max());
  std::vector<std::string> names;
  names.reserve(n.Size());
  n.ForEach([&](size_t, const Node& item) {
    names.push_back(item.Text(sizeof(BlockListEntry::name), false));
  });
  return names;
}

void CheckJsonSize(size_t bytes, std::string_view name) {
  if (bytes > kMaxJsonFileBytes) {
    // As ReadFileBytes says it of a file too long.
    FailFile(name, "expected a file of at most " + std::to_string(kMaxJsonFileBytes) + " bytes, found " +
                       std::to_string(bytes));
  }
}

InstrumentFacts FactsOf(const SourceText& source) {
  const Document doc(source);
  const Node root = Root(doc);
  root.RequireKeys({"code", "market", "name", "period", "sessions", "info", "shareCapital", "quote",
                    "openingValue", "minutesSinceOpen", "priceSpeed", "industry", "region",
                    "concepts", "userBlocks", "combinationBlocks", "rps", "rpsAverage", "breadth"});
  InstrumentFacts facts;
  const auto code = root.Find("code");
  const auto market = root.Find("market");
  if (!code || !market) root.Fail("expected an object with at least 'code' and 'market'");
  facts.code = Code(*code);
  facts.market = static_cast<uint16_t>(market->Integer(0, 65535));
  host::Instrument& data = facts.data;

  if (auto v = root.Find("name")) facts.name = v->Text(sizeof(InstrumentInfo::instrumentName));
  if (auto v = root.Find("period")) {
    if (!v->IsInteger() && !v->IsString()) v->Fail("expected a period name or code for 'period'");
    try {
      facts.period = ParsePeriod(v->IsString() ? std::string(v->String()) : v->IntegerText());
    } catch (const std::invalid_argument& e) {
      v->Fail(e.what());
    }
  }
  if (auto v = root.Find("sessions")) facts.sessions = Sessions(*v);
  const auto info = root.Find("info");
  if (info || root.Find("name")) {
    data.info = host::MakeInstrumentInfo(facts.name);
    if (info) ReadInfo(*info, *data.info);
  }
  if (auto v = root.Find("shareCapital")) {
    const auto records = DatedRecords<ShareCapitalRecord>(*v, [](const Node& item, int32_t) {
      item.RequireKeys({"date", "totalShares", "floatShares"});
      const auto total = item.Find("totalShares"), floating = item.Find("floatShares");
      if (!total || !floating)
        item.Fail("expected 'totalShares' and 'floatShares' in each share-capital record");
      return ShareCapitalRecord{total->NonNegative(), floating->NonNegative()};
    });
    data.shareCapital = std::map<int32_t, ShareCapitalRecord>(records.begin(), records.end());
  }
  if (auto v = root.Find("quote")) data.quote = ReadQuote(*v);
  if (auto v = root.Find("openingValue")) data.openingValue = v->Number();
  if (auto v = root.Find("minutesSinceOpen"))
    data.minutesSinceOpen = static_cast<int32_t>(v->Integer(0, 1440));
  if (auto v = root.Find("priceSpeed")) data.priceSpeed = v->Number();
  if (auto v = root.Find("industry")) {
    v->RequireKeys({"name", "indexMarket", "indexCode"});
    const auto blockName = v->Find("name");
    if (!blockName) v->Fail("expected a 'name' in 'industry'");
    const std::string n = blockName->Text(sizeof(BlockRecord::name), false);
    int8_t indexMarket = 0;
    std::string indexCode;
    if (auto m = v->Find("indexMarket")) indexMarket = static_cast<int8_t>(m->Integer(0, 127));
    if (auto c = v->Find("indexCode"))
      indexCode = c->Text(std::min(sizeof(BlockRecord::blockIndexCode), sizeof(CalcKernel::code)));
    data.industryBlock = host::MakeBlock(n, indexMarket, indexCode);
    if (!indexCode.empty()) facts.industryIndex = {static_cast<uint16_t>(indexMarket), indexCode};
  }
  if (auto v = root.Find("region"))
    data.regionBlock = host::MakeBlock(v->Text(sizeof(BlockRecord::name), false));
  if (auto v = root.Find("concepts")) data.blockLists[110] = BlockNames(*v);
  if (auto v = root.Find("userBlocks")) data.blockLists[111] = BlockNames(*v);
  if (auto v = root.Find("combinationBlocks")) data.blockLists[112] = BlockNames(*v);

  const double invalid = std::numeric_limits<double>::quiet_NaN();
  if (auto v = root.Find("rps")) {
    data.rps = Values(DatedRecords<RpsRecord>(*v, [&](const Node& item, int32_t date) {
      item.RequireKeys({"date", "values"});
      RpsRecord r;
      r.dateTime = static_cast<uint64_t>(date) * 1000000000ULL;
      std::fill(std::begin(r.values), std::end(r.values), invalid);
      if (auto values = item.Find("values")) {
        values->RequireArray(20);
        values->ForEach([&](size_t i, const Node& x) { r.values[i] = x.Number(); });
      }
      return r;
    }));
  }
  if (auto v = root.Find("rpsAverage")) {
    data.rpsAverages =
        Values(DatedRecords<RpsAverageRecord>(*v, [](const Node& item, int32_t date) {
          item.RequireKeys({"date", "value"});
          const auto value = item.Find("value");
          if (!value) item.Fail("expected a 'value' in each rpsAverage record");
          RpsAverageRecord r;
          r.date = date;
          r.value = value->Number();
          return r;
        }));
  }
  if (auto v = root.Find("breadth")) {
    data.breadth = Values(DatedRecords<BreadthRecord>(*v, [](const Node& item, int32_t date) {
      item.RequireKeys({"date", "counts"});
      BreadthRecord r{};
      r.dateTime = static_cast<uint64_t>(date) * 1000000000ULL;
      if (auto counts = item.Find("counts")) {
        counts->RequireArray(16);
        counts->ForEach([&](size_t i, const Node& x) {
          r.counts[i] = static_cast<int32_t>(x.Integer(INT32_MIN, INT32_MAX));
        });
      }
      return r;
    }));
  }
  return facts;
}

}  // namespace

InstrumentFacts ParseInstrument(std::string_view bytes, std::string_view name) {
  CheckJsonSize(bytes.size(), name);
  return FactsOf(DecodeText(bytes, name));
}

InstrumentFacts ReadInstrument(const std::filesystem::path& file) {
  return FactsOf(DecodeText(ReadFileBytes(file, kMaxJsonFileBytes), file.string()));
}

std::vector<std::pair<std::string, int32_t>> ParseBlockCounts(std::string_view bytes,
                                                              std::string_view name) {
  CheckJsonSize(bytes.size(), name);
  const SourceText source = DecodeText(bytes, name);
  const Document doc(source);
  const Node root = Root(doc);
  if (!root.IsObject()) root.Fail("expected an object of block names and member counts");
  std::vector<std::pair<std::string, int32_t>> counts;
  counts.reserve(root.Size());
  root.ForEachMember([&](std::string_view key, const Node& n) {
    if (key.empty() || key.size() > 255) n.Fail("expected a block name of 1 to 255 bytes");
    counts.emplace_back(key, static_cast<int32_t>(n.Integer(0, std::numeric_limits<int32_t>::max())));
  });
  return counts;
}

}  // namespace qorvex::datafiles
