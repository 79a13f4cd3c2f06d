// Tests that run once per time zone: one without daylight saving and one with it, set inside the
// test process so that no result depends on the zone the machine happens to use.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace qorvex::test {

// Each case runs in a zone without daylight saving and in one with it, set inside the process;
// the offset check fails when the zone's data is missing and the runtime falls back to UTC.
struct Zone {
  const char* name;
  long januaryOffset;  // seconds east of UTC on 1 January 2024
};
inline void PrintTo(const Zone& z, std::ostream* os) { *os << z.name; }
inline const Zone kZones[] = {{"Asia/Shanghai", 8 * 3600}, {"Europe/Berlin", 3600}};

class InZone : public ::testing::TestWithParam<Zone> {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved = tz;
    setenv("TZ", GetParam().name, 1);
    tzset();
    const time_t january = 1704067200;  // 2024-01-01 00:00:00 UTC
    tm t{};
    localtime_r(&january, &t);
    ASSERT_EQ(t.tm_gmtoff, GetParam().januaryOffset) << GetParam().name << " is not installed";
  }
  void TearDown() override {
    if (saved) setenv("TZ", saved->c_str(), 1); else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved;
};

inline std::string ZoneName(const ::testing::TestParamInfo<Zone>& info) {
  std::string s = info.param.name;
  for (char& c : s) if (c == '/') c = '_';
  return s;
}

}  // namespace qorvex::test
