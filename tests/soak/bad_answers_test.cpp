// Faulty answers between good ones, end to end: only an answer that arrives
// whole with a matching checksum loads the controls; each bad checksum shows
// "Error:CheckSum!"; an answer that never becomes a frame ends in
// "Error:TimeOut!"; and each answer brings exactly one notification, or none
// when it is lost.
//
// What the emulated module's faults do to the window's response assembler:
// - bad checksum: the frame arrives whole, its checksum does not match
//   (the emulator never picks a wrong checksum of 0x0A or 0xAF, which would
//   change where the frame ends): one notification, wParam 1.
// - split: the answer comes in two writes with a pause between; the
//   assembler collects bytes, not writes: one notification, wParam 0.
// - plain noise: 1 to 16 random bytes before the answer, never 0xAF. Outside
//   a frame every byte but 0xAF is discarded (an LF among them too), so the
//   answer's AF AF starts its frame as usual: "Successful".
// - noise with a false frame start: random bytes without 0xAF, then AF AF,
//   then 1 to 16 bytes that are neither 0xAF nor LF. That false frame can
//   never end (no LF), at most runs into the overrun limit and is dropped;
//   either way the answer's own AF AF starts a new frame, so the answer
//   arrives intact: "Successful". None of the emulator's noise loses an
//   answer; answers that are lost come from a silent module, or from
//   parameters whose frame the line cannot carry (second test).

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frames/codes.h"
#include "frames/frames.h"
#include "frames/frequency.h"
#include "tests/soak/soak_fixture.h"
#include "tests/soak/test_records.h"
#include "tests/soak/user_input.h"
#include "tests/support/bytes.h"
#include "tests/support/records.h"

namespace soak_test {
namespace {

using namespace test_support;

constexpr std::mt19937::result_type kFaultSeed = 777;

struct FaultyModule {
  const char* name;
  std::vector<std::string> switches;
  QString verdict;  // what every answer of this module ends in
};

// One visit of the window to a module: the port opened, then requests in
// order ('R' Read All, 'W' Write All).
struct Visit {
  std::size_t module;
  const char* requests;
};

TEST_F(SoakTest, OnlyGoodAnswersLoadTheControlsAndEachFaultyOneEndsInItsOwnStatus) {
  enum : std::size_t { kGood, kBadChecksum, kSplit, kPlainNoise, kFalseStart, kSilent, kEverything };
  const std::vector<FaultyModule> modules = {
      {"good", {}, kSuccessful},
      {"bad checksum", {"--bad-checksum"}, kCheckSum},
      {"split answers", {"--split=50"}, kSuccessful},
      {"plain noise", {"--noise=plain", "--seed", "7"}, kSuccessful},
      {"false frame starts", {"--noise=false-start", "--seed", "11"}, kSuccessful},
      {"silent", {"--silent"}, kTimeOut},
      {"split, false frame starts and bad checksum",
       {"--split=20", "--noise=false-start", "--seed", "13", "--bad-checksum"},
       kCheckSum},
  };
  // Faulty modules between visits to the good one; the noisy ones for long
  // enough to see noise runs of many lengths.
  const std::vector<Visit> visits = {
      {kGood, "RWR"},      {kBadChecksum, "RWR"},         {kGood, "R"},  {kSplit, "WRWR"},
      {kBadChecksum, "R"}, {kPlainNoise, "WRWRWRWRWRWR"}, {kGood, "R"},  {kFalseStart, "WRWRWRWRWRWR"},
      {kSilent, "RW"},     {kEverything, "RWRR"},         {kGood, "WR"},
  };

  std::mt19937 random(kFaultSeed);
  std::vector<test_support::EmulatorProcess> processes(modules.size());
  std::vector<ModuleSettings> holds;  // what each module holds
  std::vector<std::string> traces;
  for (std::size_t m = 0; m < modules.size(); ++m) {
    holds.push_back(RandomRecord(random));
    std::vector<std::string> args = ParameterArgs(holds[m]);
    args.insert(args.end(), modules[m].switches.begin(), modules[m].switches.end());
    ASSERT_TRUE(StartModule(processes[m], args)) << modules[m].name;
    traces.push_back(TraceFile());
  }
  TMainForm& form = ShowCountingWindow();

  for (const Visit& visit : visits) {
    const FaultyModule& module = modules[visit.module];
    SCOPED_TRACE(module.name);
    if (Panel(0) == kOpened) Click(form.suiButton_OpenPort);
    ASSERT_TRUE(OpenPort(processes[visit.module].Name()));
    for (const char* request = visit.requests; *request != '\0'; ++request) {
      SCOPED_TRACE(std::string(1, *request) + " at " + std::to_string(request - visit.requests));
      QWidget* button = nullptr;
      ModuleSettings shown{};  // what the controls must show afterwards
      if (*request == 'W') {
        const ModuleSettings typed = RandomRecord(random);
        EnterRecord(form, typed);
        holds[visit.module] = typed;  // a module takes a write whatever it answers
        shown = module.verdict == kSuccessful ? ReadBack(typed) : typed;
        button = form.btn_WriteAll;
      } else {
        // Other values in the controls first, so a load shows.
        ModuleSettings typed = RandomRecord(random);
        while (SameParameters(ReadBack(typed), ReadBack(holds[visit.module])))
          typed = RandomRecord(random);
        EnterRecord(form, typed);
        shown = module.verdict == kSuccessful ? ReadBack(holds[visit.module]) : typed;
        button = form.btn_ReadAll;
      }
      if (module.verdict == kTimeOut) {
        ASSERT_TRUE(RequestTimingOut(button, traces[visit.module]));
      } else {
        ASSERT_TRUE(Request(button, module.verdict));
      }
      ASSERT_TRUE(SameParameters(Access::FillSettings(form), shown));
    }
  }
  ASSERT_TRUE(ClosePortAndCheckCounts());
}

// Parameters whose answer the line cannot carry as one frame: two 0xAF in a
// row restart the frame inside the payload, a 0x0D followed by 0x0A ends it
// early. The module holds them all the same; the window reports each such
// answer and loads nothing from it, and the next good answer is taken again.
struct FramingCase {
  const char* name;
  ModuleSettings record;
  QString verdict;
};

// A record no case shares a byte pattern with.
ModuleSettings Base() {
  ModuleSettings s = test_support::OtherRecord();  // node id 0x1234, net id 200
  s.RfFrequency = 433.92;
  return s;
}

ModuleSettings WithNode(std::uint8_t high, std::uint8_t low) {
  ModuleSettings s = Base();
  s.CustID_H = high;
  s.CustID_L = low;
  return s;
}

ModuleSettings WithNodeLowAndNet(std::uint8_t low, std::uint8_t net) {
  ModuleSettings s = Base();
  s.CustID_L = low;
  s.NetID = net;
  return s;
}

// The first frequency from 433.00 MHz up whose code ends in 0x0D, followed by
// the spreading-factor code 10 (0x0A): CR LF at offsets 12 and 13.
ModuleSettings WithCrLfAfterTheFrequency() {
  ModuleSettings s = Base();
  s.RfFactor = frames::kSpreadingFactor10;
  for (int hundredths = 43300;; ++hundredths) {
    if ((MhzToFreqCode(hundredths / 100.0) & 0xFF) == frames::kCr) {
      s.RfFrequency = hundredths / 100.0;
      return s;
    }
  }
}

ModuleSettings WithFrequency(double mhz) { return test_support::AtFrequency(Base(), mhz); }

std::vector<FramingCase> FramingCases() {
  return {
      // Restarted at offset 17; the 7 bytes left end at their CR LF with 9
      // bytes held, too few for a frame end: no notification.
      {"NodeIdAFAF", WithNode(0xAF, 0xAF), kTimeOut},
      // Restarted at offset 18: 8 bytes at the LF, no frame end either.
      {"NodeIdLowByteAndNetIdAFAF", WithNodeLowAndNet(0xAF, 0xAF), kTimeOut},
      // Ended at offset 17, before its checksum and its last parameters:
      // judged bad. The rest arrives outside a frame and is dropped.
      {"NodeId0D0A", WithNode(0x0D, 0x0A), kCheckSum},
      {"NodeIdLowByteAndNetId0D0A", WithNodeLowAndNet(0x0D, 0x0A), kCheckSum},
      {"FrequencyCodeEndingIn0DThenFactor10", WithCrLfAfterTheFrequency(), kCheckSum},
      // 702.74 MHz has the code AF AF 79: restarted at offset 11, the rest
      // is a 15-byte frame that ends at the answer's CR LF, short of the
      // parameters: judged bad.
      {"FrequencyCodeAFAF79", WithFrequency(702.74), kCheckSum},
  };
}

TEST_F(SoakTest, AnswersTheLineCannotCarryAsOneFrameLoadNothingAndTheNextGoodOneDoes) {
  ASSERT_TRUE(StartModule(m_module));
  TMainForm& form = ShowCountingWindow();
  ASSERT_TRUE(OpenPort(m_module.Name()));
  std::mt19937 random(kFaultSeed);

  for (const FramingCase& c : FramingCases()) {
    SCOPED_TRACE(c.name);
    // The same records the soak steers clear of.
    ASSERT_FALSE(TravelsAsOneFrame(c.record));
    const auto request = [&](QWidget* button) {
      return c.verdict == kTimeOut ? RequestTimingOut(button) : Request(button, c.verdict);
    };

    EnterRecord(form, c.record);
    ASSERT_TRUE(request(form.btn_WriteAll)) << "writing it";
    ASSERT_TRUE(SameParameters(Access::FillSettings(form), c.record));

    const ModuleSettings other = RandomRecord(random);
    EnterRecord(form, other);
    ASSERT_TRUE(request(form.btn_ReadAll)) << "reading it back";
    ASSERT_TRUE(SameParameters(Access::FillSettings(form), other));

    // A good record written and read back: the assembler has come through.
    const ModuleSettings good = RandomRecord(random);
    EnterRecord(form, good);
    ASSERT_TRUE(Request(form.btn_WriteAll, kSuccessful)) << "writing a good record";
    EnterRecord(form, RandomRecord(random));
    ASSERT_TRUE(Request(form.btn_ReadAll, kSuccessful)) << "reading the good record";
    ASSERT_TRUE(SameParameters(Access::FillSettings(form), ReadBack(good)));
  }
  ASSERT_TRUE(ClosePortAndCheckCounts());
}

}  // namespace
}  // namespace soak_test
