#include "tests/support/records.h"

#include "frames/codes.h"
#include "frames/frames.h"

namespace test_support {

namespace {

// One row a record, in the record's field order: Cmd, baud rate, parity, MHz, spreading factor, mode,
// bandwidth, node id high and low bytes, net id, power, sleep, breath.
constexpr ModuleSettings kRecords[] = {
    {0, codes::kBaud57600, codes::kParityEven, 868.00, codes::kSpreadingFactor7, codes::kModeNode,
     codes::kBandwidth500kHz, 0x12, 0x34, 200, 3, codes::kSleep10s, codes::kBreath64ms},
    {0, codes::kBaud115200, codes::kParityOdd, 470.50, codes::kSpreadingFactor9, codes::kModeCentral,
     codes::kBandwidth62_5kHz, 1, 44, 17, codes::kPowerLowest, codes::kSleep8s, codes::kBreath4ms},
};

}  // namespace

ModuleSettings OtherRecord() { return kRecords[0]; }

ModuleSettings ThirdRecord() { return kRecords[1]; }

ModuleSettings ReadBack(const ModuleSettings& written) {
  return DecodePayload(EncodePayload(written), 0);
}

Frame AnswerFrame(const ModuleSettings& record) {
  return EncodeFrame(frame::kCommandRead, EncodePayload(record));
}

Frame AnswerWithBadChecksum(const ModuleSettings& record) {
  Frame answer = AnswerFrame(record);
  answer[frame::ChecksumOffset(frame::kPayloadLength)] ^= 0x01;
  return answer;
}

}  // namespace test_support
