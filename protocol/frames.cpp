/*
 * Builds the 25-byte request frames. EmptyRequest lays down the sync bytes, fixed bytes, command,
 * length byte and CR LF. BuildWriteRequest then fills the payload from the settings record at
 * fixed offsets. StoreChecksum must run last, because it sums every byte before the checksum
 * position. The read request is built once and shared.
 */
#include "protocol/frames.h"

#include <numeric>

#include "protocol/codes.h"

namespace {

// These checks keep RequestFrame's size tied to the frame layout and the last payload field tied
// to the payload end, so a layout change cannot leave bytes unfilled.
static_assert(frame::FrameLength(frame::kPayloadLength) == kRequestLength);
static_assert(frame::kOffsetBreathTime + 1 == frame::kPayloadEnd);

// Header, empty payload and trailer; the checksum byte is filled by the caller.
constexpr RequestFrame EmptyRequest(std::uint8_t command) {
  // Value-initialised, so payload bytes left unset stay zero: a read request's payload is all
  // zero.
  RequestFrame bytes{};
  bytes[frame::kOffsetSync1] = frame::kSync;
  bytes[frame::kOffsetSync2] = frame::kSync;
  for (std::size_t i = 0; i < frame::kFixedBytes.size(); ++i) {
    bytes[frame::kOffsetFixed + i] = frame::kFixedBytes[i];
  }
  bytes[frame::kOffsetCommand] = command;
  bytes[frame::kOffsetLength] = frame::kPayloadLength;
  bytes[frame::CrOffset(frame::kPayloadLength)] = frame::kCr;
  bytes[frame::LfOffset(frame::kPayloadLength)] = frame::kLf;
  return bytes;
}

void StoreChecksum(RequestFrame& bytes) {
  const std::size_t at = frame::ChecksumOffset(frame::kPayloadLength);
  bytes[at] = FrameChecksum(bytes.data(), at);
}

RequestFrame MakeReadRequest() {
  RequestFrame bytes = EmptyRequest(frame::kCommandRead);
  StoreChecksum(bytes);
  return bytes;
}

}  // namespace

const RequestFrame& ReadRequest() {
  // A function-local static: built once on first call; C++ makes that initialisation thread-safe.
  static const RequestFrame request = MakeReadRequest();
  return request;
}

RequestFrame BuildWriteRequest(const ModuleSettings& settings) {
  // The record's Cmd is not sent: a write request always carries the write command.
  RequestFrame bytes = EmptyRequest(frame::kCommandWrite);
  bytes[frame::kOffsetMcuBaudRate] = settings.McuBaudRate;
  bytes[frame::kOffsetMcuParity] = settings.McuParity;
  // Only bits 0 to 23 of the code travel; the cast keeps the two's-complement bits.
  const auto code = static_cast<std::uint32_t>(MhzToFreqCode(settings.RfFrequency));
  // For example, code 0x00ABCDEF gives the bytes AB CD EF, high first.
  bytes[frame::kOffsetFreqCodeHigh] = static_cast<std::uint8_t>(code >> 16);
  bytes[frame::kOffsetFreqCodeMid] = static_cast<std::uint8_t>(code >> 8);
  bytes[frame::kOffsetFreqCodeLow] = static_cast<std::uint8_t>(code);
  bytes[frame::kOffsetRfFactor] = settings.RfFactor;
  bytes[frame::kOffsetRfMode] = settings.RfMode;
  bytes[frame::kOffsetRfBw] = settings.RfBw;
  bytes[frame::kOffsetCustIdHigh] = settings.CustID_H;
  bytes[frame::kOffsetCustIdLow] = settings.CustID_L;
  bytes[frame::kOffsetNetId] = settings.NetID;
  bytes[frame::kOffsetPower] = settings.Power;
  bytes[frame::kOffsetSleepTime] = settings.SleepTime;
  bytes[frame::kOffsetBreathTime] = settings.BreathTime;
  StoreChecksum(bytes);
  return bytes;
}

std::uint8_t FrameChecksum(const std::uint8_t* data, std::size_t length) {
  // The unsigned sum keeps only its low byte, so AF + AF = 0x15E gives 0x5E; a zero length gives
  // 0.
  const unsigned sum = std::accumulate(data, data + length, 0U);
  return static_cast<std::uint8_t>(sum);
}
