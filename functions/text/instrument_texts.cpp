// The instrument's texts (code, name, blocks), pattern tests on them, block counts and the two
// industry ratios. Every host area is zeroed before its request, so an unanswered request gives
// empty text or zero figures, and every name is read within its field. With no stored host
// callback, the routines that ask the host write nothing.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "frame/host_request.h"
#include "frame/routines.h"
#include "frame/series.h"
#include "functions/quote/quote_snapshot.h"
#include "functions/text/text_result.h"

namespace qorvex::fn {

namespace {

bool HostAnswers() { return StoredHostCallback() != nullptr; }

// Request 108 or 109 into a zeroed block record.
BlockRecord FetchBlock(const CalcKernel* k, int16_t request) {
  BlockRecord block;
  std::memset(&block, 0, sizeof block);
  HostRequest(k, request, &block, 1);
  return block;
}

// The block name may fill the whole record when the host writes no terminator.
std::string_view BlockName(const BlockRecord& block) {
  return FieldText(reinterpret_cast<const char(&)[sizeof(BlockRecord)]>(block));
}

// A list of block names is asked for in two steps: the count with room for one entry, then, when
// there are several, every entry. Far more entries than 255 bytes of names can show are never
// offered, and the host is told the capped count so it cannot write past them.
constexpr int32_t kMaxListEntries = 4096;
constexpr size_t kListNameBytes = sizeof(BlockListEntry) - 1;

struct ListHead {
  int32_t count = 0;  // a negative answer counts as none
  char area[96] = {};
};

ListHead FetchListHead(const CalcKernel* k, int16_t request) {
  ListHead head;
  head.count = std::max(HostRequest(k, request, head.area, 1), int32_t{0});
  return head;
}

int BlockListText(CalcKernel* k, char* out, int16_t request) {
  if (!HostAnswers()) return 0;
  const ListHead head = FetchListHead(k, request);
  if (head.count <= 1) return PutText(out, FieldText(head.area));
  const int32_t n = std::min(head.count, kMaxListEntries);
  std::unique_ptr<BlockListEntry[]> entries(new (std::nothrow) BlockListEntry[n]());
  if (!entries) return 0;
  HostRequest(k, request, entries.get(), n);
  BoundedText text;
  for (int32_t i = 0; i < n; ++i) {
    const std::string_view name = FieldText(entries[i].name);
    if (!text.Empty()) text.Append(" ");
    text.Append(name.substr(0, kListNameBytes));
  }
  return PutText(out, text.View());
}

int BlockListCount(CalcKernel* k, double* out, int16_t request) {
  if (BarCount(k) == 0 || !HostAnswers()) return 0;
  return FillByMode(k, out, static_cast<double>(FetchListHead(k, request).count));
}

// 1 where the pattern occurs anywhere in the text; an empty pattern occurs everywhere.
bool Contains(std::string_view text, const char* pattern) {
  return text.find(ArgumentText(pattern)) != std::string_view::npos;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A record naming the industry block's index, for its requests; the caller's kernel keeps its
// own instrument. Only what a request reads is set.
CalcKernel IndustryIndex(const CalcKernel* k) {
  CalcKernel named;
  std::memset(&named, 0, sizeof named);
  named.market = k->market;
  std::memcpy(named.code, k->code, sizeof named.code);
  named.requestFlag = k->requestFlag;
  const BlockRecord block = FetchBlock(k, kRequestIndustryBlock);
  const std::string_view code = FieldText(block.blockIndexCode);
  if (!code.empty()) {
    named.market = static_cast<uint16_t>(static_cast<int16_t>(block.blockMarket));
    std::memset(named.code, 0, sizeof named.code);
    code.copy(named.code, sizeof named.code - 1);
  }
  return named;
}

}  // namespace

int CODE(CalcKernel* k, char* out) { return PutText(out, KernelCode(k)); }

int STKNAME(CalcKernel* k, char* out) {
  if (!HostAnswers()) return 0;
  InstrumentInfo info;
  FetchInstrumentInfo(k, info);
  return PutText(out, FieldText(info.instrumentName));
}

int HYBLOCK(CalcKernel* k, char* out) {
  if (!HostAnswers()) return 0;
  return PutText(out, BlockName(FetchBlock(k, kRequestIndustryBlock)));
}

int DYBLOCK(CalcKernel* k, char* out) {
  if (!HostAnswers()) return 0;
  return PutText(out, BlockName(FetchBlock(k, kRequestRegionBlock)));
}

int GNBLOCK(CalcKernel* k, char* out) { return BlockListText(k, out, kRequestConceptBlocks); }
int ZDBLOCK(CalcKernel* k, char* out) { return BlockListText(k, out, kRequestUserBlocks); }
int ZHBLOCK(CalcKernel* k, char* out) { return BlockListText(k, out, kRequestCombinationBlocks); }

int GNBLOCKNUM(CalcKernel* k, double* out) { return BlockListCount(k, out, kRequestConceptBlocks); }
int ZDBLOCKNUM(CalcKernel* k, double* out) { return BlockListCount(k, out, kRequestUserBlocks); }
int ZHBLOCKNUM(CalcKernel* k, double* out) { return BlockListCount(k, out, kRequestCombinationBlocks); }

// The row declares a series, but the index code is written as text into the series area, cut to
// what barCount doubles can hold.
int HYZSCODE(CalcKernel* k, double* out) {
  const size_t room = std::min(static_cast<size_t>(BarCount(k)) * sizeof(double), kTextBuffer);
  if (room == 0 || !HostAnswers()) return 0;
  const BlockRecord block = FetchBlock(k, kRequestIndustryBlock);
  const std::string_view code = FieldText(block.blockIndexCode);
  char* text = reinterpret_cast<char*>(out);
  const size_t n = std::min(code.size(), room - 1);
  std::memcpy(text, code.data(), n);
  text[n] = '\0';
  return 0;
}

int NAMELIKE(CalcKernel* k, double* out, const char* pattern) {
  if (pattern == nullptr || BarCount(k) == 0 || !HostAnswers()) return 0;
  InstrumentInfo info;
  FetchInstrumentInfo(k, info);
  return FillByMode(k, out, Truth(Contains(FieldText(info.instrumentName), pattern)));
}

int NAMEINCLUDE(CalcKernel* k, double* out, const char* pattern) { return NAMELIKE(k, out, pattern); }

int CODELIKE(CalcKernel* k, double* out, const char* pattern) {
  if (pattern == nullptr) return 0;
  return FillByMode(k, out, Truth(Contains(KernelCode(k), pattern)));
}

int INBLOCK(CalcKernel* k, double* out, const char* board) {
  if (board == nullptr) return 0;
  const bool in = EqualIgnoringAsciiCase(BoardName(k->market, KernelCode(k)), ArgumentText(board));
  return FillByMode(k, out, Truth(in));
}

// The block name is handed over as a copy, so the host can neither change the formula's text nor
// read past an unterminated one.
int BLOCKSETNUM(CalcKernel* k, double* out, const char* block) {
  if (block == nullptr || BarCount(k) == 0 || !HostAnswers()) return 0;
  char name[kTextBuffer] = {};
  PutText(name, ArgumentText(block));
  return Fill(k, out, static_cast<double>(HostRequest(k, kRequestBlockMemberCount, name, 0)));
}

// Industry price-earnings ratio, from the industry index's figures.
int HYSYL(CalcKernel* k, double* out) {
  if (BarCount(k) == 0 || !HostAnswers()) return 0;
  const CalcKernel index = IndustryIndex(k);
  InstrumentInfo info;
  FetchInstrumentInfo(&index, info);
  QuoteSnapshot quote;
  FetchQuoteSnapshot(&index, quote);
  const double eps = info.earningsPerShare, price = quote.lastPrice;
  return FillByMode(k, out, eps > 0 && price > 0 ? price / eps : 0.0);
}

// Industry price-to-book ratio, in percent.
int HYSJL(CalcKernel* k, double* out) {
  if (BarCount(k) == 0 || !HostAnswers()) return 0;
  const CalcKernel index = IndustryIndex(k);
  InstrumentInfo info;
  FetchInstrumentInfo(&index, info);
  return FillByMode(k, out, info.pbDenominator > 0 ? info.pbNumerator / info.pbDenominator * 100 : 0.0);
}

}  // namespace qorvex::fn
