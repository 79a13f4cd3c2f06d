// Hostile answers to every request any row makes, found by running every row against a host
// that knows everything and reading what it was asked. For each request of each row:
// - a failed answer (-1, nothing written) gives exactly the output of a host with no data for
//   it (but where the result is the answer itself, the member count of 167), and so does a
//   negative result where the result counts what was written;
// - where the result is ignored, a negative one changes nothing against the truthful answer;
// - results larger than asked, areas left unfilled and texts without a terminator keep every
//   write inside the output, every argument and the kernel as they were, and text results
//   terminated.
// A failing kernel callback is held to the same rule as a failed answer.
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/scripted_host.h"
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

using host::Fault;

// Requests whose result says how many records were written (or whether the answer holds): a
// negative one is a failure. (A block list's first answer is read for n <= 1 whatever n is.)
bool ResultCounts(int16_t request) {
  const bool kLine = (request >= 0 && request <= 11) || request == 100;
  return kLine || request == 98 || request == 103 || (request >= 310 && request <= 312);
}

// The member count of a block is the result itself, and is written as it comes.
bool ResultIsTheAnswer(int16_t request) { return request == 167; }

// Requests whose result the caller ignores: the area alone is the answer.
bool ResultIgnored(int16_t request) {
  return request == 21 || request == 99 || request == 104 || request == 105 || request == 108 ||
         request == 109;
}

bool Reproducible(const host::Row& row) {
  static const char* const kVarying[] = {"DATE", "MACHINEDATE", "MACHINETIME", "MACHINEWEEK",
                                         "DATEDIFFDAY", "RAND"};
  return std::none_of(std::begin(kVarying), std::end(kVarying),
                      [&](const char* name) { return row.name == name; });
}

bool MayRenameInstrument(const host::Row& row) { return row.name == "HYSYL" || row.name == "HYSJL"; }

std::vector<Arg> ArgumentsFor(const host::Row& row) {
  std::mt19937_64 rng(row.index);
  std::uniform_real_distribution<double> price(9, 11);
  const std::string codes = row.ArgumentArrayShape() ? row.argCodes : row.signature.substr(1);
  std::vector<Arg> args;
  for (char code : codes) {
    if (code == '1') {
      args.push_back(Arg::Text("银行"));
    } else if (code == '0') {
      args.push_back(Num(NumberInName(row.name).value_or(static_cast<double>(1 + rng() % 8))));
    } else {
      std::vector<double> v(kBars);
      for (double& x : v) x = price(rng);
      args.push_back(S(std::move(v)));
    }
  }
  return args;
}

struct Outcome {
  host::CallResult result;
  std::vector<std::pair<int16_t, bool>> asked;  // request code, through the kernel callback
};

bool SameOutput(const host::CallResult& a, const host::CallResult& b) {
  const auto same = [](const std::vector<double>& x, const std::vector<double>& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), host::SameBits);
  };
  return same(a.out, b.out) && a.text == b.text &&
         std::equal(a.outs.begin(), a.outs.end(), b.outs.begin(), b.outs.end(), same);
}

class HostAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    Lib().SetHandler(nullptr);
    ScriptHost(Lib().Data());
    std::mt19937_64 rng(3);
    bars = WalkBars(rng, kBars, 10);
  }
  void TearDown() override {
    Lib().SetHandler(nullptr);
    Lib().Data().Clear();
    Lib().Log().clear();
  }

  // One call as the terminal makes it, the row's environment attached and reset.
  Outcome Run(const host::Row& row, bool whole) {
    host::Kernel k(bars);
    k.SetWholeSeries(whole).SetCurrentIndex(static_cast<int32_t>(kBars) - 1);
    Lib().Notify(k.get(), 0);
    Lib().Notify(k.get(), 2, 0);
    const size_t from = Lib().Log().size();
    Outcome o{host::Call(row, k, ArgumentsFor(row)), {}};
    Lib().Notify(k.get(), 1);
    for (size_t i = from; i < Lib().Log().size(); ++i) {
      o.asked.emplace_back(Lib().Log()[i].request, Lib().Log()[i].viaKernelCallback);
    }
    return o;
  }

  // The output of a host that has nothing for `request` (on the kernel callback only, or on
  // either): it returns 0 and leaves the area as it was.
  host::CallResult Missing(const host::Row& row, bool whole, int16_t request, bool kernelOnly) {
    Lib().SetHandler([&](host::Request& r) -> int32_t {
      if (r.request == request && (r.viaKernelCallback || !kernelOnly)) return 0;
      return Lib().Data().Answer(r);
    });
    host::CallResult result = Run(row, whole).result;
    Lib().SetHandler(nullptr);
    return result;
  }

  // Runs the row with the host misbehaving as `misbehave` sets it up.
  host::CallResult With(const host::Row& row, bool whole, const std::function<void()>& misbehave) {
    misbehave();
    host::CallResult result = Run(row, whole).result;
    ScriptHost(Lib().Data());  // clears every fault
    return result;
  }

  std::vector<BarRecord> bars;
};

std::string Where(const host::Row& row, bool whole, int16_t request, const char* what) {
  return row.name + " (row " + std::to_string(row.index) + ", " +
         (whole ? "whole series" : "single bar") + "), request " + std::to_string(request) + ": " +
         what;
}

// Every write inside its buffer, arguments and kernel as they were, any text result terminated.
void ExpectContained(const host::Row& row, const host::CallResult& r, const std::string& where) {
  EXPECT_TRUE(r.guardsIntact) << where << ": wrote outside its output";
  EXPECT_TRUE(r.argumentsUnchanged) << where << ": changed an argument or the bars";
  EXPECT_TRUE(r.kernelIntact || MayRenameInstrument(row)) << where << ": wrote into the kernel";
  const bool textWritten = r.text.size() != host::kTextSize ||
                           r.text.find_first_not_of('\x7f') != std::string::npos;
  EXPECT_TRUE(r.textTerminated || !textWritten) << where << ": text result without a terminator";
}

TEST_F(HostAnswers, EveryRequestOfEveryRowSurvivesAMisbehavingHost) {
  size_t requestsTried = 0, answersThatMattered = 0;
  std::set<std::string> codesSeen;
  for (const host::Row& row : Lib().Rows()) {
    for (bool whole : {true, false}) {
      const Outcome truthful = Run(row, whole);
      std::set<std::pair<int16_t, bool>> asked(truthful.asked.begin(), truthful.asked.end());
      for (const auto& [request, viaKernel] : asked) {
        ++requestsTried;
        codesSeen.insert(std::to_string(request) + (viaKernel ? " (kernel callback)" : ""));
        const bool reproducible = Reproducible(row);
        if (viaKernel) {
          const auto missing = Missing(row, whole, request, true);
          const auto failed = With(row, whole, [] { Lib().Data().SetKernelCallbackFault(Fault::Fail); });
          const std::string where = Where(row, whole, request, "kernel callback fails");
          ExpectContained(row, failed, where);
          if (reproducible) {
            EXPECT_TRUE(SameOutput(failed, missing)) << where;
          }
          continue;
        }
        const auto missing = Missing(row, whole, request, false);
        answersThatMattered += !SameOutput(missing, truthful.result);
        const auto failed = With(row, whole, [&] { Lib().Data().SetFault(request, Fault::Fail); });
        ExpectContained(row, failed, Where(row, whole, request, "fails"));
        if (reproducible && !ResultIsTheAnswer(request)) {
          EXPECT_TRUE(SameOutput(failed, missing))
              << Where(row, whole, request, "a failed answer differs from no answer");
        }
        const auto negative =
            With(row, whole, [&] { Lib().Data().SetFault(request, Fault::NegativeCount); });
        ExpectContained(row, negative, Where(row, whole, request, "negative result"));
        if (reproducible && ResultCounts(request)) {
          EXPECT_TRUE(SameOutput(negative, missing))
              << Where(row, whole, request, "a negative result differs from no answer");
        }
        if (reproducible && ResultIgnored(request)) {
          EXPECT_TRUE(SameOutput(negative, truthful.result))
              << Where(row, whole, request, "an ignored negative result changed the output");
        }
        for (Fault fault : {Fault::CountTooLarge, Fault::Unfilled, Fault::Unterminated}) {
          const auto r = With(row, whole, [&] { Lib().Data().SetFault(request, fault); });
          ExpectContained(row, r, Where(row, whole, request, "count too large, unfilled or unterminated"));
        }
      }
    }
  }
  // Not vacuous: rows asked the host, and their outputs depended on the answers.
  EXPECT_GT(requestsTried, 0u);
  EXPECT_GT(answersThatMattered, 0u);
  std::string codes;
  for (const std::string& c : codesSeen) codes += c + "; ";
  RecordProperty("requests", codes);
}

}  // namespace
}  // namespace qorvex::test
