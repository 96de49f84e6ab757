#include "frames/frames.h"

#include <algorithm>
#include <numeric>

#include "frames/frequency.h"

namespace {

static_assert(kFrameLength == 25);
static_assert(frame::kOffsetBreathTime + 1 == frame::kPayloadEnd);

// Position of a frame offset inside the payload.
constexpr std::size_t At(std::size_t frameOffset) { return frameOffset - frame::kOffsetPayload; }

}  // namespace

std::uint8_t FrameChecksum(const std::uint8_t* data, std::size_t length) {
  const unsigned sum = std::accumulate(data, data + length, 0U);
  return static_cast<std::uint8_t>(sum);
}

Frame EncodeFrame(std::uint8_t command, PayloadView payload) {
  Frame bytes{};
  bytes[frame::kOffsetSync1] = frame::kSync;
  bytes[frame::kOffsetSync2] = frame::kSync;
  std::ranges::copy(frame::kFixedBytes, bytes.begin() + frame::kOffsetFixed);
  bytes[frame::kOffsetCommand] = command;
  bytes[frame::kOffsetLength] = frame::kPayloadLength;
  std::ranges::copy(payload, bytes.begin() + frame::kOffsetPayload);
  const std::size_t checksumAt = frame::ChecksumOffset(frame::kPayloadLength);
  bytes[checksumAt] = FrameChecksum(bytes.data(), checksumAt);
  bytes[frame::CrOffset(frame::kPayloadLength)] = frame::kCr;
  bytes[frame::LfOffset(frame::kPayloadLength)] = frame::kLf;
  return bytes;
}

Payload EncodePayload(const ModuleSettings& settings) {
  using namespace frame;
  Payload payload{};
  payload[At(kOffsetMcuBaudRate)] = settings.McuBaudRate;
  payload[At(kOffsetMcuParity)] = settings.McuParity;
  // Only bits 0 to 23 of the code travel; the cast keeps the two's-complement bits.
  const auto code = static_cast<std::uint32_t>(MhzToFreqCode(settings.RfFrequency));
  payload[At(kOffsetFreqCodeHigh)] = static_cast<std::uint8_t>(code >> 16);
  payload[At(kOffsetFreqCodeMid)] = static_cast<std::uint8_t>(code >> 8);
  payload[At(kOffsetFreqCodeLow)] = static_cast<std::uint8_t>(code);
  payload[At(kOffsetRfFactor)] = settings.RfFactor;
  payload[At(kOffsetRfMode)] = settings.RfMode;
  payload[At(kOffsetRfBw)] = settings.RfBw;
  payload[At(kOffsetCustIdHigh)] = settings.CustID_H;
  payload[At(kOffsetCustIdLow)] = settings.CustID_L;
  payload[At(kOffsetNetId)] = settings.NetID;
  payload[At(kOffsetPower)] = settings.Power;
  payload[At(kOffsetSleepTime)] = settings.SleepTime;
  payload[At(kOffsetBreathTime)] = settings.BreathTime;
  return payload;
}

std::uint32_t FreqCodeOf(PayloadView payload) {
  using namespace frame;
  return FreqCodeFromBytes(payload[At(kOffsetFreqCodeHigh)], payload[At(kOffsetFreqCodeMid)],
                           payload[At(kOffsetFreqCodeLow)]);
}

ModuleSettings DecodePayload(PayloadView payload, std::uint8_t command) {
  using namespace frame;
  ModuleSettings settings{};
  settings.Cmd = command;
  settings.McuBaudRate = payload[At(kOffsetMcuBaudRate)];
  settings.McuParity = payload[At(kOffsetMcuParity)];
  settings.RfFrequency = FreqCodeToMhz(FreqCodeOf(payload));
  settings.RfFactor = payload[At(kOffsetRfFactor)];
  settings.RfMode = payload[At(kOffsetRfMode)];
  settings.RfBw = payload[At(kOffsetRfBw)];
  settings.CustID_H = payload[At(kOffsetCustIdHigh)];
  settings.CustID_L = payload[At(kOffsetCustIdLow)];
  settings.NetID = payload[At(kOffsetNetId)];
  settings.Power = payload[At(kOffsetPower)];
  settings.SleepTime = payload[At(kOffsetSleepTime)];
  settings.BreathTime = payload[At(kOffsetBreathTime)];
  return settings;
}

const Frame& ReadRequest() {
  static const Frame request = EncodeFrame(frame::kCommandRead, Payload{});
  return request;
}

Frame BuildWriteRequest(const ModuleSettings& settings) {
  return EncodeFrame(frame::kCommandWrite, EncodePayload(settings));
}
