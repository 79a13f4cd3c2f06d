// Drawing and annotation rows: what lands in each of the host's destinations, item by item, and
// the colour packing of RGB.
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using host::Guarded;

constexpr unsigned char kCanary = 0xCC;
constexpr size_t kText = host::kTextSize;

// One destination: room for a series or a 256-byte text, canary-filled, in guard zones.
class Destination {
 public:
  explicit Destination(size_t bars) : area(std::max(bars * sizeof(double), kText), kCanary) {}
  void* data() { return area.data(); }
  bool Intact() const { return area.GuardsIntact(); }
  std::vector<unsigned char> Bytes() const { return area.values(); }

 private:
  Guarded<unsigned char> area;
};

// The arguments and destinations of one call. Series and numbers are per-bar arrays whose values
// differ from item to item; texts are 256-byte buffers unless a longer source is asked for.
class DrawCall {
 public:
  DrawCall(size_t items, size_t bars) : bars(bars), ins(items, nullptr), outs(items + 1, nullptr) {}

  void GiveSeries(size_t i) {
    std::vector<double> v(bars);
    for (size_t b = 0; b < bars; ++b) v[b] = 100.0 * static_cast<double>(i + 1) + static_cast<double>(b);
    series.push_back(std::make_unique<Guarded<double>>(v, bars));
    ins[i] = series.back()->data();
    GiveDestination(i);
  }
  void GiveText(size_t i, const std::string& text, size_t size = kText) {
    texts.push_back(std::make_unique<Guarded<char>>(size, '\0'));
    std::memcpy(texts.back()->data(), text.data(), std::min(text.size(), size));
    ins[i] = texts.back()->data();
    GiveDestination(i);
  }
  void GiveDestination(size_t i) {
    dest.resize(std::max(dest.size(), i + 1));
    dest[i] = std::make_unique<Destination>(bars);
    outs[i] = dest[i]->data();
  }
  void DropSource(size_t i) { ins[i] = nullptr; }
  void DropDestination(size_t i) { outs[i] = nullptr; }

  void Run(const host::Row& row, host::Kernel& k) { host::Invoke(row, k.get(), outs.data(), {ins.data()}); }

  // What destination i holds: the source's first `bytes` bytes, then the canary.
  ::testing::AssertionResult Holds(size_t i, size_t bytes) const {
    const auto got = dest[i]->Bytes();
    const auto* source = static_cast<const unsigned char*>(ins[i]);
    for (size_t b = 0; b < got.size(); ++b) {
      const unsigned char want = b < bytes ? source[b] : kCanary;
      if (got[b] != want) {
        return ::testing::AssertionFailure() << "destination " << i << " byte " << b << " is "
                                             << int(got[b]) << ", expected " << int(want);
      }
    }
    return ::testing::AssertionSuccess();
  }
  // A text: its bytes up to the terminator, zeros to 256 bytes, then the canary.
  ::testing::AssertionResult HoldsText(size_t i, const std::string& text) const {
    const auto got = dest[i]->Bytes();
    for (size_t b = 0; b < got.size(); ++b) {
      const unsigned char want =
          b < std::min(text.size(), kText) ? static_cast<unsigned char>(text[b]) : b < kText ? 0 : kCanary;
      if (got[b] != want) {
        return ::testing::AssertionFailure() << "text destination " << i << " byte " << b << " is "
                                             << int(got[b]) << ", expected " << int(want);
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Untouched(size_t i) const { return Holds(i, 0); }
  bool AllIntact() const {
    for (const auto& d : dest) {
      if (d && !d->Intact()) return false;
    }
    for (const auto& s : series) {
      if (!s->GuardsIntact()) return false;
    }
    for (const auto& t : texts) {
      if (!t->GuardsIntact()) return false;
    }
    return true;
  }

 private:
  size_t bars;
  std::vector<void*> ins, outs;  // outs ends with a null entry, as the terminal's list does
  std::vector<std::unique_ptr<Guarded<double>>> series;
  std::vector<std::unique_ptr<Guarded<char>>> texts;
  std::vector<std::unique_ptr<Destination>> dest;
};

// Every drawing row and the copy code of each of its items.
struct CopyRow {
  const char* name;
  std::string codes;
};
const std::string kPairs = "202020202020202020202020202020";  // fifteen (condition, colour) pairs
const CopyRow kCopyRows[] = {
    {"PLOYLINE", "22"},        {"POLYLINE", "22"},         {"DRAWLINE", "22222"},
    {"DRAWKLINE", "2222"},     {"DRAWNUMBER", "2222"},     {"DRAWNUMBER_FIX", "20002"},
    {"DRAWTEXTEX", "20001"},   {"DRAWTEXT", "221"},        {"DRAWTEXT_FIX", "20001"},
    {"DRAWBMP", "221"},        {"DRAWBAND", "2020"},       {"DRAWTEXTABS", "001"},
    {"DRAWTEXTREL", "001"},    {"FILLRGN", "22" + kPairs}, {"FLOATRGN", "22" + kPairs},
    {"FILLBACK", "22211"},     {"FILLALLBACK", "222"},     {"PARTLINE", "2" + kPairs},
    {"DRAWGBK", "222212"},     {"DRAWSL", "22222"},        {"STICKLINE", "22222"},
    {"STICKLINE3D", "22222"},  {"STICKLINE3DEX", "222221"}, {"DRAWOX", "2222"},
    {"STRIP", "000"},          {"DRAWRECTREL", "00000"},   {"EXPLAIN", "21"},
    {"EXPLAINEX", "21222"},    {"EXPLAINICON", "22"},
};

// Builds the call the terminal makes for the row: a text where the row's signature has one,
// a series (or per-bar number array) elsewhere.
DrawCall FullCall(const host::Row& row, size_t items, size_t bars, const std::string& text) {
  DrawCall call(items, bars);
  for (size_t i = 0; i < items; ++i) {
    if (i < row.argCodes.size() && row.argCodes[i] == '1') {
      call.GiveText(i, text);
    } else {
      call.GiveSeries(i);
    }
  }
  return call;
}

void ExpectItem(const DrawCall& call, size_t i, char code, size_t bars, const std::string& text) {
  switch (code) {
    case '2': EXPECT_TRUE(call.Holds(i, bars * sizeof(double))) << "series item " << i; break;
    case '0': EXPECT_TRUE(call.Holds(i, bars > 0 ? sizeof(double) : 0)) << "number item " << i; break;
    case '1': EXPECT_TRUE(call.HoldsText(i, text)) << "text item " << i; break;
  }
}

TEST(Drawing, EachItemLandsAsItsCopyCodeSays) {
  const std::string text = "买入 %s%n";
  for (const CopyRow& r : kCopyRows) {
    for (size_t bars : {size_t{1}, size_t{5}, size_t{40}}) {
      SCOPED_TRACE(std::string(r.name) + " over " + std::to_string(bars) + " bars");
      const host::Row& row = Lib().Find(r.name);
      host::Kernel k;
      MakeKernel(k, bars, Mode::Single, 0);
      DrawCall call = FullCall(row, r.codes.size(), bars, text);
      call.Run(row, k);
      for (size_t i = 0; i < r.codes.size(); ++i) ExpectItem(call, i, r.codes[i], bars, text);
      EXPECT_TRUE(call.AllIntact());
    }
  }
}

TEST(Drawing, NullEntriesAreSkippedWithoutShiftingLaterItems) {
  const std::string text = "卖出";
  for (const CopyRow& r : kCopyRows) {
    SCOPED_TRACE(r.name);
    const host::Row& row = Lib().Find(r.name);
    host::Kernel k;
    MakeKernel(k, 6, Mode::Whole);
    DrawCall call = FullCall(row, r.codes.size(), 6, text);
    // Item 0 has no source; every third item from 1 on has no destination.
    call.DropSource(0);
    for (size_t i = 1; i < r.codes.size(); i += 3) call.DropDestination(i);
    call.Run(row, k);
    EXPECT_TRUE(call.Untouched(0));
    for (size_t i = 1; i < r.codes.size(); ++i) {
      if ((i - 1) % 3 == 0) continue;
      ExpectItem(call, i, r.codes[i], 6, text);
    }
    EXPECT_TRUE(call.AllIntact());
  }
}

TEST(Drawing, WithNoBarsOnlyTextsAreCopied) {
  for (const CopyRow& r : kCopyRows) {
    SCOPED_TRACE(r.name);
    const host::Row& row = Lib().Find(r.name);
    for (int32_t barCount : {0, -3}) {
      host::Kernel k;
      MakeKernel(k, 0, Mode::Whole).SetBarCount(barCount);
      // Empty series in guard zones: reading an element is caught under AddressSanitizer.
      DrawCall call = FullCall(row, r.codes.size(), 0, "T");
      call.Run(row, k);
      for (size_t i = 0; i < r.codes.size(); ++i) {
        if (r.codes[i] == '1') {
          EXPECT_TRUE(call.HoldsText(i, "T"));
        } else {
          EXPECT_TRUE(call.Untouched(i)) << "item " << i;
        }
      }
      EXPECT_TRUE(call.AllIntact());
    }
  }
}

TEST(Drawing, TextsAreBoundedTo256Bytes) {
  const host::Row& row = Lib().Find("DRAWTEXT");
  struct TextCase {
    std::string text;
    size_t sourceSize;
  };
  const TextCase cases[] = {
      {std::string(300, 'a'), 300},  // fills all 256 bytes, no terminator
      {std::string(256, 'b'), 256},  // an unterminated 256-byte source
      {std::string(255, 'c'), 256},
      {"", 256},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text.size());
    host::Kernel k;
    MakeKernel(k, 3, Mode::Whole);
    DrawCall call(3, 3);
    call.GiveSeries(0);
    call.GiveSeries(1);
    call.GiveText(2, c.text, c.sourceSize);
    call.Run(row, k);
    EXPECT_TRUE(call.HoldsText(2, c.text));
    EXPECT_TRUE(call.AllIntact());
  }
}

TEST(Drawing, DrawIconCopiesWithThreeOrFourDestinations) {
  const host::Row& row = Lib().Find("DRAWICON");
  for (size_t given : {size_t{2}, size_t{3}, size_t{4}, size_t{5}}) {
    SCOPED_TRACE(std::to_string(given) + " destinations");
    host::Kernel k;
    MakeKernel(k, 4, Mode::Whole);
    DrawCall call(5, 4);
    for (size_t i = 0; i < given; ++i) call.GiveSeries(i);
    call.Run(row, k);
    const bool copies = given >= 3;  // a fifth destination lies beyond the row's items, unread
    for (size_t i = 0; i < given; ++i) {
      EXPECT_TRUE(call.Holds(i, copies && i < 4 ? 4 * sizeof(double) : 0)) << "item " << i;
    }
    EXPECT_TRUE(call.AllIntact());
  }
}

TEST(Drawing, PartLineWithOnePairGiven) {
  // PARTLINE(PRICE, COND1, COLOR1): the other 28 entries are null.
  const host::Row& row = Lib().Find("PARTLINE");
  host::Kernel k;
  MakeKernel(k, 7, Mode::Whole);
  DrawCall call(31, 7);
  for (size_t i = 0; i < 3; ++i) call.GiveSeries(i);
  call.Run(row, k);
  EXPECT_TRUE(call.Holds(0, 7 * sizeof(double)));
  EXPECT_TRUE(call.Holds(1, 7 * sizeof(double)));
  EXPECT_TRUE(call.Holds(2, sizeof(double)));
  EXPECT_TRUE(call.AllIntact());
}

TEST(Drawing, RgbPacksRedHighAndWraps) {
  RunCases({
      {"RGB", {Num(1), Num(2), Num(3)}, Mode::Whole, 0, {66051, 66051, 66051}},
      {"RGB", {Num(255), Num(0), Num(0)}, Mode::Single, 1, {16711680, 16711680, 16711680}},
      {"RGB", {Num(0), Num(0), Num(255)}, Mode::Single, 9, {255, 255}},
      {"RGB", {Num(2.5), Num(0), Num(0)}, Mode::Whole, 0, {131072}},  // 2.5 rounds to even
      {"RGB", {Num(256), Num(0), Num(0)}, Mode::Whole, 0, {16777216}},
      {"RGB", {Num(-1), Num(0), Num(0)}, Mode::Whole, 0, {4294901760.0}},  // unsigned wrap
      {"RGB", {Num(0), Num(300), Num(-1)}, Mode::Whole, 0, {76799}},
      {"RGB", {Num(N), Num(Inf), Num(7)}, Mode::Whole, 0, {7}},  // NaN and infinity give 0
      // Only the first element of each argument counts.
      {"RGB", {S({1, 9}), S({0, 9}), S({0, 9})}, Mode::Whole, 0, {65536, 65536}},
  });
}

TEST(Drawing, RgbWithNoBarsReadsNothing) {
  ExpectHostileInputsStayInBounds(Lib().Find("RGB"));
}

}  // namespace
}  // namespace qorvex::test
