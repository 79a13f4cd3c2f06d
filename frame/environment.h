// Per-kernel environments: work buffers that outlive one call, found by the kernel's identity.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "frame/kernel.h"

namespace qorvex {

using KernelId = std::array<uint8_t, 16>;

KernelId KernelIdOf(const CalcKernel* kernel);

// Events of NotifyDelICalcKernel.
enum KernelEvent : int32_t {
  kEventAttach = QORVEX_EVENT_ATTACH,
  kEventRelease = QORVEX_EVENT_RELEASE,
  kEventReset = QORVEX_EVENT_RESET,
};

class ICalcClassInterface {
 public:
  virtual ~ICalcClassInterface() = default;
  virtual bool AttachKernel(CalcKernel* kernel) = 0;
  virtual int OnKernelEvent(int32_t event, int64_t type, int64_t extra) = 0;
  virtual void Release() = 0;
};

class CBasicEnvInfo : public ICalcClassInterface {
 public:
  static constexpr int kExtraBars = 300;
  static constexpr int kCostStateDoubles = 10;

  explicit CBasicEnvInfo(CalcKernel* kernel);

  bool AttachKernel(CalcKernel* kernel) override;
  int OnKernelEvent(int32_t event, int64_t type, int64_t extra) override;
  void Release() override;

  // Frees both buffers, zeroes the cost state and allocates barCount + 300 zeroed doubles each
  // (both stay null when that much memory cannot be had).
  void ResetBuffers();

  // Elements in each buffer (0 while they are not allocated).
  int64_t BufferLength() const { return bufferLength; }

  CalcKernel* kernel;
  double* bufferA = nullptr;
  double* bufferB = nullptr;
  double costState[kCostStateDoubles] = {};
  int32_t lastBarCount = 0;

 private:
  ~CBasicEnvInfo() override = default;  // Release() destroys it
  void FreeBuffers();
  int64_t bufferLength = 0;
};

struct KernelIdLess {
  bool operator()(const KernelId& a, const KernelId& b) const;
};

using EnvironmentRegistry = std::map<KernelId, CBasicEnvInfo*, KernelIdLess>;

// The process's one registry.
EnvironmentRegistry& Environments();

// The kernel's registered environment, or null. Never creates one.
CBasicEnvInfo* FindEnvironment(const CalcKernel* kernel);

// Applies one NotifyDelICalcKernel event.
void NotifyKernel(CalcKernel* kernel, int32_t event, int64_t a, int64_t b);

}  // namespace qorvex
