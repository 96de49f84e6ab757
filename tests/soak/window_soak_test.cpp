// The window driven through hundreds of Write All / Read All cycles against
// the emulated module, with random valid parameters entered as a user
// enters them: every request ends "Successful" with exactly one notification,
// the module holds what was written, and memory does not grow once the
// first cycles have warmed up the caches.

#include <cstdio>
#include <random>
#include <string>

#include "tests/soak/process_figures.h"
#include "tests/soak/soak_fixture.h"
#include "tests/soak/test_records.h"
#include "tests/soak/user_input.h"

namespace soak_test {
namespace {

using namespace test_support;

constexpr int kCycles = 500;
constexpr int kWarmUpCycles = 50;
constexpr std::mt19937::result_type kSeed = 20240607;

// Resident memory allowed to grow from the end of the warm-up to the end of
// the run, over the remaining 450 cycles (900 requests). Pages come and go
// with the allocator and Qt's caches: runs here grow by 24 to 48 KiB. A leak
// of 300 bytes per request (an undeleted event with its message, a lost
// answer buffer, a copy of the record) exceeds the allowance.
constexpr long kResidentGrowthKiB = 256;

TEST_F(SoakTest, FiveHundredWriteAndReadCyclesAllSucceedAndMemoryStaysFlat) {
  ASSERT_TRUE(StartModule(m_module));
  TMainForm& form = ShowCountingWindow();
  ASSERT_TRUE(OpenPort(m_module.Name()));
  std::mt19937 random(kSeed);

  long residentAfterWarmUp = -1;
  long residentAtEnd = -1;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    const ModuleSettings written = RandomRecord(random);
    EnterRecord(form, written);
    ASSERT_TRUE(SameParameters(Access::FillSettings(form), written)) << "cycle " << cycle << ", as typed";
    ASSERT_TRUE(Request(form.btn_WriteAll, kSuccessful)) << "cycle " << cycle << ", Write All";
    // The answer to the write carries what the module now holds.
    ASSERT_TRUE(SameParameters(Access::FillSettings(form), ReadBack(written)))
        << "cycle " << cycle << ", after Write All";

    // The user changes every control before reading the module back, so
    // what Read All shows comes from the module alone.
    ModuleSettings other = RandomRecord(random);
    while (SameParameters(ReadBack(other), ReadBack(written))) other = RandomRecord(random);
    EnterRecord(form, other);
    ASSERT_TRUE(Request(form.btn_ReadAll, kSuccessful)) << "cycle " << cycle << ", Read All";
    ASSERT_TRUE(SameParameters(Access::FillSettings(form), ReadBack(written)))
        << "cycle " << cycle << ", after Read All";

    // Both taken in the same state: port open, the cycle's answers handled.
    if (cycle == kWarmUpCycles) residentAfterWarmUp = ResidentKiB();
    if (cycle == kCycles) residentAtEnd = ResidentKiB();
  }
  ASSERT_TRUE(ClosePortAndCheckCounts());
  EXPECT_EQ(m_expected.good, 2 * kCycles);
  EXPECT_EQ(m_expected.bad, 0);

  std::printf("resident memory after %d cycles: %ld KiB, after %d: %ld KiB\n", kWarmUpCycles,
              residentAfterWarmUp, kCycles, residentAtEnd);
  RecordProperty("ResidentAfterWarmUpKiB", std::to_string(residentAfterWarmUp));
  RecordProperty("ResidentAtEndKiB", std::to_string(residentAtEnd));
  // Under AddressSanitizer resident memory tells nothing about leaks; its
  // leak check at exit does that job there.
  if (!kAddressSanitizer) {
    ASSERT_GT(residentAfterWarmUp, 0);
    EXPECT_LE(residentAtEnd - residentAfterWarmUp, kResidentGrowthKiB);
  }
}

}  // namespace
}  // namespace soak_test
