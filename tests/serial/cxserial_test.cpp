// CXSerial over real pseudo-terminals: the port's far side is a
// PseudoTerminal published as COM<n> in a private port directory.

#include "serial/CXSerial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <thread>

#include "platform/line_settings.h"
#include "platform/linux/pseudo_terminal.h"
#include "tests/support/offered_line_settings.h"
#include "tests/support/published_terminal.h"
#include "tests/support/suspended_output.h"
#include "tests/support/temp_port_directory.h"
#include "tests/serial/recording_serial.h"
#include "tests/serial/whole_blocks.h"
#include "tests/support/row_name.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes Sequence(std::size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), std::uint8_t{0});
  return b;
}

// Processor time the whole test program uses during `wall` of idling.
std::chrono::milliseconds CpuUsedWhileIdle(std::chrono::milliseconds wall) {
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(wall);
  return std::chrono::milliseconds((std::clock() - before) * 1000 / CLOCKS_PER_SEC);
}

TEST(CXSerialClosed, RefusesEverythingButClose) {
  RecordingSerial s;
  EXPECT_EQ(s.IsOpen(), 0);
  EXPECT_EQ(s.Close(), 1);
  const std::uint8_t byte = 1;
  EXPECT_EQ(s.Write(&byte, 1), 0);
  EXPECT_EQ(s.LastErrorText(), "COM1: the port is not open");
  EXPECT_EQ(s.Write(nullptr, 0), 0);
  EXPECT_EQ(s.SetParams(9600, test_support::kNoParity), 0);
  EXPECT_EQ(s.StartThread(), 0);
  EXPECT_EQ(RecordingSerial::ThreadProc(&s), CXSerial::kExitNotOpen);
  EXPECT_EQ(s.StopThread(), 1);
  EXPECT_EQ(s.IsOpen(), 0);
}

class CXSerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.ok());
    for (std::uint32_t n : {200U, 201U}) {
      ASSERT_TRUE(OpenPublishedTerminal(n, m_far.emplace_back()));
    }
  }

  platform::PseudoTerminal& Far(std::uint32_t n = 200) { return *m_far.at(n - 200); }

  void FarWrites(const Bytes& bytes, std::uint32_t n = 200) {
    platform::Error e = Far(n).Write(bytes, 30s);
    ASSERT_TRUE(e.ok()) << e.text;
  }

  Bytes FarReads(std::size_t count, std::uint32_t n = 200) {
    Bytes got;
    std::uint8_t buffer[4096];
    while (got.size() < count) {
      auto r = Far(n).Read(buffer, 10s);
      if (!r.ok() || r.value == 0) break;
      got.insert(got.end(), buffer, buffer + r.value);
    }
    return got;
  }

  TempPortDirectory m_dir;
  std::vector<std::unique_ptr<platform::PseudoTerminal>> m_far;
};

TEST_F(CXSerialPort, OpenConfigSetParamsCloseAndExclusivity) {
  RecordingSerial s;
  ASSERT_EQ(s.Open(200, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(s.IsOpen(), 1);
  EXPECT_EQ(s.LastErrorText(), "");

  // Held by this object: nobody else gets it, root and this program included.
  EXPECT_EQ(PortExists(200), 0);
  RecordingSerial other;
  EXPECT_EQ(other.Open(200, 9600, test_support::kNoParity), 0);
  EXPECT_EQ(other.IsOpen(), 0);
  EXPECT_EQ(other.LastErrorText(), "COM200 (" + Far().DevicePath() + "): Device or resource busy");
  EXPECT_EQ(other.Config(200, 9600, test_support::kNoParity), 0);

  FarWrites({'a', 'b'});
  ASSERT_TRUE(s.WaitForBytes(2));
  // Same port: only the line changes; the thread keeps running.
  EXPECT_EQ(s.Config(200, 19200, test_support::kEvenParity), 1) << s.LastErrorText();
  EXPECT_EQ(s.SetParams(115200, test_support::kOddParity), 1) << s.LastErrorText();
  FarWrites({'c', 'd'});
  ASSERT_TRUE(s.WaitForBytes(4));
  EXPECT_EQ(s.Bytes(), (Bytes{'a', 'b', 'c', 'd'}));
  const auto callers = s.Callers();
  EXPECT_TRUE(std::all_of(callers.begin(), callers.end(),
                          [&](std::thread::id id) { return id == callers.front(); }));
  EXPECT_NE(callers.front(), std::this_thread::get_id());

  // Another number reopens, and the first port is free again.
  EXPECT_EQ(s.Config(201, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(PortExists(200), 1);
  EXPECT_EQ(PortExists(201), 0);
  // Open on an open object closes first, even for the same number.
  EXPECT_EQ(s.Open(201, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(s.Open(200, 4800, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(PortExists(201), 1);

  EXPECT_EQ(s.Close(), 1);
  EXPECT_EQ(s.IsOpen(), 0);
  EXPECT_EQ(s.ThreadExitCode(), CXSerial::kExitStopped);
  EXPECT_EQ(s.Close(), 1);
  EXPECT_EQ(PortExists(200), 1);
  EXPECT_EQ(s.SetParams(9600, test_support::kNoParity), 0);
}

struct FailedOpen {
  const char* name;
  std::uint32_t port;
  std::int32_t baud;
  std::int32_t parity;
  bool onPort200;     // the text starts with COM200 and its device
  const char* error;  // the rest of the text
};

class FailedOpens : public CXSerialPort, public testing::WithParamInterface<FailedOpen> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedOpens,
    testing::Values(
        FailedOpen{"NoDeviceKnown", 4000, 9600, 0, false, "COM4000: no device is known for this port"},
        FailedOpen{"NotASerialPort", 202, 9600, 0, false, "COM202 (/dev/null): not a serial port"},
        FailedOpen{"BaudRateRefused", 200, 12345, 0, true, ": baud rate 12345 is not supported"},
        FailedOpen{"ParityRefused", 200, 9600, 3, true,
                   ": parity 3 is not supported (0 none, 1 odd, 2 even)"}),
    test_support::RowName<FailedOpen>);

TEST_P(FailedOpens, LeaveTheObjectClosedAndThePortFree) {
  fs::create_symlink("/dev/null", m_dir.Path() + "/COM202");
  const FailedOpen& c = GetParam();
  const std::string text =
      (c.onPort200 ? "COM200 (" + Far().DevicePath() + ")" : std::string()) + c.error;
  RecordingSerial s;
  ASSERT_EQ(s.Open(201, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(s.Open(c.port, c.baud, c.parity), 0) << text;
  EXPECT_EQ(s.IsOpen(), 0) << text;
  EXPECT_EQ(s.LastErrorText(), text);
  EXPECT_EQ(PortExists(201), 1) << "the port open before is closed";
  EXPECT_EQ(PortExists(200), 1) << "a port that refused a setting is released";
  const std::uint8_t byte = 0;
  EXPECT_EQ(s.Write(&byte, 1), 0);
}

TEST_F(CXSerialPort, OpenDeviceByPathSharesTheOpenOfANumberedPort) {
  RecordingSerial s;
  ASSERT_EQ(s.OpenDevice(Far().DevicePath(), 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(PortExists(200), 0) << "held exclusively, as by number";
  FarWrites({'a'});
  ASSERT_TRUE(s.WaitForBytes(1));
  const std::uint8_t byte = 'b';
  EXPECT_EQ(s.Write(&byte, 1), 1) << s.LastErrorText();
  EXPECT_EQ(FarReads(1), Bytes{'b'});

  // A device reached by path has no number: Config with one opens that port.
  EXPECT_EQ(s.Config(201, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(PortExists(200), 1);

  EXPECT_EQ(s.OpenDevice(Far().DevicePath(), 12345, test_support::kNoParity), 0);
  EXPECT_EQ(s.LastErrorText(), Far().DevicePath() + ": baud rate 12345 is not supported");
  EXPECT_EQ(s.IsOpen(), 0);
  EXPECT_EQ(s.OpenDevice(m_dir.Path(), 9600, test_support::kNoParity), 0);
  EXPECT_EQ(s.LastErrorText(), m_dir.Path() + ": not a serial port");
  EXPECT_EQ(PortExists(200), 1);
  EXPECT_EQ(PortExists(201), 1);
}

TEST_F(CXSerialPort, PortExistsFollowsNameRuleAndDevice) {
  // COM9 and \\.\COM10 both reach the port directory.
  auto nine = platform::PseudoTerminal::Open().value;
  auto ten = platform::PseudoTerminal::Open().value;
  ASSERT_TRUE(nine && ten);
  ASSERT_TRUE(nine->Publish(9).ok());
  ASSERT_TRUE(ten->Publish(10).ok());
  fs::create_symlink("/dev/null", m_dir.Path() + "/COM202");
  fs::create_symlink("/dev/vesk7t-gone", m_dir.Path() + "/COM203");
  EXPECT_EQ(PortExists(9), 1);
  EXPECT_EQ(PortExists(10), 1);
  EXPECT_EQ(PortExists(200), 1);
  EXPECT_EQ(PortExists(202), 0);
  EXPECT_EQ(PortExists(203), 0);
  EXPECT_EQ(PortExists(4000), 0);
  EXPECT_EQ(PortExists(0), 0);
  // The probe holds nothing afterwards.
  RecordingSerial s;
  EXPECT_EQ(s.Open(10, 9600, test_support::kNoParity), 1) << s.LastErrorText();
}

using OfferedSettings = test_support::OfferedSettingsOn<CXSerialPort>;

INSTANTIATE_TEST_SUITE_P(TheWindowOffers, OfferedSettings, test_support::EveryOfferedSetting(),
                         test_support::OfferedSettingName);

TEST_P(OfferedSettings, AreTakenByAVirtualPort) {
  const auto& [baud, parity] = GetParam();
  const std::int32_t code = platform::ParityCode(parity.value);
  RecordingSerial s;
  EXPECT_EQ(s.Config(200, baud, code), 1) << baud << "/" << parity.label << ": " << s.LastErrorText();
  EXPECT_EQ(s.Open(201, baud, code), 1) << baud << "/" << parity.label << ": " << s.LastErrorText();
}

TEST_F(CXSerialPort, EveryByteArrivesOnceInOrderOnTheReceiveThread) {
  RecordingSerial s;
  ASSERT_EQ(s.Open(200, 115200, test_support::kNoParity), 1) << s.LastErrorText();

  Bytes expected;
  const Bytes small = {0xAF, 0xAF, 0x00, 0x00, 0x0D, 0x0A};
  const Bytes large = Sequence(5000);  // more than one read of 1024
  Bytes noise(1 << 20);
  std::mt19937 generator(7);
  std::generate(noise.begin(), noise.end(), [&] { return static_cast<std::uint8_t>(generator()); });

  for (const Bytes* block : {&small, &large, static_cast<const Bytes*>(&noise)}) {
    FarWrites(*block);
    expected.insert(expected.end(), block->begin(), block->end());
    ASSERT_TRUE(s.WaitForBytes(expected.size())) << s.Bytes().size() << " of " << expected.size();
  }
  EXPECT_EQ(s.Bytes(), expected);  // equal size: nothing twice, nothing extra
  const auto callers = s.Callers();
  const std::thread::id receiver = callers.front();
  EXPECT_NE(receiver, std::this_thread::get_id());
  EXPECT_EQ(std::count(callers.begin(), callers.end(), receiver),
            static_cast<std::ptrdiff_t>(callers.size()));
}

TEST_F(CXSerialPort, NothingIsHandedOverOnceStopThreadHasReturned) {
  RecordingSerial s;
  ASSERT_EQ(s.Open(200, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  std::atomic<bool> done{false};
  std::thread farSide([&] {
    const Bytes chunk = Sequence(256);
    while (!done.load()) {
      if (!Far().Write(chunk, 100ms).ok()) break;  // full: nobody reads any more
    }
  });
  ASSERT_TRUE(s.WaitForBytes(1024));
  EXPECT_EQ(s.StopThread(), 1);
  s.ForbidCalls();
  EXPECT_EQ(s.ThreadExitCode(), CXSerial::kExitStopped);
  FarWrites(Sequence(100), 201);  // unrelated traffic, and time for a stray call
  done = true;
  farSide.join();
  EXPECT_EQ(s.IsOpen(), 1);
  EXPECT_EQ(s.Close(), 1);
  EXPECT_EQ(s.ForbiddenCalls(), 0);
}

TEST_F(CXSerialPort, ThreadExitCodesAndAFailedWait) {
  RecordingSerial s;
  EXPECT_EQ(RecordingSerial::ThreadProc(&s), CXSerial::kExitNotOpen);
  ASSERT_EQ(s.Open(200, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(s.StopThread(), 1);
  EXPECT_EQ(s.ThreadExitCode(), CXSerial::kExitStopped);
  EXPECT_EQ(s.StopThread(), 1);  // nothing left to stop

  // The stop event is gone: the wait cannot be made, the body ends with 4 and
  // the port stays open without a receive thread.
  EXPECT_EQ(RecordingSerial::ThreadProc(&s), CXSerial::kExitWaitFailed);
  EXPECT_EQ(s.IsOpen(), 1);

  // Closed and opened again, it receives.
  EXPECT_EQ(s.Close(), 1);
  ASSERT_EQ(s.Open(200, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  FarWrites({0x11, 0x22});
  ASSERT_TRUE(s.WaitForBytes(2));
  EXPECT_EQ(s.Bytes(), (Bytes{0x11, 0x22}));
}

TEST_F(CXSerialPort, IdleOrHungUpPortDoesNotSpinAndStillCloses) {
  RecordingSerial s;
  ASSERT_EQ(s.Open(200, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  // A busy loop would use about all of the time; an idle one next to none.
  EXPECT_LT(CpuUsedWhileIdle(500ms), 250ms);

  FarWrites({'x', 'y'});
  ASSERT_TRUE(s.WaitForBytes(2));
  Far().HangUp();  // the USB adapter is pulled
  EXPECT_LT(CpuUsedWhileIdle(500ms), 250ms);

  const std::uint8_t byte = 0x42;
  EXPECT_EQ(s.Write(&byte, 1), 0);
  EXPECT_EQ(s.LastErrorText(), "COM200 (" + Far().DevicePath() + "): Input/output error");
  EXPECT_EQ(s.IsOpen(), 1);
  EXPECT_EQ(s.Close(), 1);
  EXPECT_EQ(s.IsOpen(), 0);
  EXPECT_EQ(s.ThreadExitCode(), CXSerial::kExitStopped);
  EXPECT_EQ(s.Bytes(), (Bytes{'x', 'y'}));
}

TEST_F(CXSerialPort, AHangUpIsToldOnceOnTheReceiveThreadAndLastsUntilClose) {
  RecordingSerial s;
  ASSERT_EQ(s.Open(200, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_FALSE(s.HungUp());
  FarWrites({'x', 'y'});
  ASSERT_TRUE(s.WaitForBytes(2));
  EXPECT_TRUE(s.HangUps().empty()) << "a live line is no hung-up one";

  Far().HangUp();  // the USB adapter is pulled
  ASSERT_TRUE(s.WaitForHangUp());
  EXPECT_TRUE(s.HungUp());
  const std::uint8_t byte = 0x42;
  EXPECT_EQ(s.Write(&byte, 1), 0);
  EXPECT_TRUE(s.HungUp());
  std::this_thread::sleep_for(100ms);  // and not told again
  const auto told = s.HangUps();
  ASSERT_EQ(told.size(), 1U);
  EXPECT_EQ(told.front().caller, s.Callers().front()) << "on the receive thread";
  EXPECT_EQ(told.front().bytesBefore, 2U);

  // Closed, the object holds no line to have hung up; a new one starts afresh.
  EXPECT_EQ(s.Close(), 1);
  EXPECT_FALSE(s.HungUp());
  ASSERT_EQ(s.Open(201, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_FALSE(s.HungUp());
  EXPECT_EQ(s.Write(&byte, 1), 1) << s.LastErrorText();
  EXPECT_EQ(FarReads(1, 201), Bytes{0x42});
  EXPECT_EQ(s.HangUps().size(), 1U);
}

TEST_F(CXSerialPort, WriteWithinGivesUpAtItsTimeWhenTheLineTakesNoMoreBytes) {
  // Write alone would go on for kMaxIdleAttempts seconds once nothing more goes.
  static constexpr auto kFarBelowWritesOwnBound = 2500ms;
  auto timed = [](auto write) {
    const auto start = std::chrono::steady_clock::now();
    const int result = write();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kFarBelowWritesOwnBound);
    return result;
  };
  const Bytes request = Sequence(25);
  const Bytes block(64 * 1024, 0x55);

  // A line that takes nothing at all.
  ASSERT_TRUE(SuspendOutput(Far(200).DevicePath()));
  RecordingSerial s;
  ASSERT_EQ(s.Open(200, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(timed([&] { return s.WriteWithin(request.data(), 25, 200ms); }), 0);
  EXPECT_EQ(s.LastErrorText(),
            "COM200 (" + Far(200).DevicePath() + "): the line took no byte within 200 ms");
  EXPECT_FALSE(s.HungUp());

  // A line that takes bytes: with time enough, the request goes out whole.
  ASSERT_EQ(s.Open(201, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  EXPECT_EQ(s.WriteWithin(request.data(), 25, 200ms), 1) << s.LastErrorText();
  EXPECT_EQ(FarReads(request.size(), 201), request);

  // Its far side reads nothing more: the line takes what it holds, then fills.
  EXPECT_EQ(timed([&] {
              return s.WriteWithin(block.data(), static_cast<std::uint32_t>(block.size()), 200ms);
            }),
            0);
  const std::string partly = s.LastErrorText();
  EXPECT_EQ(partly.rfind("COM201 (" + Far(201).DevicePath() + "): the line took only ", 0), 0U) << partly;
  EXPECT_TRUE(partly.ends_with(" of 65536 bytes within 200 ms")) << partly;
}

TEST_F(CXSerialPort, WriteSendsWholeBlocksInOrderOneWriterAtATime) {
  RecordingSerial s;
  ASSERT_EQ(s.Open(200, 115200, test_support::kNoParity), 1) << s.LastErrorText();

  EXPECT_EQ(s.Write(nullptr, 0), 1);
  EXPECT_EQ(s.Write(nullptr, 5), 0);
  EXPECT_EQ(s.LastErrorText(), "COM200 (" + Far().DevicePath() + "): no bytes to send");
  const std::uint8_t marker = 'Z';
  EXPECT_EQ(s.Write(&marker, 1), 1);
  EXPECT_EQ(FarReads(1), Bytes{'Z'});  // the empty block sent nothing

  const Bytes block = Sequence(5000);
  EXPECT_EQ(s.Write(block.data(), static_cast<std::uint32_t>(block.size())), 1);
  EXPECT_EQ(FarReads(block.size()), block);

  // Two writers at once: each block arrives whole, never interleaved.
  constexpr std::size_t kBlock = 3000;
  constexpr int kBlocksEach = 8;
  Bytes received;
  std::thread reader([&] { received = FarReads(2 * kBlock * kBlocksEach); });
  auto writer = [&](std::uint8_t letter) {
    const Bytes mine(kBlock, letter);
    for (int i = 0; i < kBlocksEach; ++i) {
      EXPECT_EQ(s.Write(mine.data(), static_cast<std::uint32_t>(mine.size())), 1);
    }
  };
  std::thread a(writer, 'A');
  std::thread b(writer, 'B');
  a.join();
  b.join();
  reader.join();
  ASSERT_EQ(received.size(), 2 * kBlock * kBlocksEach);
  EXPECT_TRUE(InWholeBlocks(received, kBlock));
}

TEST_F(CXSerialPort, WriteGivesUpWhenTheFarSideStopsReading) {
  RecordingSerial s;
  ASSERT_EQ(s.Open(200, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  // More than a pseudo-terminal holds unread: it fills, then every attempt
  // times out, and the bound ends the Write (a few seconds).
  const Bytes block(64 * 1024, 0x55);
  EXPECT_EQ(s.Write(block.data(), static_cast<std::uint32_t>(block.size())), 0);
  EXPECT_EQ(s.LastErrorText(),
            "COM200 (" + Far().DevicePath() + "): the line took no byte within 1000 ms");
  EXPECT_EQ(s.IsOpen(), 1);
  EXPECT_EQ(s.Close(), 1);
}

TEST_F(CXSerialPort, CloseEndsAWriteBlockedOnAnotherThreadBeforeReleasingThePort) {
  RecordingSerial s;
  ASSERT_EQ(s.Open(200, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  // Nobody reads the far side: the line fills and the Write waits in its
  // 1000 ms attempts. Close on this thread must end that wait, not free the
  // device under it.
  const Bytes block(64 * 1024, 0x55);
  std::atomic<int> written{-1};
  std::string writeError;
  std::thread writer([&] {
    written = s.Write(block.data(), static_cast<std::uint32_t>(block.size()));
    writeError = s.LastErrorText();
  });
  std::this_thread::sleep_for(200ms);  // well inside the first attempt's wait
  EXPECT_EQ(s.Close(), 1);
  writer.join();
  EXPECT_EQ(written, 0);
  // Ended by the Close, not by the attempts running out.
  EXPECT_EQ(writeError, "COM200 (" + Far().DevicePath() + "): the port was closed during the write");
  EXPECT_EQ(s.IsOpen(), 0);

  // The object is whole: it opens and writes again.
  ASSERT_EQ(s.Open(201, 9600, test_support::kNoParity), 1) << s.LastErrorText();
  const std::uint8_t marker = 'M';
  EXPECT_EQ(s.Write(&marker, 1), 1);
  EXPECT_EQ(FarReads(1, 201), Bytes{'M'});
}

}  // namespace
