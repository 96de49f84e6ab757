#include "tests/support/records.h"

#include "frames/codes.h"
#include "frames/frames.h"

namespace test_support {

namespace {

// One row a record, in the record's field order: Cmd, baud rate, parity, MHz, spreading factor, mode,
// bandwidth, node id high and low bytes, net id, power, sleep, breath.
constexpr ModuleSettings kRecords[] = {
    {0, frames::kBaud57600, frames::kParityEven, 868.00, frames::kSpreadingFactor7, frames::kModeNode,
     frames::kBandwidth500kHz, 0x12, 0x34, 200, 3, frames::kSleep10s, frames::kBreath64ms},
    {0, frames::kBaud115200, frames::kParityOdd, 470.50, frames::kSpreadingFactor9, frames::kModeCentral,
     frames::kBandwidth62_5kHz, 1, 44, 17, frames::kPowerLowest, frames::kSleep8s, frames::kBreath4ms},
};

}  // namespace

ModuleSettings OtherRecord() { return kRecords[0]; }

ModuleSettings ThirdRecord() { return kRecords[1]; }

ModuleSettings ReadBack(const ModuleSettings& written) {
  return DecodePayload(EncodePayload(written), 0);
}

Frame AnswerFrame(const ModuleSettings& record) {
  return EncodeFrame(frames::kCommandRead, EncodePayload(record));
}

Frame AnswerWithBadChecksum(const ModuleSettings& record) {
  Frame answer = AnswerFrame(record);
  answer[frames::ChecksumOffset(frames::kPayloadLength)] ^= 0x01;
  return answer;
}

}  // namespace test_support
