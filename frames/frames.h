#pragma once
// Encoding and decoding of frames: the one encoder (a command and a payload
// make a whole frame, for the PC's requests and the module's answers alike),
// the payload of a record and the record of a payload, and the checksum.
// Stateless; safe on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "frames/ModuleSettings.h"
#include "frames/frame_layout.h"

// Every frame the system builds is 25 bytes: sync AF AF, four fixed bytes,
// command, the payload length, the payload, checksum, CR LF.
inline constexpr std::size_t kFrameLength = frames::FrameLength(frames::kPayloadLength);
using Frame = std::array<std::uint8_t, kFrameLength>;

// The parameter bytes, at the same positions in a write request and in a
// response; the frequency as its 24-bit code. What each byte holds is in
// fields.h.
using Payload = std::array<std::uint8_t, frames::kPayloadLength>;
using PayloadView = std::span<const std::uint8_t, frames::kPayloadLength>;

// Sum of `length` bytes modulo 256.
std::uint8_t FrameChecksum(const std::uint8_t* data, std::size_t length);

// AF AF, the fixed bytes, `command`, the payload length, `payload`, the
// checksum of everything before it, CR LF.
Frame EncodeFrame(std::uint8_t command, PayloadView payload);

// The payload a write of `settings` carries: every field of kFields at its
// offset, the frequency through MhzToFreqCode (bits 0 to 23). Cmd is not
// part of it.
Payload EncodePayload(const ModuleSettings& settings);

// The record a payload carries: the frequency through FreqCodeToMhz; Cmd is
// `command`. Every byte is taken as it is, in a table or not.
ModuleSettings DecodePayload(PayloadView payload, std::uint8_t command);

// The 24-bit frequency code held in `payload`.
std::uint32_t FreqCodeOf(PayloadView payload);

// The fixed read request, ending 9D 0D 0A.
const Frame& ReadRequest();

// The write request for `settings` (only read); the record's Cmd is not sent.
Frame BuildWriteRequest(const ModuleSettings& settings);
