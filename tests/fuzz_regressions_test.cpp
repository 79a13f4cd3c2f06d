// Findings of the fuzzer, each kept as a test of its own: the smallest call that showed the
// fault, and the behaviour that replaced it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "tests/cost_fixtures.h"
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

constexpr int64_t kDay = 1000000000LL;

// An array of `n` pointers that ends where an inaccessible page begins, as the fuzzer lays out
// every area: reading one entry past it faults in any build.
class PointersAtPageEnd {
 public:
  explicit PointersAtPageEnd(size_t n) : page(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    base = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED) base = nullptr;
    if (base != nullptr) mprotect(base + page, page, PROT_NONE);
    entries = base != nullptr ? reinterpret_cast<void**>(base + page) - n : nullptr;
  }
  ~PointersAtPageEnd() {
    if (base != nullptr) munmap(base, 2 * page);
  }
  void** data() { return entries; }

 private:
  size_t page;
  char* base = nullptr;
  void** entries = nullptr;
};

// SKNUM offered the host one record per calendar day between the first and last bar's dates;
// one corrupt bar date (year 900000) made that 2.8 GB of zeroed records on every call. A table
// holds at most one record per date of years 1 to 9999, and that is the most it now offers.
TEST(FuzzRegressions, ACorruptBarDateOffersNoMoreThanACalendarOfRecords) {
  constexpr int32_t kCalendarDays = 3652059;  // 1 January 1 to 31 December 9999
  std::vector<BarRecord> bars;
  for (int64_t date : {20240102, 20240103, 20240104}) bars.push_back(host::MakeBar(date * kDay, 5, 5, 5, 5));
  bars.front().dateTime = 9000000102150000000LL;  // year 900000
  host::Kernel k(bars);
  Lib().Data().Clear();
  const size_t before = Lib().Log().size();
  const auto result = CallChecked(Lib().Find("SKNUM"), k, {Num(0), Num(1)});
  EXPECT_TRUE(SeriesMatch(result.out, {U, U, U}));  // the host has no table
  ASSERT_EQ(Lib().Log().size(), before + 1);
  EXPECT_EQ(Lib().Log().back().request, 312);
  EXPECT_EQ(Lib().Log().back().count, kCalendarDays);
}

// DRAWICON counted its leading destinations up to a fifth entry, one past the four its row has:
// a host that hands over exactly four destinations had the entry after them read.
TEST(FuzzRegressions, DrawIconReadsNoDestinationBeyondItsFour) {
  const host::Row& row = Lib().Find("DRAWICON");
  host::Kernel k;
  MakeKernel(k, 2, Mode::Whole);
  for (size_t given : {size_t{3}, size_t{4}}) {
    SCOPED_TRACE(std::to_string(given) + " destinations");
    std::vector<std::vector<double>> sources(4), destinations(4);
    PointersAtPageEnd ins(4), outs(4);
    ASSERT_NE(ins.data(), nullptr);
    for (size_t i = 0; i < 4; ++i) {
      sources[i] = {10.0 * static_cast<double>(i), 10.0 * static_cast<double>(i) + 1};
      destinations[i] = {U, U};
      ins.data()[i] = sources[i].data();
      outs.data()[i] = i < given ? destinations[i].data() : nullptr;
    }
    host::Invoke(row, k.get(), outs.data(), {ins.data()});
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(SeriesMatch(destinations[i], i < given ? sources[i] : std::vector<double>{U, U}))
          << "item " << i;
    }
  }
}

// The index series asked the host for bars with the kernel's period as the request code, whatever
// it held. A corrupt period of 103 made that a share-capital request, which the host answers by
// reading one date per bar from the extra data: 240 bytes from the 4-byte flag. A period that is
// not a period code now asks nothing and leaves the output untouched.
TEST(FuzzRegressions, APeriodThatIsNoPeriodCodeAsksForNoBars) {
  Lib().Data().Clear();
  Lib().Data().At(1, "000001").bars[kPeriodDay] = {host::MakeBar(20240102 * kDay, 5, 5, 5, 5)};
  struct Call {
    const char* row;
    std::vector<double> number;  // DYNAINFO's figure; empty for rows with no argument
  };
  const Call calls[] = {
      {"INDEXC", {}}, {"INDEXDEC", {}}, {"DYNAINFO(3)", {60}}, {"DYNAINFO(3)", {61}}};
  for (int16_t period : {int16_t{103}, int16_t{98}, int16_t{311}, int16_t{12}, int16_t{-1}}) {
    for (const Call& c : calls) {
      SCOPED_TRACE(std::string(c.row) + " in period " + std::to_string(period));
      host::Kernel k(std::vector<BarRecord>(60, host::MakeBar(20240102 * kDay, 5, 5, 5, 5)));
      k.SetInstrument(1, "600000").SetPeriod(period);
      const size_t before = Lib().Log().size();
      std::vector<Arg> args;
      if (!c.number.empty()) args.push_back(Num(c.number[0]));
      const auto result = CallChecked(Lib().Find(c.row), k, args);
      EXPECT_TRUE(SeriesMatch(result.out, std::vector<double>(60, U)));
      for (size_t i = before; i < Lib().Log().size(); ++i) {
        EXPECT_NE(Lib().Log()[i].request, period) << "request " << i - before;
      }
    }
  }
  // The same kernel in a period that is a code does ask, and is answered.
  host::Kernel k({host::MakeBar(20240102 * kDay + 150000000, 5, 5, 5, 5)});
  k.SetInstrument(1, "600000").SetPeriod(kPeriodDay);
  EXPECT_TRUE(SeriesMatch(CallChecked(Lib().Find("INDEXC"), k, {}).out, {5}));
}

// A low that is a NaN with a payload gave LWINNER's window bounds the payload's low bits as a
// level: -1,174,423,128 in the fuzzer's case, a grid of 9.4 GB. A NaN now rounds to level 0
// whatever it carries, so such a low answers as the quiet NaN does.
TEST(FuzzRegressions, ANaNLowWithAPayloadBoundsTheWindowAsTheQuietNaNDoes) {
  const double payloadNaN = std::bit_cast<double>(uint64_t{0x7FF80000FFFFFE0C});  // bits of -500
  ASSERT_TRUE(std::isnan(payloadNaN));
  for (const char* row : {"LWINNER", "PWINNER"}) {
    std::vector<double> outputs[2];
    for (int payload = 0; payload < 2; ++payload) {
      std::vector<BarSpec> specs = {{10.00, 10.08, 10.04, 900}, {10.00, 10.08, 10.02, 900},
                                    {10.01, 10.07, 10.05, 900}, {10.00, 10.06, 10.03, 900}};
      specs[1].low = payload ? payloadNaN : InvalidValue;
      host::Kernel k(Bars(specs));
      ShareHost host({1800, 1800, 1800, 1800});
      const std::vector<double> price(4, 10.03);
      outputs[payload] = CallChecked(Lib().Find(row), k, {Num(2), S(price)}).out;
    }
    EXPECT_TRUE(SeriesMatch(outputs[1], outputs[0])) << row;
  }
}

}  // namespace
}  // namespace qorvex::test
