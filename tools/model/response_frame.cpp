/*
 * Converts between the fourteen payload bytes, a full response frame and the ModuleSettings
 * record. At maps a frame offset to its index in the payload array, so the frame's offset
 * constants can index a Payload directly. PayloadOf builds a whole write request and cuts its
 * payload out, so it shares that request's frequency conversion. SettingsOf goes the other way
 * through FreqCodeToMhz.
 */
#include "tools/model/response_frame.h"

#include <algorithm>

#include "protocol/frames.h"

namespace tools {

namespace {

// Position of a frame offset inside the payload array.
constexpr std::size_t At(std::size_t frameOffset) { return frameOffset - frame::kOffsetPayload; }

}  // namespace

ResponseFrame BuildResponse(std::uint8_t command, const Payload& parameters) {
  ResponseFrame bytes{};
  bytes[frame::kOffsetSync1] = frame::kSync;
  bytes[frame::kOffsetSync2] = frame::kSync;
  std::copy(frame::kFixedBytes.begin(), frame::kFixedBytes.end(),
            bytes.begin() + frame::kOffsetFixed);
  // The command byte is echoed from the caller, so the response carries whatever command it is
  // given.
  bytes[frame::kOffsetCommand] = command;
  bytes[frame::kOffsetLength] = frame::kPayloadLength;
  std::copy(parameters.begin(), parameters.end(), bytes.begin() + frame::kOffsetPayload);
  // The checksum covers every byte before its own offset, so it must be computed after all earlier
  // bytes are in place.
  const std::size_t checksumAt = frame::ChecksumOffset(frame::kPayloadLength);
  bytes[checksumAt] = FrameChecksum(bytes.data(), checksumAt);
  bytes[frame::CrOffset(frame::kPayloadLength)] = frame::kCr;
  bytes[frame::LfOffset(frame::kPayloadLength)] = frame::kLf;
  return bytes;
}

Payload PayloadOf(const ModuleSettings& settings) {
  const RequestFrame request = BuildWriteRequest(settings);
  Payload payload{};
  // The payload is the request's bytes from kOffsetPayload up to kPayloadEnd.
  std::copy(request.begin() + frame::kOffsetPayload, request.begin() + frame::kPayloadEnd,
            payload.begin());
  return payload;
}

std::uint32_t FrequencyCodeOf(const Payload& parameters) {
  // The three bytes are passed high, mid, low, forming the 24-bit code.
  return frame::FreqCodeFromBytes(parameters[At(frame::kOffsetFreqCodeHigh)],
                                  parameters[At(frame::kOffsetFreqCodeMid)],
                                  parameters[At(frame::kOffsetFreqCodeLow)]);
}

ModuleSettings SettingsOf(const Payload& parameters, std::uint8_t command) {
  // Fields not set below stay zero from this value-initialisation.
  ModuleSettings settings{};
  settings.Cmd = command;
  settings.McuBaudRate = parameters[At(frame::kOffsetMcuBaudRate)];
  settings.McuParity = parameters[At(frame::kOffsetMcuParity)];
  settings.RfFrequency = FreqCodeToMhz(FrequencyCodeOf(parameters));
  settings.RfFactor = parameters[At(frame::kOffsetRfFactor)];
  settings.RfMode = parameters[At(frame::kOffsetRfMode)];
  settings.RfBw = parameters[At(frame::kOffsetRfBw)];
  settings.CustID_H = parameters[At(frame::kOffsetCustIdHigh)];
  settings.CustID_L = parameters[At(frame::kOffsetCustIdLow)];
  settings.NetID = parameters[At(frame::kOffsetNetId)];
  settings.Power = parameters[At(frame::kOffsetPower)];
  settings.SleepTime = parameters[At(frame::kOffsetSleepTime)];
  settings.BreathTime = parameters[At(frame::kOffsetBreathTime)];
  return settings;
}

}  // namespace tools
