/*
 * Runs one library routine and reports what it touched. Call lays each argument out in a guarded
 * buffer, snapshots the kernel and its bars, and hands raw pointers to Invoke, which picks the
 * function type and makes the jump. Afterwards Call compares buffers, guard zones, bars and kernel
 * with their state before the call, so the snapshots have to be taken first.
 */
#include "host/call.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "frame/numeric.h"

namespace qorvex::host {

std::vector<double> Constant(double value, size_t n) { return std::vector<double>(n, value); }

namespace {

// One void* parameter per argument index.
template <size_t>
using Pointer = void*;

// The index pack expands twice, once into parameter types and once into a[I]. For two indices the
// routine is called as int(CalcKernel*, void*, void*, void*) with a[0] and a[1]. Nothing here
// checks bounds, so a must hold an element for each index.
template <size_t... I>
int CallTyped(AnyRoutine routine, CalcKernel* kernel, void* out, const std::vector<void*>& a,
              std::index_sequence<I...>) {
  using Typed = int (*)(CalcKernel*, void*, Pointer<I>...);
  return reinterpret_cast<Typed>(routine)(kernel, out, a[I]...);
}

}  // namespace

int Invoke(const Row& row, CalcKernel* kernel, void* out, const std::vector<void*>& a) {
  // Declared deferred at function scope, so a lock taken on the next line lasts through the
  // routine and is released on return or throw.
  std::shared_lock environment(EnvironmentLock(), std::defer_lock);
  if (row.usesEnvironment) environment.lock();
  if (row.ArgumentArrayShape()) {
    auto routine = reinterpret_cast<int (*)(CalcKernel*, void*, void*)>(row.routine);
    return routine(kernel, out, a.empty() ? nullptr : a[0]);
  }
  // Exactly the row's own arguments, through a pointer typed with their count: a routine that
  // read one more would read whatever the caller left in that place.
  if (a.size() != row.ArgumentCount()) {
    throw std::logic_error("row " + row.name + " " + row.signature + " takes " +
                           std::to_string(row.ArgumentCount()) + " arguments, given " +
                           std::to_string(a.size()));
  }
  // The argument count must be a compile-time constant to form the function type, so each run-time
  // size needs its own case.
  switch (a.size()) {
    case 0: return CallTyped(row.routine, kernel, out, a, std::make_index_sequence<0>{});
    case 1: return CallTyped(row.routine, kernel, out, a, std::make_index_sequence<1>{});
    case 2: return CallTyped(row.routine, kernel, out, a, std::make_index_sequence<2>{});
    case 3: return CallTyped(row.routine, kernel, out, a, std::make_index_sequence<3>{});
    case 4: return CallTyped(row.routine, kernel, out, a, std::make_index_sequence<4>{});
    case 5: return CallTyped(row.routine, kernel, out, a, std::make_index_sequence<5>{});
    case 6: return CallTyped(row.routine, kernel, out, a, std::make_index_sequence<6>{});
  }
  throw std::logic_error("no positional row takes more than six arguments");
}

namespace {

// One argument's storage: doubles for series and numbers, bytes for text.
struct ArgBuffer {
  std::unique_ptr<Guarded<double>> series;
  std::unique_ptr<Guarded<char>> text;
  std::vector<double> seriesBefore;
  std::vector<char> textBefore;

  void* Pointer() {
    if (series) return series->data();
    if (text) return text->data();
    return nullptr;
  }
  // Compares bit patterns, so swapping 0 for -0 or one NaN for another counts as a change, as does
  // a write into the argument's guard zones. An omitted argument has no storage and passes.
  bool Unchanged() const {
    if (series) {
      const auto now = series->values();
      for (size_t i = 0; i < now.size(); ++i) {
        if (!SameBits(now[i], seriesBefore[i])) return false;
      }
      return series->GuardsIntact();
    }
    if (text) return text->values() == textBefore && text->GuardsIntact();
    return true;
  }
};

ArgBuffer MakeArg(char code, const Arg& arg, size_t n) {
  ArgBuffer b;
  if (arg.kind == Arg::Kind::Omitted) return b;
  if (code == '1' || arg.kind == Arg::Kind::Text) {
    b.text = std::make_unique<Guarded<char>>(kTextSize, '\0');
    std::strncpy(b.text->data(), arg.text.c_str(), kTextSize);  // a 256-byte text has no NUL
    b.textBefore = b.text->values();
    return b;
  }
  // A number becomes n equal elements. A series of 2 values with n = 4 gets two InvalidValue
  // elements at its end, and a longer one is cut to n.
  std::vector<double> values = arg.kind == Arg::Kind::Number ? Constant(arg.number, n) : arg.values;
  values.resize(n, InvalidValue);
  b.series = std::make_unique<Guarded<double>>(values, n);
  b.seriesBefore = b.series->values();
  return b;
}

}  // namespace

CallResult Call(const Row& row, Kernel& kernel, const std::vector<Arg>& args, double fill) {
  // A negative bar count becomes 0 here; cast directly, it would turn into a huge size.
  const size_t n = kernel.BarCount() > 0 ? static_cast<size_t>(kernel.BarCount()) : 0;
  // The first signature character describes the output and the rest the arguments: "122" gives
  // codes "22". The empty test keeps substr from throwing on an empty signature.
  std::string codes =
      row.ArgumentArrayShape() ? row.argCodes : row.signature.substr(row.signature.empty() ? 0 : 1);
  // Rows with a variable number of arguments may copy up to maxArgs items: the arrays are that
  // long, and arguments beyond the listed codes arrive as series.
  if (row.ArgumentArrayShape() && row.maxArgs > codes.size()) codes.resize(row.maxArgs, '2');
  const auto kernelBefore = kernel.Snapshot();
  const std::vector<BarRecord> barsBefore = kernel.Bars();

  std::vector<ArgBuffer> buffers;
  // The codes, not args, set the number of buffers: a missing argument becomes a null pointer and
  // a surplus one is ignored.
  for (size_t i = 0; i < codes.size(); ++i) {
    buffers.push_back(MakeArg(codes[i], i < args.size() ? args[i] : Arg::None(), n));
  }
  std::vector<void*> pointers;
  for (auto& b : buffers) pointers.push_back(b.Pointer());

  CallResult result;
  if (row.ArgumentArrayShape()) {
    // Every destination can hold a series, a number or a 256-byte text.
    const size_t width = std::max(n, kTextSize / sizeof(double));
    // The width is at least 256 / 8 = 32 doubles, so 10 bars still give room for a full text.
    std::vector<std::unique_ptr<Guarded<double>>> dest;
    std::vector<void*> outs;
    for (size_t i = 0; i < codes.size(); ++i) {
      dest.push_back(std::make_unique<Guarded<double>>(width, fill));
      outs.push_back(i < args.size() && args[i].kind != Arg::Kind::Omitted ? dest.back()->data()
                                                                           : nullptr);
    }
    outs.push_back(nullptr);  // the destination list ends with a null entry
    const std::vector<void*> ins = pointers;
    Invoke(row, kernel.get(), outs.data(),
           {ins.empty() ? nullptr : const_cast<void**>(ins.data())});
    for (auto& d : dest) {
      result.guardsIntact = result.guardsIntact && d->GuardsIntact();
      auto values = d->values();
      // The width is never below n, so this only drops the elements beyond the bars.
      values.resize(n);
      result.outs.push_back(std::move(values));
    }
  } else if (!row.signature.empty() && row.signature[0] == '1') {
    // The fill is not NUL, so a routine that writes nothing leaves a length of 256 and
    // textTerminated false.
    Guarded<char> out(kTextSize, '\x7f');
    Invoke(row, kernel.get(), out.data(), pointers);
    result.guardsIntact = out.GuardsIntact();
    const size_t length = strnlen(out.data(), kTextSize);
    result.textTerminated = length < kTextSize;
    result.text.assign(out.data(), length);
  } else {
    Guarded<double> out(n, fill);
    Invoke(row, kernel.get(), out.data(), pointers);
    result.guardsIntact = out.GuardsIntact();
    result.out = out.values();
  }

  for (const auto& b : buffers) {
    result.argumentsUnchanged = result.argumentsUnchanged && b.Unchanged();
  }
  // Sizes are compared first, so memcmp never reads past the shorter array.
  result.argumentsUnchanged =
      result.argumentsUnchanged && kernel.Bars().size() == barsBefore.size() &&
      (barsBefore.empty() || std::memcmp(kernel.Bars().data(), barsBefore.data(),
                                         barsBefore.size() * sizeof(BarRecord)) == 0);
  result.kernelIntact = kernel.HostBytesIntact() && kernel.Snapshot() == kernelBefore;
  return result;
}

}  // namespace qorvex::host
