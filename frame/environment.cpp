/*
 * Keeps one environment object per kernel id and passes kernel events on to it. NotifyKernel is
 * the entry: an attach creates the object if the id is new, a reset can rebuild its two work
 * buffers for the current bar count, and a release destroys it and drops its entry. A null kernel
 * addresses every object already registered. The registry holds raw pointers, so one obtained from
 * FindEnvironment dies with the release.
 */
#include "frame/environment.h"

#include <uuid/uuid.h>

#include <cstring>
#include <new>

namespace qorvex {

KernelId KernelIdOf(const CalcKernel* kernel) {
  uuid_t source;
  std::memcpy(source, kernel->kernelId, sizeof source);  // the field is unaligned inside the record
  KernelId id;
  uuid_copy(id.data(), source);
  return id;
}

bool KernelIdLess::operator()(const KernelId& a, const KernelId& b) const {
  return uuid_compare(a.data(), b.data()) < 0;
}

CBasicEnvInfo::CBasicEnvInfo(CalcKernel* k) : kernel(k) {}

bool CBasicEnvInfo::AttachKernel(CalcKernel* k) {
  kernel = k;
  return true;
}

int CBasicEnvInfo::OnKernelEvent(int32_t event, int64_t type, int64_t /*extra*/) {
  if (event != kEventReset || kernel == nullptr) return 0;
  if (type >= 0 && type <= 2) {
    lastBarCount = kernel->barCount;
    ResetBuffers();
  } else if (type == 3 && kernel->barCount != lastBarCount) {
    ResetBuffers();
  }
  return 0;
}

void CBasicEnvInfo::FreeBuffers() {
  delete[] bufferA;
  delete[] bufferB;
  bufferA = bufferB = nullptr;
  bufferLength = 0;
}

void CBasicEnvInfo::ResetBuffers() {
  FreeBuffers();
  std::memset(costState, 0, sizeof costState);
  const int64_t bars = kernel != nullptr && kernel->barCount > 0 ? kernel->barCount : 0;
  const int64_t length = bars + kExtraBars;
  // Zeroed, so no buffer element is ever read before it was written. A failed allocation leaves
  // both buffers null (their users then write nothing): no exception may leave the library.
  bufferA = new (std::nothrow) double[length]();
  bufferB = new (std::nothrow) double[length]();
  if (bufferA == nullptr || bufferB == nullptr) {
    FreeBuffers();
    return;
  }
  // Set last, so a nonzero length implies that both buffers exist.
  bufferLength = length;
}

// Deletes the object itself, so it must come from new and the caller must not touch it afterwards.
void CBasicEnvInfo::Release() {
  FreeBuffers();
  delete this;
}

EnvironmentRegistry& Environments() {
  // Never destroyed at unload beyond its nodes: environments still registered stay unreleased.
  static EnvironmentRegistry registry;
  return registry;
}

CBasicEnvInfo* FindEnvironment(const CalcKernel* kernel) {
  auto& registry = Environments();
  auto it = registry.find(KernelIdOf(kernel));
  return it == registry.end() ? nullptr : it->second;
}

namespace {

void NotifyAll(int32_t event, int64_t a, int64_t b) {
  auto& registry = Environments();
  if (registry.empty()) return;
  for (auto& [id, env] : registry) {
    if (env == nullptr) continue;
    if (event == kEventAttach) {
      // Attaching null detaches the object: OnKernelEvent then returns early until a kernel is
      // attached again.
      env->AttachKernel(nullptr);
    } else if (event == kEventRelease) {
      env->Release();
      // Entries are only nulled here and cleared after the loop, since erasing inside a range-for
      // would invalidate its iterator.
      env = nullptr;
    } else {
      env->OnKernelEvent(event, a, b);
    }
  }
  if (event == kEventRelease) registry.clear();
}

}  // namespace

void NotifyKernel(CalcKernel* kernel, int32_t event, int64_t a, int64_t b) {
  if (kernel == nullptr) {
    NotifyAll(event, a, b);
    return;
  }
  auto& registry = Environments();
  const KernelId id = KernelIdOf(kernel);
  if (event == kEventAttach && registry.find(id) == registry.end()) {
    registry.emplace(id, new CBasicEnvInfo(kernel));
  }
  auto it = registry.find(id);
  // Only an attach creates an entry, so other events for an unknown id are dropped here.
  if (it == registry.end() || it->second == nullptr) return;
  if (event == kEventAttach) {
    it->second->AttachKernel(kernel);
  } else if (event == kEventRelease) {
    it->second->Release();
    registry.erase(it);
  } else {
    it->second->OnKernelEvent(event, a, b);
  }
}

}  // namespace qorvex
