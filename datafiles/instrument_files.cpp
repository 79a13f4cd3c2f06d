// Instrument facts and block counts from JSON (the schema is in market_files.h).
//
// nlohmann's parser reports no positions for values, so the document is built from its SAX
// events while a counting iterator tells how far the text has been read; each key and value
// then keeps the offset where it starts, and every error points at the text it is about.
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

// The builder and Node must join paths with the same character, as the offset maps are searched by
// the joined text. The first bid price has the root's empty path followed by "quote", "bidPrice"
// and "0", with this character before each.
constexpr char kPathSeparator = '\x1f';  // never part of a key worth quoting in a message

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

// A JSON document with the offset of every key and value, by path.
class Document {
 public:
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

  // A reference: the source must outlive the document, as nodes report their errors through it.
  const SourceText& src;
  Json root;
  std::map<std::string, size_t> valueAt, keyAt;

 private:
  struct Builder {
    Builder(Document& doc, const std::string& text) : doc(doc), text(text) {}

    Document& doc;
    const std::string& text;
    // Updated by the iterators, not by the handlers. A number ends only when the character after
    // it has been read, so after one this may already include a comma or closing bracket.
    size_t read = 0;          // characters the parser has taken
    size_t lastEnd = 0;       // where the previous token ended
    // Pointers into the tree stay valid because values are added to the innermost open container
    // alone, and none of its elements is open at that moment. `openPaths` runs parallel to this
    // stack.
    std::vector<Json*> open;  // containers being filled
    std::vector<std::string> openPaths;
    std::string pendingKey;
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

    Json* Put(Json value) {
      const size_t at = TokenStart();
      Json* slot;
      std::string path;
      // Nothing open means this is the top-level value, which keeps the empty path that Root looks
      // up.
      if (open.empty()) {
        doc.root = std::move(value);
        slot = &doc.root;
      } else if (open.back()->is_object()) {
        path = openPaths.back() + kPathSeparator + pendingKey;
        // key() has already refused a repeated key, so this creates a new member and overwrites
        // nothing.
        slot = &(*open.back())[pendingKey];
        *slot = std::move(value);
      } else {
        // The size before the append is the new element's index, the same number Node::At puts
        // into its path.
        path = openPaths.back() + kPathSeparator + std::to_string(open.back()->size());
        open.back()->push_back(std::move(value));
        slot = &open.back()->back();
      }
      doc.valueAt[path] = at;
      lastEnd = read;
      // Objects and arrays arrive empty and stay open until Close, so later values go into them.
      // Scalars are complete at once.
      if (slot->is_structured()) {
        open.push_back(slot);
        openPaths.push_back(path);
      }
      return slot;
    }
    bool Close() {
      open.pop_back();
      openPaths.pop_back();
      lastEnd = read;
      return true;
    }

    // The comma operator drops the slot and returns true, which tells the parser to go on.
    bool null() { return Put(nullptr), true; }
    bool boolean(bool v) { return Put(v), true; }
    bool number_integer(Json::number_integer_t v) { return Put(v), true; }
    bool number_unsigned(Json::number_unsigned_t v) { return Put(v), true; }
    bool number_float(Json::number_float_t v, const std::string&) { return Put(v), true; }
    bool string(std::string& v) { return Put(v), true; }
    bool binary(Json::binary_t&) { return true; }  // never produced by the JSON text parser
    bool start_object(size_t) { return Put(Json::object()), true; }
    bool start_array(size_t) { return Put(Json::array()), true; }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string& k) {
      const size_t at = TokenStart();
      lastEnd = read;
      // Without this test the later value would replace the earlier one. In
      // {"code":"A","code":"B"} the second key, at offset 12, is reported, and returning false
      // stops the parser.
      if (open.back()->contains(k)) {
        failed = true;
        errorAt = at;
        error = "expected each key once in an object: '" + Shown(k) + "' is given again";
        return false;
      }
      pendingKey = k;
      doc.keyAt[openPaths.back() + kPathSeparator + k] = at;
      return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
      failed = true;
      // `lastEnd` still marks the last accepted token, so the error points at the start of the
      // offending token rather than at the character where the parser gave up.
      errorAt = TokenStart();
      // The library's text after its own position, which counts bytes rather than characters.
      const std::string what = e.what();
      const size_t column = what.find("column ");
      const size_t colon = column == std::string::npos ? column : what.find(": ", column);
      // A message ending in "column 5: syntax error" is cut to "syntax error"; one without such a
      // position is used whole.
      error =
          "expected valid JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2));
      return false;
    }
  };
};

// A value of the document with its path and the key it was found under, for messages.
class Node {
 public:
  // Nodes hold references to the document and its value, so they must not outlive the Document,
  // and the path has to match the one the builder recorded.
  Node(const Document& doc, const Json& value, std::string path, std::string label)
      : doc(doc), value(value), path(std::move(path)), label(std::move(label)) {}

  const Json& operator*() const { return value; }
  const Json* operator->() const { return &value; }

  [[noreturn]] void Fail(std::string_view what) const {
    const auto it = doc.valueAt.find(path);
    doc.src.Fail(it != doc.valueAt.end() ? it->second : 0, what);
  }

  std::optional<Node> Find(const std::string& key) const {
    // In a value that is not an object the search finds nothing. A key given as null is found, so
    // it meets the type checks instead of counting as absent.
    const auto it = value.find(key);
    if (it == value.end()) return std::nullopt;
    return Node(doc, *it, path + kPathSeparator + key, "'" + Shown(key) + "'");
  }
  // The index counts from 0 and the label from 1, so At(0) of 'sessions' is called "'sessions'
  // element 1". The caller must keep `i` below Size().
  Node At(size_t i) const {
    return Node(doc, value[i], path + kPathSeparator + std::to_string(i),
                label + " element " + std::to_string(i + 1));
  }
  size_t Size() const { return value.size(); }

  void RequireObject() const {
    if (!value.is_object()) Fail("expected an object for " + label);
  }
  void RequireArray(size_t maxSize) const {
    if (!value.is_array()) Fail("expected an array for " + label);
    // The error points at the first element too many; with a limit of 10 that is element 11.
    if (value.size() > maxSize) {
      At(maxSize).Fail("expected at most " + std::to_string(maxSize) + " elements in " + label);
    }
  }
  // An object whose keys are all among `allowed`.
  void RequireKeys(std::initializer_list<std::string_view> allowed) const {
    RequireObject();
    for (const auto& [key, v] : value.items()) {
      if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
      std::string list;
      for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      // The key's own offset is used here, not the value's. The builder recorded it when it
      // accepted the key, so at() finds it.
      doc.src.Fail(
          doc.keyAt.at(path + kPathSeparator + key),
          "expected one of the keys " + list + " in " + label + "; found '" + Shown(key) + "'");
    }
  }

  double Number() const {
    if (!value.is_number()) Fail("expected a number for " + label);
    const double v = value.get<double>();
    if (!std::isfinite(v)) Fail("expected a finite number for " + label);
    return v;
  }
  double NonNegative() const {
    const double v = Number();
    if (v < 0) Fail("expected a number of 0 or more for " + label);
    return v;
  }
  int64_t Integer(int64_t lo, int64_t hi) const {
    // 5.0 is held as a floating number and refused; both limits are inclusive.
    if (!value.is_number_integer()) Fail("expected a whole number for " + label);
    // Integers past INT64_MAX arrive unsigned and are out of every range asked for here.
    const bool huge =
        value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
    // `huge` is tested first because get<int64_t> would wrap: 18446744073709551615 would turn into
    // -1 and pass a range that admits -1.
    if (huge || value.get<int64_t>() < lo || value.get<int64_t>() > hi) {
      Fail("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
           " for " + label);
    }
    return value.get<int64_t>();
  }
  // A text that fits a host record field of `width` bytes with its terminator.
  std::string Text(size_t width, bool allowEmpty = true) const {
    if (!value.is_string()) Fail("expected a text for " + label);
    const std::string& s = value.get_ref<const std::string&>();
    if (s.empty() && !allowEmpty) Fail("expected a non-empty text for " + label);
    // The limit counts bytes, not characters: a width of 16 admits 15 bytes, which is five
    // characters of three bytes.
    if (s.size() > width - 1) {
      Fail("expected at most " + std::to_string(width - 1) + " bytes of UTF-8 for " + label +
           ", found " + std::to_string(s.size()));
    }
    if (s.find('\0') != std::string::npos)
      Fail("expected a text without NUL characters for " + label);
    return s;
  }
  // A date as in the bar files (a text or the number YYYYMMDD), without a time of day.
  int32_t Date() const {
    std::string text;
    // A number goes through the same parser as a text: 20240105 becomes "20240105". Negative and
    // fractional numbers are not unsigned integers and are refused.
    if (value.is_string())
      text = value.get<std::string>();
    else if (value.is_number_unsigned())
      text = std::to_string(value.get<uint64_t>());
    else
      Fail("expected a date (YYYY-MM-DD or YYYYMMDD) for " + label);
    Stamp stamp;
    if (std::string error = ParseStamp(text, stamp); !error.empty()) Fail(error + " for " + label);
    if (stamp.time >= 0) Fail("expected a date without a time of day for " + label);
    return stamp.date;
  }

 private:
  const Document& doc;
  const Json& value;
  std::string path;
  std::string label;
};

Node Root(const Document& doc) { return Node(doc, doc.root, "", "the top-level object"); }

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
  for (size_t i = 0; i < n.Size(); ++i) {
    const Node s = n.At(i);
    if (!s->is_string())
      s.Fail("expected a session as \"hh:mm-hh:mm\" for " + std::string("'sessions'"));
    const std::string text = s->get<std::string>();
    const size_t dash = text.find('-');
    int32_t from = 0, to = 0;
    // A time is held as digits of hours, minutes, seconds and milliseconds, so a remainder modulo
    // 100000 means seconds or fractions were given, which whole minutes cannot hold.
    if (dash == std::string::npos || !ParseTimeOfDay(text.substr(0, dash), from).empty() ||
        !ParseTimeOfDay(text.substr(dash + 1), to).empty() || from % 100000 != 0 ||
        to % 100000 != 0) {
      s.Fail("expected a session as \"hh:mm-hh:mm\", found \"" + Shown(text) + "\"");
    }
    // "09:30" is 93000000: divided by 10000000 it gives 9 hours, and 930 % 100 gives 30 minutes,
    // 570 in all.
    minutes[2 * i] = static_cast<int16_t>(from / 10000000 * 60 + from / 100000 % 100);
    minutes[2 * i + 1] = static_cast<int16_t>(to / 10000000 * 60 + to / 100000 % 100);
    if (minutes[2 * i] == minutes[2 * i + 1])
      s.Fail("expected a session that ends after it starts");
  }
  // Sessions not given are empty ones at the close of the last.
  for (size_t k = 2 * n.Size(); k < 8; ++k) minutes[k] = minutes[2 * n.Size() - 1];
  // "09:30-15:00" alone gives 570, 900 and then six times 900, so readers find eight values
  // whatever the number of sessions.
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
  // This list must be kept in step with the tables above: a field added there and not here would
  // be refused before it is read.
  n.RequireKeys({"prevClose", "todayOpen", "dayHigh", "dayLow", "lastPrice", "totalVolume",
                 "lastVolume", "totalAmount", "innerVolume", "outerVolume", "tickChange",
                 "tradeDirection", "tickCount", "bidPrice", "bidVolume", "askPrice", "askVolume"});
  QuoteSnapshot q;
  // Fields not named in the object stay 0, including levels beyond those given, so three bid
  // prices leave the other seven at 0.
  std::memset(&q, 0, sizeof q);
  for (const auto& [key, field] : kFields) {
    if (auto v = n.Find(std::string(key))) q.*field = v->Number();
  }
  for (const auto& [key, field] : kLevels) {
    if (auto v = n.Find(std::string(key))) {
      v->RequireArray(10);
      for (size_t i = 0; i < v->Size(); ++i) (q.*field)[i] = v->At(i).Number();
    }
  }
  if (auto v = n.Find("tradeDirection"))
    q.tradeDirection = static_cast<int32_t>(v->Integer(INT32_MIN, INT32_MAX));
  if (auto v = n.Find("tickCount")) q.tickCount = v->NonNegative();
  return q;
}

// Records keyed by date, each date once; `read` fills one from its object.
template <typename Record, typename Read>
std::map<int32_t, Record> DatedRecords(const Node& n, Read read) {
  n.RequireArray(std::numeric_limits<size_t>::max());
  // The map orders records by date, so the file may list them in another order. `firstAt` keeps
  // the element index of a date for the duplicate message.
  std::map<int32_t, Record> records;
  std::map<int32_t, size_t> firstAt;
  for (size_t i = 0; i < n.Size(); ++i) {
    const Node item = n.At(i);
    item.RequireObject();
    const auto date = item.Find("date");
    if (!date) item.Fail("expected a 'date' in " + std::string("each record"));
    const int32_t d = date->Date();
    if (const auto seen = firstAt.find(d); seen != firstAt.end()) {
      date->Fail("expected each date once: " + FormatDateTime(int64_t{d} * 1000000000LL, false) +
                 " is also element " + std::to_string(seen->second + 1));
    }
    firstAt[d] = i;
    records[d] = read(item, d);
  }
  return records;
}

template <typename Record>
std::vector<Record> Values(const std::map<int32_t, Record>& records) {
  std::vector<Record> out;
  // The result ascends by date, from the map's order. The keys are dropped, so record types passed
  // here must hold their own date.
  for (const auto& [date, record] : records) out.push_back(record);
  return out;
}

std::vector<std::string> BlockNames(const Node& n) {
  n.RequireArray(std::numeric_limits<int32_t>::max());
  std::vector<std::string> names;
  for (size_t i = 0; i < n.Size(); ++i)
    names.push_back(n.At(i).Text(sizeof(BlockListEntry::name), false));
  return names;
}

}  // namespace

InstrumentFacts ParseInstrument(std::string_view bytes, std::string_view name) {
  // The nodes refer to the document and it refers to the source, so both must live until the end
  // of this function; the facts copy what they keep.
  const SourceText source = DecodeText(bytes, name);
  const Document doc(source);
  const Node root = Root(doc);
  // Checking the keys first makes a misspelt one an error instead of a fact silently left out.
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
    // Checked before the conversion, because dump() turns other values into text as well. An
    // integer 5 becomes "5", which ParsePeriod tries as a period code.
    if (!(*v)->is_number_integer() && !(*v)->is_string())
      v->Fail("expected a period name or code for 'period'");
    try {
      facts.period = ParsePeriod((*v)->is_string() ? (*v)->get<std::string>() : (*v)->dump());
    } catch (const std::invalid_argument& e) {
      v->Fail(e.what());
    }
  }
  if (auto v = root.Find("sessions")) facts.sessions = Sessions(*v);
  const auto info = root.Find("info");
  // The name is kept in the info record, so a name alone is enough to create one. An `info`
  // without a name gets an empty name.
  if (info || root.Find("name")) {
    data.info = host::MakeInstrumentInfo(facts.name);
    if (info) ReadInfo(*info, *data.info);
  }
  if (auto v = root.Find("shareCapital")) {
    // This one stays a map by date, so the callback can ignore the date it is given; the lists
    // further down carry it in their records.
    data.shareCapital = DatedRecords<ShareCapitalRecord>(*v, [](const Node& item, int32_t) {
      item.RequireKeys({"date", "totalShares", "floatShares"});
      const auto total = item.Find("totalShares"), floating = item.Find("floatShares");
      if (!total || !floating)
        item.Fail("expected 'totalShares' and 'floatShares' in each share-capital record");
      return ShareCapitalRecord{total->NonNegative(), floating->NonNegative()};
    });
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
    // The code goes into the block record and also serves to find the index in the model, so it
    // must fit the narrower of the two fields.
    if (auto c = v->Find("indexCode"))
      indexCode = c->Text(std::min(sizeof(BlockRecord::blockIndexCode), sizeof(CalcKernel::code)));
    data.industryBlock = host::MakeBlock(n, indexMarket, indexCode);
    // An empty index code means the industry has no index, and LoadDirectory then passes the
    // instrument over when it hands out index bars.
    if (!indexCode.empty()) facts.industryIndex = {static_cast<uint16_t>(indexMarket), indexCode};
  }
  if (auto v = root.Find("region"))
    data.regionBlock = host::MakeBlock(v->Text(sizeof(BlockRecord::name), false));
  // An empty array stores an empty list, whereas a missing key stores nothing under that number.
  if (auto v = root.Find("concepts")) data.blockLists[110] = BlockNames(*v);
  if (auto v = root.Find("userBlocks")) data.blockLists[111] = BlockNames(*v);
  if (auto v = root.Find("combinationBlocks")) data.blockLists[112] = BlockNames(*v);

  const double invalid = std::numeric_limits<double>::quiet_NaN();
  if (auto v = root.Find("rps")) {
    data.rps = Values(DatedRecords<RpsRecord>(*v, [&](const Node& item, int32_t date) {
      item.RequireKeys({"date", "values"});
      RpsRecord r;
      // The date moves up nine digits to leave room for a time of day: 20240105 becomes
      // 20240105000000000.
      r.dateTime = static_cast<uint64_t>(date) * 1000000000ULL;
      // Values not given are NaN, which tells them apart from a real 0; Number() refuses NaN as
      // input.
      std::fill(std::begin(r.values), std::end(r.values), invalid);
      if (auto values = item.Find("values")) {
        values->RequireArray(20);
        for (size_t i = 0; i < values->Size(); ++i) r.values[i] = values->At(i).Number();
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
      // Unlike the rps values, counts not given are 0.
      BreadthRecord r{};
      r.dateTime = static_cast<uint64_t>(date) * 1000000000ULL;
      if (auto counts = item.Find("counts")) {
        counts->RequireArray(16);
        for (size_t i = 0; i < counts->Size(); ++i) {
          r.counts[i] = static_cast<int32_t>(counts->At(i).Integer(INT32_MIN, INT32_MAX));
        }
      }
      return r;
    }));
  }
  return facts;
}

InstrumentFacts ReadInstrument(const std::filesystem::path& file) {
  return ParseInstrument(ReadFileBytes(file), file.string());
}

std::vector<std::pair<std::string, int32_t>> ParseBlockCounts(std::string_view bytes,
                                                              std::string_view name) {
  const SourceText source = DecodeText(bytes, name);
  const Document doc(source);
  const Node root = Root(doc);
  if (!root->is_object()) root.Fail("expected an object of block names and member counts");
  std::vector<std::pair<std::string, int32_t>> counts;
  // Keys are free block names, so there is no list of allowed ones. The walk follows key order,
  // not file order.
  for (const auto& [key, value] : root->items()) {
    // Find succeeds, as the key comes from this object; going through it gives the node the path
    // its errors need.
    const Node n = *root.Find(key);
    if (key.empty() || key.size() > 255) n.Fail("expected a block name of 1 to 255 bytes");
    counts.emplace_back(key,
                        static_cast<int32_t>(n.Integer(0, std::numeric_limits<int32_t>::max())));
  }
  return counts;
}

}  // namespace qorvex::datafiles
