// Request frames and checksum: the bytes that go on the wire.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "frames/default_settings.h"
#include "frames/fields.h"
#include "frames/frames.h"
#include "tests/support/records.h"
#include "tests/support/row_name.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const Frame& request) { return Bytes(request.begin(), request.end()); }

TEST(ReadRequest, IsTheFixedSequenceEndingWithItsChecksumAndCrLf) {
  const Bytes expected = {0xAF, 0xAF, 0x00, 0x00, 0xAF, 0x80, 0x02, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9D, 0x0D, 0x0A};
  EXPECT_EQ(ToBytes(ReadRequest()), expected);
  EXPECT_EQ(ToBytes(ReadRequest()), expected) << "the read request must never change";
}

struct WriteCase {
  std::string name;
  ModuleSettings settings;
  Bytes expected;
};

std::vector<WriteCase> WriteCases() {
  std::vector<WriteCase> cases;
  cases.push_back({"DefaultRecord",
                   kDefaultSettings,
                   {0xAF, 0xAF, 0x00, 0x00, 0xAF, 0x80, 0x01, 0x0E, 0x04, 0x00, 0x6C, 0x80, 0x12,
                    0x0B, 0x00, 0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x04, 0xBB, 0x0D, 0x0A}});

  cases.push_back({"AllZeroPayload",
                   ModuleSettings{},
                   {0xAF, 0xAF, 0x00, 0x00, 0xAF, 0x80, 0x01, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x0D, 0x0A}});

  // Cmd is the command byte of a received frame; it never reaches a request.
  ModuleSettings withCmd = kDefaultSettings;
  withCmd.Cmd = 0x02;
  cases.push_back({"CmdIsNotSent", withCmd, cases[0].expected});

  // Codes outside the tables go out unchanged.
  ModuleSettings maxTimes = kDefaultSettings;
  maxTimes.SleepTime = 0xFF;
  maxTimes.BreathTime = 0xFF;
  cases.push_back({"OutOfTableSleepAndBreath",
                   maxTimes,
                   {0xAF, 0xAF, 0x00, 0x00, 0xAF, 0x80, 0x01, 0x0E, 0x04, 0x00, 0x6C, 0x80, 0x12,
                    0x0B, 0x00, 0x07, 0x00, 0x00, 0x00, 0x07, 0xFF, 0xFF, 0xB5, 0x0D, 0x0A}});

  // A distinct value per field shows each lands at its own offset.
  ModuleSettings distinct{};
  distinct.Cmd = 0x99;
  distinct.McuBaudRate = 0x11;
  distinct.McuParity = 0x12;
  distinct.RfFrequency = 702.74;  // code AF AF 79
  distinct.RfFactor = 0x13;
  distinct.RfMode = 0x14;
  distinct.RfBw = 0x15;
  distinct.CustID_H = 0x16;
  distinct.CustID_L = 0x17;
  distinct.NetID = 0x18;
  distinct.Power = 0x19;
  distinct.SleepTime = 0x1A;
  distinct.BreathTime = 0x1B;
  cases.push_back({"EveryFieldAtItsOffset",
                   distinct,
                   {0xAF, 0xAF, 0x00, 0x00, 0xAF, 0x80, 0x01, 0x0E, 0x11, 0x12, 0xAF, 0xAF, 0x79,
                    0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x65, 0x0D, 0x0A}});
  return cases;
}

class WriteRequestBytes : public testing::TestWithParam<WriteCase> {};

INSTANTIATE_TEST_SUITE_P(Examples, WriteRequestBytes, testing::ValuesIn(WriteCases()),
                         test_support::RowName<WriteCase>);

TEST_P(WriteRequestBytes, AreBuiltFromTheRecord) {
  EXPECT_EQ(ToBytes(BuildWriteRequest(GetParam().settings)), GetParam().expected);
}

// Decoding the payload of each example gives a record that builds the same
// bytes again, so every position goes to the field it came from; Cmd is the
// frame's command.
TEST_P(WriteRequestBytes, PayloadDecodesToARecordThatBuildsThemAgain) {
  const Bytes& expected = GetParam().expected;
  const Payload payload = frames::PayloadOf(expected);
  const ModuleSettings decoded = DecodePayload(payload, frames::kCommandWrite);
  EXPECT_EQ(decoded.Cmd, frames::kCommandWrite);
  EXPECT_EQ(decoded.RfFrequency, GetParam().settings.RfFrequency);
  EXPECT_EQ(ToBytes(BuildWriteRequest(decoded)), expected);
}

// Offsets 10 to 12 for a frequency: bits 0 to 23 of the code, big-endian.
struct FrequencyBytes {
  const char* name;
  double mhz;
  std::uint8_t high, mid, low;
};

const FrequencyBytes kFrequencyBytes[] = {
    {"Mhz0", 0.00, 0x00, 0x00, 0x00},
    {"Mhz100", 100.00, 0x19, 0x00, 0x04},
    {"Mhz140", 140.00, 0x23, 0x00, 0x05},
    {"Mhz433", 433.00, 0x6C, 0x40, 0x12},
    {"Mhz433_92", 433.92, 0x6C, 0x7A, 0xF3},
    {"Mhz434", 434.00, 0x6C, 0x80, 0x12},
    {"Mhz470", 470.00, 0x75, 0x80, 0x13},
    {"Mhz868", 868.00, 0xD9, 0x00, 0x24},
    {"Mhz915", 915.00, 0xE4, 0xC0, 0x26},
    {"Mhz990", 990.00, 0xF7, 0x80, 0x29},
    {"Mhz702_74", 702.74, 0xAF, 0xAF, 0x79},
    {"Mhz1023_99", 1023.99, 0xFF, 0xFF, 0x87},
    // From 1024 MHz on the code needs a 25th bit, which is dropped.
    {"Mhz1024", 1024.00, 0x00, 0x00, 0x2A},
    // No frequency at all (integer indefinite 0x80000000) goes out as 0.
    {"NaN", std::numeric_limits<double>::quiet_NaN(), 0x00, 0x00, 0x00},
    {"Mhz1e300", 1e300, 0x00, 0x00, 0x00},
    // A negative frequency keeps the two's-complement bits: -16384 steps.
    {"MinusMhz1", -1.00, 0xFF, 0xC0, 0x00},
};

class WriteRequestFrequency : public testing::TestWithParam<FrequencyBytes> {};

INSTANTIATE_TEST_SUITE_P(Frequencies, WriteRequestFrequency, testing::ValuesIn(kFrequencyBytes),
                         test_support::RowName<FrequencyBytes>);

TEST_P(WriteRequestFrequency, CarriesTheLow24BitsOfTheCode) {
  const FrequencyBytes& c = GetParam();
  const Frame request = BuildWriteRequest(test_support::AtFrequency(kDefaultSettings, c.mhz));
  EXPECT_EQ(request[frames::kOffsetFreqCodeHigh], c.high);
  EXPECT_EQ(request[frames::kOffsetFreqCodeMid], c.mid);
  EXPECT_EQ(request[frames::kOffsetFreqCodeLow], c.low);
  const std::size_t at = frames::ChecksumOffset(frames::kPayloadLength);
  EXPECT_EQ(request[at], FrameChecksum(request.data(), at));
}

// The module's answer is the same encoder's frame with its own command byte.
TEST(EncodeFrame, FramesAnyCommandAroundThePayload) {
  const Payload payload = EncodePayload(kDefaultSettings);
  const Bytes expected = {0xAF, 0xAF, 0x00, 0x00, 0xAF, 0x80, 0x02, 0x0E, 0x04, 0x00, 0x6C, 0x80, 0x12,
                          0x0B, 0x00, 0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x04, 0xBC, 0x0D, 0x0A};
  EXPECT_EQ(ToBytes(EncodeFrame(frames::kCommandRead, payload)), expected);
}

TEST(FrameChecksum, IsTheByteSumModulo256) {
  struct Case {
    Bytes data;
    std::uint8_t sum;
  };
  const Case cases[] = {
      {{}, 0x00},
      {{0x7F}, 0x7F},
      {{0xFF, 0x01}, 0x00},
      {{0xFF, 0xFF, 0xFF}, 0xFD},
      {Bytes(1000, 0xAF), static_cast<std::uint8_t>(1000 * 0xAF)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameChecksum(c.data.data(), c.data.size()), c.sum) << c.data.size() << " bytes";
  }
}

}  // namespace
