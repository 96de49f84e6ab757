#include "protocol/VeskSerial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "frames/codes.h"
#include "frames/default_settings.h"
#include "frames/frames.h"
#include "platform/linux/pseudo_terminal.h"
#include "messages/window_messages.h"
#include "tests/support/published_terminal.h"
#include "tests/support/temp_port_directory.h"
#include "tests/support/bytes.h"
#include "tests/support/notification_window.h"
#include "tests/support/records.h"
#include "tests/support/row_name.h"
#include "tools/module_model/module_model.h"

namespace {

using messages::WParam;
using test_support::Bytes;
using test_support::Concat;

constexpr std::chrono::milliseconds kDeadline{10000};

const std::uint32_t kNotifyMsg = messages::RegisterWindowMessageA("Vesk7QSerial_MSG_RECV_1");

// Opens the assembler's state to the tests.
class ProbedVeskSerial : public VeskSerial {
 public:
  using VeskSerial::m_bInFrame;
  using VeskSerial::m_nRxLen;
  using VeskSerial::m_nSyncCount;

  void Feed(const Bytes& bytes) {
    for (const std::uint8_t b : bytes) OnReceiveChar(b);
  }
};

std::string Describe(const ModuleSettings& s) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Cmd %u Baud %u Parity %u Freq %.17g Factor %u Mode %u Bw %u CustID %u/%u "
                "NetID %u Power %u Sleep %u Breath %u",
                s.Cmd, s.McuBaudRate, s.McuParity, s.RfFrequency, s.RfFactor, s.RfMode, s.RfBw,
                s.CustID_H, s.CustID_L, s.NetID, s.Power, s.SleepTime, s.BreathTime);
  return text;
}

// --- Byte streams ----------------------------------------------------------

Bytes Repeat(std::uint8_t b, std::size_t count) { return Bytes(count, b); }

Bytes ReadFrame() {
  const Frame& r = ReadRequest();
  return {r.begin(), r.end()};
}

Bytes WriteFrame(const ModuleSettings& s) {
  const Frame r = BuildWriteRequest(s);
  return {r.begin(), r.end()};
}

// AF AF 00 00 AF 80, the command, the length byte, then `body` as given: the
// caller places checksum, CR and LF where the case needs them.
Bytes RawFrame(std::uint8_t cmd, std::uint8_t length, const Bytes& body) {
  return Concat({{0xAF, 0xAF, 0x00, 0x00, 0xAF, 0x80, cmd, length}, body});
}

// A well-formed frame: header, payload, checksum, `extra` bytes, CR LF.
Bytes GoodFrame(std::uint8_t cmd, const Bytes& payload, const Bytes& extra = {}) {
  Bytes f = RawFrame(cmd, static_cast<std::uint8_t>(payload.size()), payload);
  f.push_back(FrameChecksum(f.data(), f.size()));
  return Concat({f, extra, {0x0D, 0x0A}});
}

// Sets f[at] so that the sum of f[0 .. sumEnd-1] is `target` modulo 256.
Bytes Balanced(Bytes f, std::size_t at, std::size_t sumEnd, std::uint8_t target) {
  f[at] = 0;
  f[at] = static_cast<std::uint8_t>(target - FrameChecksum(f.data(), sumEnd));
  return f;
}

Bytes WithByte(Bytes f, std::size_t offset, std::uint8_t value) {
  f[offset] = value;
  return f;
}

// The write request for kDefaultSettings, byte for byte.
const Bytes kExampleRequest = {0xAF, 0xAF, 0x00, 0x00, 0xAF, 0x80, 0x01, 0x0E, 0x04,
                               0x00, 0x6C, 0x80, 0x12, 0x0B, 0x00, 0x07, 0x00, 0x00,
                               0x00, 0x07, 0x00, 0x04, 0xBB, 0x0D, 0x0A};

// The example's payload bytes, for hand-made frames.
const Bytes kExamplePayload = {0x04, 0x00, 0x6C, 0x80, 0x12, 0x0B, 0x00,
                               0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x04};

ModuleSettings WithCmd(ModuleSettings s, std::uint8_t cmd) {
  s.Cmd = cmd;
  return s;
}

const ModuleSettings kExampleStored = WithCmd(kDefaultSettings, frames::kCommandWrite);
const ModuleSettings kReadStored = WithCmd(ModuleSettings{}, frames::kCommandRead);

// --- The assembler, fed byte by byte ---------------------------------------

struct StreamCase {
  const char* name;
  Bytes stream;
  std::vector<WParam> verdicts;  // of the notifications, in order
  ModuleSettings stored;         // m_Settings afterwards
};

std::vector<StreamCase> StreamCases() {
  std::vector<StreamCase> cases;
  const Bytes example = kExampleRequest;

  cases.push_back({"WriteRequestLoopedBack", example, {0}, kExampleStored});
  cases.push_back(
      {"ReadRequestLoopedBackReplacesTheRecord", Concat({example, ReadFrame()}), {0, 0}, kReadStored});
  cases.push_back({"ChangedPayloadByteKeepsTheRecord",
                   Concat({example, WithByte(example, frames::kOffsetRfFactor, 12)}),
                   {0, 1},
                   kExampleStored});
  // A lone 0xAF, CR LF and other bytes outside a frame start nothing.
  cases.push_back({"BytesBeforeTheFirstSyncAreIgnored",
                   Concat({{0x00, 0x0D, 0x0A, 0x41, 0xAF, 0x01, 0xAF, 0x0A, 0x0D, 0x0A}, example}),
                   {0},
                   kExampleStored});
  // The frame starts one byte early, so its command byte 1 counts as the
  // length and the 17th byte overruns it; its CR LF then falls outside.
  cases.push_back({"StraySyncBeforeTheFrameShiftsItIntoAnOverrun",
                   Concat({ReadFrame(), {0xAF}, example}),
                   {0},
                   kReadStored});
  // Each AF AF pair starts afresh, the second pair right after the first.
  cases.push_back(
      {"EverySyncPairRestartsTheFrame", Concat({{0xAF, 0xAF}, example}), {0}, kExampleStored});
  {
    // Single 0xAF bytes (offset 4, node id high byte, net id, sleep time) are
    // data as long as no two follow each other.
    ModuleSettings s = kDefaultSettings;
    s.CustID_H = 0xAF;
    s.NetID = 0xAF;
    s.SleepTime = 0xAF;
    cases.push_back(
        {"SingleSyncBytesInAFrameAreData", WriteFrame(s), {0}, WithCmd(s, frames::kCommandWrite)});
  }
  {
    // AF AF restarts at the node id; the remaining 9 bytes are too few for
    // the CR LF to end a frame, so nothing comes until the next frame.
    Bytes payload = kExamplePayload;
    payload[frames::PayloadIndex(frames::kOffsetCustIdHigh)] = 0xAF;
    payload[frames::PayloadIndex(frames::kOffsetCustIdLow)] = 0xAF;
    cases.push_back({"NodeIdAFAFRestartsAndNeverEnds",
                     Concat({GoodFrame(frames::kCommandWrite, payload), ReadFrame()}),
                     {0},
                     kReadStored});
  }
  {
    // 702.74 MHz has the code AF AF 79: the restart leaves a 15-byte frame
    // that ends at the response's CR LF, too short to hold the parameters.
    Bytes payload = kExamplePayload;
    payload[2] = 0xAF;
    payload[3] = 0xAF;
    payload[4] = 0x79;
    cases.push_back({"Frequency70274RestartsIntoAShortFrame",
                     Concat({example, GoodFrame(frames::kCommandWrite, payload)}),
                     {0, 1},
                     kExampleStored});
  }
  {
    // Node id 0x0D0A ends the frame at offset 17, before its checksum.
    Bytes payload = kExamplePayload;
    payload[frames::PayloadIndex(frames::kOffsetCustIdHigh)] = 0x0D;
    payload[frames::PayloadIndex(frames::kOffsetCustIdLow)] = 0x0A;
    cases.push_back({"CrLfInsideThePayloadEndsTheFrameEarly",
                     Concat({example, GoodFrame(frames::kCommandWrite, payload)}),
                     {0, 1},
                     kExampleStored});
  }
  {
    // Ends at offset 11, and McuParity is chosen so that the bytes the
    // example left in the buffer at 12 to 22 would make the checksum match.
    const Bytes early = RawFrame(frames::kCommandWrite, 14, {0x04, 0x00, 0x0D, 0x0A});
    Bytes composite = example;
    std::copy(early.begin(), early.end(), composite.begin());
    composite = Balanced(composite, frames::kOffsetMcuParity, 22, composite[22]);
    composite.resize(early.size());
    cases.push_back(
        {"EarlyEndIsNotJudgedOnLeftoverBytes", Concat({example, composite}), {0, 1}, kExampleStored});
  }
  {
    // L = 18 puts the checksum at 26, beyond the CR LF at 23 and 24: a longer
    // frame before left a checksum there that the sum up to 25 would match.
    const Bytes longer = GoodFrame(frames::kCommandWrite, Concat({kExamplePayload, {1, 2, 3, 4}}));
    Bytes composite = longer;
    composite[23] = 0x0D;
    composite[24] = 0x0A;
    composite = Balanced(composite, frames::kOffsetMcuParity, 26, composite[26]);
    composite.resize(25);
    cases.push_back(
        {"CrLfBeforeAChecksumBeyondTheParameters", Concat({longer, composite}), {0, 1}, kExampleStored});
  }
  {
    // L = 0 with a matching checksum at offset 8: the parameters would come
    // from the checksum, CR, LF and leftovers.
    Bytes f = RawFrame(0x03, 0, {});
    f.push_back(FrameChecksum(f.data(), f.size()));
    f.insert(f.end(), {0x0D, 0x0A});
    cases.push_back({"ZeroLengthFrameIsNotStored", Concat({ReadFrame(), f}), {0, 1}, kReadStored});
  }
  cases.push_back({"CrLfAtTheTenthByteBeforeAFarChecksum",
                   Concat({ReadFrame(), RawFrame(frames::kCommandWrite, 249, {0x0D, 0x0A})}),
                   {0, 1},
                   kReadStored});
  {
    // The shortest frame judged: L = 13 puts the checksum on the LF at offset
    // 21, so every byte judged belongs to the frame. Power balances the sum.
    Bytes f = RawFrame(frames::kCommandWrite, 13, kExamplePayload);
    f.resize(22);
    f[20] = 0x0D;
    f[21] = 0x0A;
    f = Balanced(f, frames::kOffsetPower, 21, 0x0A);
    ModuleSettings s = kDefaultSettings;
    s.Power = f[frames::kOffsetPower];
    s.SleepTime = 0x0D;
    s.BreathTime = 0x0A;
    cases.push_back({"FrameEndingAtOffset21IsJudged",
                     Concat({example, f}),
                     {0, 0},
                     WithCmd(s, frames::kCommandWrite)});
  }
  {
    // One byte shorter (L = 12, checksum on the LF at 20): BreathTime would
    // be a leftover.
    Bytes f = RawFrame(frames::kCommandWrite, 12, kExamplePayload);
    f.resize(21);
    f[19] = 0x0D;
    f[20] = 0x0A;
    f = Balanced(f, frames::kOffsetNetId, 20, 0x0A);
    cases.push_back({"FrameEndingAtOffset20IsNotStored", Concat({example, f}), {0, 1}, kExampleStored});
  }
  cases.push_back(
      {"ExtraBytesBeforeCrLfWithinTheOverrunLimit",
       Concat({ReadFrame(), GoodFrame(frames::kCommandWrite, kExamplePayload, {1, 2, 3, 4, 5})}),
       {0, 0},
       kExampleStored});
  cases.push_back(
      {"OverrunAtTheThirtiethByte",
       Concat({ReadFrame(), GoodFrame(frames::kCommandWrite, kExamplePayload, {1, 2, 3, 4, 5, 6})}),
       {0},
       kReadStored});
  {
    // CR LF at offsets 6 and 7 is too early to end a frame: it is the command
    // and a length of 10. The frame then ends at offset 24 with extra bytes.
    const Bytes payload(kExamplePayload.begin(), kExamplePayload.begin() + 10);
    Bytes f = RawFrame(0x0D, 0x0A, payload);
    const std::uint8_t checksum = FrameChecksum(f.data(), f.size());
    f.push_back(checksum);
    f.insert(f.end(), {0x07, 0x00, 0x04, 0x09, 0x0D, 0x0A});
    ModuleSettings s = WithCmd(kDefaultSettings, 0x0D);
    s.NetID = checksum;
    cases.push_back({"CrLfBeforeTheTenthByteIsData", f, {0}, s});
  }
  return cases;
}

class AssemblerStream : public testing::TestWithParam<StreamCase> {};

TEST_P(AssemblerStream, NotifiesAndStoresAsExpected) {
  const StreamCase& c = GetParam();
  test_support::NotificationWindow window;
  ProbedVeskSerial serial;
  serial.SetNotify(window.Handle(), kNotifyMsg);
  serial.Feed(c.stream);

  EXPECT_EQ(window.Verdicts(), c.verdicts);
  EXPECT_EQ(Describe(serial.Settings()), Describe(c.stored));
}

INSTANTIATE_TEST_SUITE_P(Streams, AssemblerStream, testing::ValuesIn(StreamCases()),
                         test_support::RowName<StreamCase>);

// Only LF and single 0xAF bytes escape the overrun limit, so only runs of
// them reach the overflow limit. A CR would overrun long before.
struct OverflowRun {
  const char* name;
  Bytes run;  // follows AF AF; its 511th byte is the frame's 513th
};

std::vector<OverflowRun> OverflowRuns() {
  Bytes singleSyncs;
  for (int i = 0; i < 255; ++i) singleSyncs.insert(singleSyncs.end(), {0xAF, 0x0A});
  return {{"LfRun", Repeat(0x0A, 511)}, {"SingleSyncsBetweenLfs", Concat({singleSyncs, {0xAF}})}};
}

class AssemblerOverflow : public testing::TestWithParam<OverflowRun> {};

INSTANTIATE_TEST_SUITE_P(Runs, AssemblerOverflow, testing::ValuesIn(OverflowRuns()),
                         test_support::RowName<OverflowRun>);

TEST_P(AssemblerOverflow, DropsTheFrameAtItsByte513) {
  const Bytes& run = GetParam().run;
  ProbedVeskSerial serial;
  serial.Feed(Concat({{0xAF, 0xAF}, Bytes(run.begin(), run.end() - 1)}));
  EXPECT_EQ(serial.m_bInFrame, 1);
  EXPECT_EQ(serial.m_nRxLen, 512);
  serial.Feed({run.back()});
  EXPECT_EQ(serial.m_bInFrame, 0);
  EXPECT_EQ(serial.m_nRxLen, 0);
  EXPECT_EQ(serial.m_nSyncCount, 0);
}

TEST(Assembler, WithoutAWindowStoresAndPostsNothing) {
  test_support::NotificationWindow window;  // registered, but never handed to the assembler
  ProbedVeskSerial serial;
  serial.Feed(kExampleRequest);
  EXPECT_EQ(Describe(serial.Settings()), Describe(kExampleStored));
  EXPECT_TRUE(window.Verdicts().empty());
}

TEST(Assembler, ConstructedHuntingWithAZeroedRecord) {
  ProbedVeskSerial serial;
  EXPECT_EQ(serial.m_nRxLen, 0);
  EXPECT_EQ(serial.m_nSyncCount, 0);
  EXPECT_EQ(serial.m_bInFrame, 0);
  EXPECT_EQ(Describe(serial.Settings()), Describe(ModuleSettings{}));
}

TEST(Assembler, KeepsNoNotificationForAGoneWindow) {
  ProbedVeskSerial serial;
  {
    test_support::NotificationWindow window;
    serial.SetNotify(window.Handle(), kNotifyMsg);
  }
  serial.Feed(kExampleRequest);  // posting fails harmlessly
  EXPECT_EQ(Describe(serial.Settings()), Describe(kExampleStored));
  EXPECT_EQ(serial.m_bInFrame, 0);
}

// --- Hand-over of the record to the window thread ---------------------------

TEST(Assembler, WindowReadsWholeRecordsWhileFramesArrive) {
  // A stand-in receive thread feeds good frames of two records that differ in
  // every field; the window side copies the record meanwhile and must only
  // ever see one of them whole (and ThreadSanitizer no race).
  ModuleSettings a = kDefaultSettings;
  const ModuleSettings b = test_support::OtherRecord();
  const Bytes frames = Concat({WriteFrame(a), WriteFrame(b)});
  const std::string wholeA = Describe(WithCmd(a, frames::kCommandWrite));
  const std::string wholeB = Describe(WithCmd(b, frames::kCommandWrite));
  const std::string initial = Describe(ModuleSettings{});

  constexpr std::size_t kPairs = 2000;
  test_support::NotificationWindow window;
  ProbedVeskSerial serial;
  serial.SetNotify(window.Handle(), kNotifyMsg);
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    for (std::size_t i = 0; i < kPairs; ++i) serial.Feed(frames);
    done = true;
  });
  std::size_t torn = 0;
  while (!done) {
    const std::string seen = Describe(serial.Settings());
    if (seen != wholeA && seen != wholeB && seen != initial) ++torn;
  }
  receiver.join();
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(Describe(serial.Settings()), wholeB);
  const auto verdicts = window.Verdicts();
  EXPECT_EQ(verdicts.size(), 2 * kPairs);
  EXPECT_TRUE(std::all_of(verdicts.begin(), verdicts.end(), [](WParam w) { return w == 0; }));
}

// --- End to end: a port on a pseudo-terminal, the module model at its far end

constexpr std::uint32_t kPort = 201;

class OverPseudoTerminal : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_ports.ok());
    ASSERT_TRUE(OpenPublishedTerminal(kPort, m_line));
    m_serial.SetNotify(m_window.Handle(), kNotifyMsg);
  }

  // Config returns once the receive thread listens: from then on nothing
  // that the module sends is lost.
  void OpenPort() { ASSERT_EQ(m_serial.Config(kPort, 9600, 0), 1) << m_serial.LastErrorText(); }

  // Plays the module for one request: reads the line until the model has a
  // whole request, sends its answer and returns the request.
  Bytes AnswerOneRequest() {
    std::uint8_t buffer[64];
    const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < giveUp) {
      auto got = m_line->Read(buffer, std::chrono::milliseconds(100));
      if (!got.ok()) break;
      for (const module_model::Reply& reply : m_module.Feed(std::span(buffer, got.value))) {
        for (const auto& part : reply.parts) EXPECT_TRUE(m_line->Write(part, kDeadline).ok());
        return {reply.request.begin(), reply.request.end()};
      }
    }
    ADD_FAILURE() << "no request reached the module";
    return {};
  }

  // Waits for the answer of one exchange and checks that it came alone, good.
  void AwaitOneGoodAnswer() {
    EXPECT_TRUE(m_window.WaitForVerdicts(0, 1));
    EXPECT_EQ(m_window.Verdicts(), std::vector<WParam>{0});
  }

  TempPortDirectory m_ports;
  std::unique_ptr<platform::PseudoTerminal> m_line;
  module_model::ModuleModel m_module{test_support::ThirdRecord()};
  test_support::NotificationWindow m_window;
  ProbedVeskSerial m_serial;  // goes first, closing the port before the line goes
};

TEST_F(OverPseudoTerminal, ReadAllBringsTheModuleRecord) {
  OpenPort();
  EXPECT_EQ(m_serial.ReadAll(), 1);
  EXPECT_EQ(AnswerOneRequest(), ReadFrame());
  AwaitOneGoodAnswer();
  EXPECT_EQ(Describe(m_serial.Settings()),
            Describe(WithCmd(test_support::ThirdRecord(), frames::kCommandRead)));
}

TEST_F(OverPseudoTerminal, WriteAllSetsTheModuleAndBringsItsRecord) {
  OpenPort();
  const ModuleSettings written = kDefaultSettings;
  EXPECT_EQ(m_serial.WriteAll(&written), 1);
  EXPECT_EQ(AnswerOneRequest(), kExampleRequest);
  AwaitOneGoodAnswer();
  EXPECT_EQ(Describe(m_module.Settings()), Describe(written));
  EXPECT_EQ(Describe(m_serial.Settings()), Describe(kExampleStored));
}

TEST_F(OverPseudoTerminal, WriteAllWithoutARecordOrAPortSendsNothing) {
  const ModuleSettings written = kDefaultSettings;
  EXPECT_EQ(m_serial.WriteAll(&written), 0);  // never opened
  EXPECT_EQ(m_serial.ReadAll(), 0);

  OpenPort();
  EXPECT_EQ(m_serial.WriteAll(nullptr), 0);
  // The next request is the first thing the module hears.
  EXPECT_EQ(m_serial.ReadAll(), 1);
  EXPECT_EQ(AnswerOneRequest(), ReadFrame());
  AwaitOneGoodAnswer();
  EXPECT_EQ(m_module.IgnoredBytes(), 0u);

  m_serial.Close();
  EXPECT_EQ(m_serial.WriteAll(&written), 0);
  EXPECT_EQ(m_serial.ReadAll(), 0);
  EXPECT_EQ(Describe(m_module.Settings()), Describe(test_support::ThirdRecord()));
}

TEST_F(OverPseudoTerminal, HalfFrameSurvivesCloseAndReopen) {
  const Bytes response = kExampleRequest;
  m_serial.Feed(Bytes(response.begin(), response.begin() + 12));
  ASSERT_EQ(m_serial.Config(kPort, 9600, 0), 1) << m_serial.LastErrorText();
  m_serial.Close();
  ASSERT_EQ(m_serial.Config(kPort, 19200, 2), 1) << m_serial.LastErrorText();
  m_serial.Close();  // the receive thread has ended: feeding from here is safe
  EXPECT_EQ(m_serial.m_bInFrame, 1);
  EXPECT_EQ(m_serial.m_nRxLen, 12);
  m_serial.Feed(Bytes(response.begin() + 12, response.end()));
  EXPECT_EQ(m_window.Verdicts(), std::vector<WParam>{0});
  EXPECT_EQ(Describe(m_serial.Settings()), Describe(kExampleStored));
}

TEST_F(OverPseudoTerminal, WindowReadsWholeRecordsWhileResponsesArrive) {
  // The module sends a stream of responses of two records; the window side
  // copies the record meanwhile, as it would on every notification.
  OpenPort();
  ModuleSettings other = kDefaultSettings;
  other.NetID = 0x77;
  other.RfFrequency = 915.00;
  const Bytes pair = Concat({kExampleRequest, WriteFrame(other)});
  const std::set<std::string> whole = {Describe(kExampleStored),
                                       Describe(WithCmd(other, frames::kCommandWrite))};
  constexpr std::size_t kPairs = 100;
  std::thread module([&] {
    for (std::size_t i = 0; i < kPairs; ++i) EXPECT_TRUE(m_line->Write(pair, kDeadline).ok());
  });
  std::size_t torn = 0;
  EXPECT_TRUE(m_window.WaitForVerdicts(0, 1));
  const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
  while (!m_window.WaitForVerdicts(0, 2 * kPairs, std::chrono::milliseconds(0)) &&
         std::chrono::steady_clock::now() < giveUp) {
    if (whole.count(Describe(m_serial.Settings())) == 0) ++torn;
    std::this_thread::yield();
  }
  module.join();
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(m_window.Verdicts(), std::vector<WParam>(2 * kPairs, 0));
}

}  // namespace
