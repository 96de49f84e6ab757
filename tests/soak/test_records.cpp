#include "tests/soak/test_records.h"

#include <cmath>

#include "frames/codes.h"
#include "frames/fields.h"
#include "frames/frames.h"

namespace soak_test {

namespace {

// Frequencies in hundredths of a MHz that no clamp changes.
constexpr int kLowestHundredths = 0;
constexpr int kBelowGapHundredths = 9999;   // 99.99 MHz
constexpr int kAboveGapHundredths = 14000;  // 140.00 MHz
constexpr int kHighestHundredths = 99000;   // 990.00 MHz

// The answer to a request with `command`: the module sends back the
// parameters it holds with the request's command byte.
Frame AnswerCarrying(const ModuleSettings& record, std::uint8_t command) {
  return EncodeFrame(command, EncodePayload(record));
}

bool IsOneFrame(const Frame& frame) {
  const std::size_t lf = frames::LfOffset(frames::kPayloadLength);
  for (std::size_t i = frames::kOffsetSync2; i + 1 < frame.size(); ++i) {
    if (frame[i] == frames::kSync && frame[i + 1] == frames::kSync) return false;
    if (frame[i] == frames::kCr && frame[i + 1] == frames::kLf && i + 1 != lf) return false;
  }
  return true;
}

}  // namespace

bool TravelsAsOneFrame(const ModuleSettings& record) {
  return IsOneFrame(AnswerCarrying(record, frames::kCommandRead)) &&
         IsOneFrame(AnswerCarrying(record, frames::kCommandWrite));
}

ModuleSettings RandomRecord(std::mt19937& random) {
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (;;) {
    ModuleSettings s{};
    // A quarter of the draws below the gap, where the read conversion can
    // take off a hundredth.
    const int hundredths = pick(0, 3) == 0 ? pick(kLowestHundredths, kBelowGapHundredths)
                                           : pick(kAboveGapHundredths, kHighestHundredths);
    s.RfFrequency = hundredths / 100.0;
    s.McuBaudRate = static_cast<std::uint8_t>(pick(frames::kBaud115200, frames::kBaud57600));
    s.McuParity = static_cast<std::uint8_t>(pick(frames::kParityNone, frames::kParityEven));
    s.RfFactor = static_cast<std::uint8_t>(pick(frames::kSpreadingFactor7, frames::kSpreadingFactor12));
    s.RfMode = static_cast<std::uint8_t>(pick(frames::kModeStandard, frames::kModeNode));
    s.RfBw = static_cast<std::uint8_t>(pick(frames::kBandwidth62_5kHz, frames::kBandwidth500kHz));
    const int node = pick(0, 65535);
    frames::SetNodeId(s, static_cast<std::uint16_t>(node));
    s.NetID = static_cast<std::uint8_t>(pick(0, 255));
    s.Power = static_cast<std::uint8_t>(pick(frames::kPowerLowest, frames::kPowerHighest));
    s.SleepTime = static_cast<std::uint8_t>(pick(frames::kSleep2s, frames::kSleep10s));
    s.BreathTime = static_cast<std::uint8_t>(pick(frames::kBreath2ms, frames::kBreath64ms));
    if (TravelsAsOneFrame(s)) return s;
  }
}

}  // namespace soak_test
