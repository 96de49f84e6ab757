#pragma once
// The layout of the frames exchanged with the module: sync and fixed bytes,
// commands, and the offset of every byte. Every other file names these
// constants instead of writing a bare offset.

#include <array>
#include <cstddef>
#include <cstdint>

namespace frames {

// Bytes every frame starts and ends with.
inline constexpr std::uint8_t kSync = 0xAF;  // twice: a frame begins at AF AF
inline constexpr std::array<std::uint8_t, 4> kFixedBytes = {0x00, 0x00, 0xAF, 0x80};
inline constexpr std::uint8_t kCommandWrite = 0x01;
inline constexpr std::uint8_t kCommandRead = 0x02;
inline constexpr std::uint8_t kPayloadLength = 14;  // of both requests
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kLf = 0x0A;

// Offsets from the first sync byte.
inline constexpr std::size_t kOffsetSync1 = 0;
inline constexpr std::size_t kOffsetSync2 = 1;
inline constexpr std::size_t kOffsetFixed = 2;  // kFixedBytes at 2 to 5
inline constexpr std::size_t kOffsetCommand = 6;
inline constexpr std::size_t kOffsetLength = 7;
inline constexpr std::size_t kOffsetPayload = 8;
inline constexpr std::size_t kHeaderLength = kOffsetPayload;
inline constexpr std::size_t kTrailerLength = 3;  // checksum, CR, LF

// Payload positions: the same in a write request and in a response, which is
// read from these positions whatever its length byte says. What each field
// holds, and that they tile the payload, is in fields.h.
inline constexpr std::size_t kOffsetMcuBaudRate = 8;
inline constexpr std::size_t kOffsetMcuParity = 9;
inline constexpr std::size_t kOffsetFreqCodeHigh = 10;  // bits 16 to 23
inline constexpr std::size_t kOffsetFreqCodeMid = 11;   // bits 8 to 15
inline constexpr std::size_t kOffsetFreqCodeLow = 12;   // bits 0 to 7
inline constexpr std::size_t kOffsetRfFactor = 13;
inline constexpr std::size_t kOffsetRfMode = 14;
inline constexpr std::size_t kOffsetRfBw = 15;
inline constexpr std::size_t kOffsetCustIdHigh = 16;
inline constexpr std::size_t kOffsetCustIdLow = 17;
inline constexpr std::size_t kOffsetNetId = 18;
inline constexpr std::size_t kOffsetPower = 19;
inline constexpr std::size_t kOffsetSleepTime = 20;
inline constexpr std::size_t kOffsetBreathTime = 21;
inline constexpr std::size_t kPayloadEnd = kOffsetPayload + kPayloadLength;  // 22

// The frequency code travels as 24 bits, big-endian; higher bits are dropped.
inline constexpr std::uint32_t kFreqCodeMask = 0xFFFFFF;

// The position of frame offset `frameOffset` (8 to 21) in the payload.
constexpr std::size_t PayloadIndex(std::size_t frameOffset) { return frameOffset - kOffsetPayload; }

// Where the trailer of a frame with payload length `length` lies.
constexpr std::size_t ChecksumOffset(std::size_t length) { return kHeaderLength + length; }
constexpr std::size_t CrOffset(std::size_t length) { return ChecksumOffset(length) + 1; }
constexpr std::size_t LfOffset(std::size_t length) { return ChecksumOffset(length) + 2; }
constexpr std::size_t FrameLength(std::size_t length) { return kHeaderLength + length + kTrailerLength; }

// The 24-bit frequency code carried in three payload bytes.
constexpr std::uint32_t FreqCodeFromBytes(std::uint8_t high, std::uint8_t mid, std::uint8_t low) {
  return (std::uint32_t{high} << 16) | (std::uint32_t{mid} << 8) | low;
}

}  // namespace frames
