#include "frames/frames.h"

#include <algorithm>
#include <numeric>

#include "frames/fields.h"
#include "frames/frequency.h"

static_assert(kFrameLength == 25);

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
  Payload payload{};
  for (const frame::Field& f : frame::kFields) {
    if (f.width == 1) frame::ByteOf(f, payload) = settings.*frame::ByteMember(f);
  }
  // Only bits 0 to 23 of the code travel; the cast keeps the two's-complement bits.
  frame::SetFreqCode(payload, static_cast<std::uint32_t>(MhzToFreqCode(settings.RfFrequency)));
  frame::SetNodeId(payload, frame::NodeIdOf(settings));
  return payload;
}

std::uint32_t FreqCodeOf(PayloadView payload) {
  const std::size_t at = frame::PayloadIndex(frame::FieldOf(frame::FieldKind::kFrequency).offset);
  return frame::FreqCodeFromBytes(payload[at], payload[at + 1], payload[at + 2]);
}

ModuleSettings DecodePayload(PayloadView payload, std::uint8_t command) {
  ModuleSettings settings{};
  settings.Cmd = command;
  for (const frame::Field& f : frame::kFields) {
    if (f.width == 1) settings.*frame::ByteMember(f) = frame::ByteOf(f, payload);
  }
  settings.RfFrequency = FreqCodeToMhz(FreqCodeOf(payload));
  frame::SetNodeId(settings, frame::NodeIdOf(payload));
  return settings;
}

const Frame& ReadRequest() {
  static const Frame request = EncodeFrame(frame::kCommandRead, Payload{});
  return request;
}

Frame BuildWriteRequest(const ModuleSettings& settings) {
  return EncodeFrame(frame::kCommandWrite, EncodePayload(settings));
}
