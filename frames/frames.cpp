/*
 * Builds and reads the 25-byte frames. EncodeFrame lays out the header, the payload, the checksum
 * and CR LF. EncodePayload and DecodePayload move each one-byte field through its kFields member
 * pointer, then the frequency and the node id through their own helpers. ReadRequest and
 * BuildWriteRequest are EncodeFrame with the read or write command.
 */
#include "frames/frames.h"

#include <algorithm>
#include <numeric>

#include "frames/fields.h"
#include "frames/frequency.h"

static_assert(kFrameLength == 25);

std::uint8_t FrameChecksum(const std::uint8_t* data, std::size_t length) {
  // The sum is taken as unsigned and the cast keeps its low byte: 0x19D gives 0x9D.
  const unsigned sum = std::accumulate(data, data + length, 0U);
  return static_cast<std::uint8_t>(sum);
}

Frame EncodeFrame(std::uint8_t command, PayloadView payload) {
  Frame bytes{};
  bytes[frames::kOffsetSync1] = frames::kSync;
  bytes[frames::kOffsetSync2] = frames::kSync;
  std::ranges::copy(frames::kFixedBytes, bytes.begin() + frames::kOffsetFixed);
  bytes[frames::kOffsetCommand] = command;
  bytes[frames::kOffsetLength] = frames::kPayloadLength;
  std::ranges::copy(payload, bytes.begin() + frames::kOffsetPayload);
  const std::size_t checksumAt = frames::ChecksumOffset(frames::kPayloadLength);
  // The checksum covers bytes 0 to 21, sync bytes included, so it must be taken after the payload
  // is copied in.
  bytes[checksumAt] = FrameChecksum(bytes.data(), checksumAt);
  bytes[frames::CrOffset(frames::kPayloadLength)] = frames::kCr;
  bytes[frames::LfOffset(frames::kPayloadLength)] = frames::kLf;
  return bytes;
}

Payload EncodePayload(const ModuleSettings& settings) {
  Payload payload{};
  for (const frames::Field& f : frames::kFields) {
    // Width 1 picks the coded fields and the net id; the frequency and the node id are written
    // next.
    if (f.width == 1) frames::ByteOf(f, payload) = settings.*frames::ByteMember(f);
  }
  // Only bits 0 to 23 of the code travel; the cast keeps the two's-complement bits.
  frames::SetFreqCode(payload, static_cast<std::uint32_t>(MhzToFreqCode(settings.RfFrequency)));
  frames::SetNodeId(payload, frames::NodeIdOf(settings));
  return payload;
}

std::uint32_t FreqCodeOf(PayloadView payload) {
  const std::size_t at = frames::PayloadIndex(frames::FieldOf(frames::FieldKind::kFrequency).offset);
  return frames::FreqCodeFromBytes(payload[at], payload[at + 1], payload[at + 2]);
}

ModuleSettings DecodePayload(PayloadView payload, std::uint8_t command) {
  ModuleSettings settings{};
  // Cmd comes from the caller, as the payload does not carry it.
  settings.Cmd = command;
  for (const frames::Field& f : frames::kFields) {
    if (f.width == 1) settings.*frames::ByteMember(f) = frames::ByteOf(f, payload);
  }
  settings.RfFrequency = FreqCodeToMhz(FreqCodeOf(payload));
  frames::SetNodeId(settings, frames::NodeIdOf(payload));
  return settings;
}

const Frame& ReadRequest() {
  // Built once, on the first call, with an all-zero payload; the initialisation of a
  // function-local static is thread-safe in C++.
  static const Frame request = EncodeFrame(frames::kCommandRead, Payload{});
  return request;
}

Frame BuildWriteRequest(const ModuleSettings& settings) {
  return EncodeFrame(frames::kCommandWrite, EncodePayload(settings));
}
