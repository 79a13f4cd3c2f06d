// The per-kernel environment registry: creation, resets, release and the null-kernel forms.
// The registry logic is compiled in directly so its buffers can be inspected; the exported entry
// point is exercised through the loaded library at the end.
#include "frame/environment.cpp"

#include "tests/cost_fixtures.h"
#include "tests/support/harness.h"

namespace qorvex::test {
namespace {

std::array<uint8_t, 16> Id(uint8_t last, uint8_t first = 0x10) {
  std::array<uint8_t, 16> id{};
  id[0] = first;
  id[15] = last;
  return id;
}

class Environments : public ::testing::Test {
 protected:
  void TearDown() override { NotifyKernel(nullptr, kEventRelease, 0, 0); }

  host::Kernel& KernelWithBars(host::Kernel& k, int bars, uint8_t idByte) {
    MakeKernel(k, static_cast<size_t>(bars), Mode::Whole);
    k.SetId(Id(idByte));
    return k;
  }
};

TEST_F(Environments, AttachTwiceCreatesOneAndReattaches) {
  host::Kernel k;
  KernelWithBars(k, 3, 1);
  NotifyKernel(k.get(), kEventAttach, 0, 0);
  CBasicEnvInfo* first = FindEnvironment(k.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->bufferA, nullptr);
  EXPECT_EQ(first->lastBarCount, 0);
  NotifyKernel(k.get(), kEventAttach, 0, 0);
  EXPECT_EQ(FindEnvironment(k.get()), first);
  EXPECT_EQ(qorvex::Environments().size(), 1u);
}

TEST_F(Environments, ResetTypesReallocateAsTheBarCountSays) {
  host::Kernel k;
  KernelWithBars(k, 1000, 2);
  NotifyKernel(k.get(), kEventAttach, 0, 0);
  CBasicEnvInfo* env = FindEnvironment(k.get());
  ASSERT_NE(env, nullptr);

  NotifyKernel(k.get(), kEventReset, 0, 0);
  EXPECT_EQ(env->BufferLength(), 1300);
  EXPECT_EQ(env->lastBarCount, 1000);
  for (int i = 0; i < env->BufferLength(); ++i) ASSERT_EQ(env->bufferA[i] + env->bufferB[i], 0);

  // Type 3 with an unchanged bar count keeps buffers and cost state.
  double* bufferA = env->bufferA;
  env->costState[0] = 5;
  NotifyKernel(k.get(), kEventReset, 3, 0);
  EXPECT_EQ(env->bufferA, bufferA);
  EXPECT_EQ(env->costState[0], 5);

  // A changed count reallocates and zeroes the state but keeps lastBarCount, so it resets again.
  k.SetBarCount(1001);
  NotifyKernel(k.get(), kEventReset, 3, 0);
  EXPECT_EQ(env->BufferLength(), 1301);
  EXPECT_EQ(env->costState[0], 0);
  EXPECT_EQ(env->lastBarCount, 1000);
  env->costState[0] = 6;
  NotifyKernel(k.get(), kEventReset, 3, 0);
  EXPECT_EQ(env->costState[0], 0);

  for (int64_t type : {1, 2}) {
    k.SetBarCount(static_cast<int32_t>(10 * type));
    NotifyKernel(k.get(), kEventReset, type, 0);
    EXPECT_EQ(env->lastBarCount, 10 * type);
    EXPECT_EQ(env->BufferLength(), 10 * type + 300);
  }
  env->costState[1] = 7;
  NotifyKernel(k.get(), kEventReset, 4, 0);  // unknown type
  NotifyKernel(k.get(), 7, 0, 0);            // unknown event
  EXPECT_EQ(env->costState[1], 7);
}

TEST_F(Environments, ANegativeBarCountAllocatesOnlyTheMargin) {
  host::Kernel k;
  KernelWithBars(k, 5, 3);
  k.SetBarCount(-50);
  NotifyKernel(k.get(), kEventAttach, 0, 0);
  NotifyKernel(k.get(), kEventReset, 0, 0);
  ASSERT_NE(FindEnvironment(k.get()), nullptr);
  EXPECT_EQ(FindEnvironment(k.get())->BufferLength(), 300);
}

TEST_F(Environments, ReleaseForgetsAndUnknownKernelsCreateNothing) {
  host::Kernel k;
  KernelWithBars(k, 4, 4);
  NotifyKernel(k.get(), kEventReset, 0, 0);
  NotifyKernel(k.get(), kEventRelease, 0, 0);
  EXPECT_EQ(FindEnvironment(k.get()), nullptr);
  EXPECT_TRUE(qorvex::Environments().empty());

  NotifyKernel(k.get(), kEventAttach, 0, 0);
  NotifyKernel(k.get(), kEventRelease, 0, 0);
  EXPECT_EQ(FindEnvironment(k.get()), nullptr);
}

TEST_F(Environments, NullKernelReachesEveryEnvironmentInByteOrder) {
  host::Kernel a, b, c;
  KernelWithBars(a, 2, 0x02);
  KernelWithBars(b, 3, 0x01);  // differs from a only in the last byte
  KernelWithBars(c, 4, 0x00);
  c.SetId(Id(0x00, 0x20));
  for (auto* k : {&a, &b, &c}) NotifyKernel(k->get(), kEventAttach, 0, 0);
  ASSERT_EQ(qorvex::Environments().size(), 3u);
  std::vector<uint8_t> order;
  for (const auto& [id, env] : qorvex::Environments()) order.push_back(id[15] | id[0]);
  EXPECT_EQ(order, (std::vector<uint8_t>{0x11, 0x12, 0x20}));

  NotifyKernel(nullptr, kEventReset, 0, 0);
  for (auto* k : {&a, &b, &c}) {
    EXPECT_EQ(FindEnvironment(k->get())->BufferLength(), k->BarCount() + 300);
  }
  FindEnvironment(a.get())->costState[2] = 9;
  NotifyKernel(nullptr, 5, 0, 0);  // reaches OnKernelEvent, which ignores it
  EXPECT_EQ(FindEnvironment(a.get())->costState[2], 9);

  // Detached environments ignore resets until a kernel is attached again.
  NotifyKernel(nullptr, kEventAttach, 0, 0);
  EXPECT_EQ(FindEnvironment(a.get())->kernel, nullptr);
  NotifyKernel(nullptr, kEventReset, 0, 0);
  EXPECT_EQ(FindEnvironment(a.get())->costState[2], 9);

  NotifyKernel(nullptr, kEventRelease, 0, 0);
  EXPECT_TRUE(qorvex::Environments().empty());
  NotifyKernel(nullptr, kEventRelease, 0, 0);  // an empty registry is left alone
}

TEST(EnvironmentEntryPoint, EventsThroughTheLibraryReturnZero) {
  host::Kernel k;
  MakeKernel(k, 10, Mode::Whole);
  k.SetId(Id(0x77));
  auto& lib = Lib();
  for (int32_t event : {0, 2, 0, 9, 2, 1, 1, 2}) {
    EXPECT_EQ(lib.Notify(k.get(), event, event == 2 ? 3 : 0, 0), 0);
  }
  EXPECT_EQ(lib.Notify(nullptr, 0), 0);
  EXPECT_EQ(lib.Notify(nullptr, 1), 0);
  EXPECT_TRUE(k.HostBytesIntact());
}

// Through the library: WINNER works on the environment FindEnvironment gives it and writes
// nothing without one, so what it writes shows what the events did.
class EnvironmentsThroughTheLibrary : public ::testing::Test {
 protected:
  EnvironmentsThroughTheLibrary() : k(Bars({{10, 14, 12, 100}, {11, 11, 11, 50}})) {}
  void TearDown() override { Lib().Notify(k.get(), kEventRelease); }
  std::vector<double> Winner() {
    return CallChecked(Lib().Find("WINNER"), k, {S({12, 12})}).outs[0];
  }
  host::Kernel k;
  const std::vector<double> written = {0.75, 125.0 / 150};
};

TEST_F(EnvironmentsThroughTheLibrary, OnlyAttachCreatesAndTheNullKernelReleasesAll) {
  Identify(k, 0x51);
  ShareHost shares(Shares(2, 1000));
  Lib().Notify(k.get(), kEventReset, 0, 0);  // never attached: creates nothing
  EXPECT_TRUE(SeriesMatch(Winner(), {U, U}));
  Lib().Notify(k.get(), kEventAttach);
  Lib().Notify(k.get(), kEventReset, 0, 0);
  EXPECT_TRUE(SeriesMatch(Winner(), written));
  Lib().Notify(nullptr, kEventRelease);
  EXPECT_TRUE(SeriesMatch(Winner(), {U, U}));
}

// Share counts of the last good request stay in the buffers until a reset clears them; the
// reset type is the event's first value and the second is ignored.
TEST_F(EnvironmentsThroughTheLibrary, TheResetTypeDecidesWhetherBuffersAreCleared) {
  Identify(k, 0x52);
  Lib().Notify(k.get(), kEventAttach);
  Lib().Notify(k.get(), kEventReset, 0, 0);
  {
    ShareHost good(Shares(2, 1000));
    EXPECT_TRUE(SeriesMatch(Winner(), written));
  }
  ShareHost failing(Shares(2, 1000), 0);
  Lib().Notify(k.get(), kEventReset, 3, 0);  // same bar count: kept
  EXPECT_TRUE(SeriesMatch(Winner(), written));
  Lib().Notify(nullptr, 5, 0, 0);  // an unknown event reaches the environment and is ignored
  EXPECT_TRUE(SeriesMatch(Winner(), written));
  Lib().Notify(k.get(), kEventReset, 0, 3);  // type 0: cleared
  EXPECT_TRUE(SeriesMatch(Winner(), {U, U}));
}

}  // namespace
}  // namespace qorvex::test
