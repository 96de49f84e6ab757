// The serial device stand-ins over real pseudo-terminals.

#include "platform/serial_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/line_settings.h"
#include "platform/linux/pseudo_terminal.h"
#include "tests/support/offered_line_settings.h"
#include "tests/support/published_terminal.h"
#include "tests/platform/stop_wins.h"
#include "tests/support/temp_port_directory.h"
#include "tests/support/row_name.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ErrorCode;

// The fixture publishes its pseudo-terminal under this number, and the tests then ask for "COM200"
// by name, so the two must agree.
constexpr std::uint32_t kPort = 200;

// Each test gets a temporary port directory and a pseudo-terminal whose far end the test drives as
// the other side of the line.
class VirtualPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.ok());
    // The directory must be ready first, because publishing puts the COM200 link in it, as the
    // last test in this file checks.
    ASSERT_TRUE(OpenPublishedTerminal(kPort, m_far));
  }

  platform::SerialHandle OpenPort() {
    // The literal is `\\.\COM200`, a name with the Win32 device prefix; the label test below
    // expects the same plain "COM200 (...)" label as the bare name gives. On failure the test is
    // marked failed but a null handle comes back, so callers assert on it.
    auto opened = platform::OpenSerialPort("\\\\.\\COM200");
    EXPECT_TRUE(opened.ok()) << opened.error.text;
    return std::move(opened.value);
  }

  // Everything the far side receives within `timeout` of silence.
  std::vector<std::uint8_t> FarSideReads(std::size_t expected) {
    std::vector<std::uint8_t> got;
    std::uint8_t buffer[4096];
    // The loop stops once `expected` bytes are in, when a read fails, or when a read returns zero
    // within its 5 s, so callers compare a possibly short result.
    while (got.size() < expected) {
      auto r = m_far->Read(buffer, 5s);
      if (!r.ok() || r.value == 0) break;
      got.insert(got.end(), buffer, buffer + r.value);
    }
    return got;
  }

  TempPortDirectory m_dir;
  std::unique_ptr<platform::PseudoTerminal> m_far;
};

TEST_F(VirtualPort, OpensByNameAsVirtualLineWithLabel) {
  platform::SerialHandle port = OpenPort();
  ASSERT_TRUE(port);
  EXPECT_TRUE(platform::IsVirtualLine(*port));
  EXPECT_EQ(platform::DeviceLabel(*port), "COM200 (" + m_far->DevicePath() + ")");
}

TEST_F(VirtualPort, ExclusiveAgainstEveryOtherOpenerEvenRoot) {
  platform::SerialHandle port = OpenPort();
  ASSERT_TRUE(port);
  // A second opener is refused while the first handle lives, with the device path in the text.
  auto second = platform::OpenSerialPort("COM200");
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(second.error.code, ErrorCode::kBusy);
  EXPECT_EQ(second.error.text, "COM200 (" + m_far->DevicePath() + "): Device or resource busy");
  // The refused opener must not have lifted the holder's exclusivity.
  auto third = platform::OpenSerialPort("COM200");
  // If the refused second open had cleared the holder's exclusive flag, this third one would
  // succeed.
  EXPECT_EQ(third.error.code, ErrorCode::kBusy);

  // Releasing the holder lifts the hold, so a fresh open then succeeds.
  port.reset();
  auto again = platform::OpenSerialPort("COM200");
  EXPECT_TRUE(again.ok()) << again.error.text;
}

// One row holds a port name to open and the exact error code and text it must give; `name` labels
// the row through RowName.
struct OpenFailure {
  const char* name;
  const char* port;
  ErrorCode code;
  const char* text;
};

class OpenFailures : public VirtualPort, public testing::WithParamInterface<OpenFailure> {};

// COM201 and COM202 are links that SayWhy makes, COM203 has no link at all, and PORT7 is not a COM
// name, so its text carries no device path.
INSTANTIATE_TEST_SUITE_P(
    Ports, OpenFailures,
    testing::Values(OpenFailure{"LinkToNull", "COM201", ErrorCode::kNotSerialPort,
                                "COM201 (/dev/null): not a serial port"},
                    OpenFailure{"LinkToNothing", "COM202", ErrorCode::kNoDevice,
                                "COM202 (/dev/vesk7t-no-such-device): No such file or directory"},
                    OpenFailure{"NoDeviceKnown", "COM203", ErrorCode::kUnknownPort,
                                "COM203: no device is known for this port"},
                    OpenFailure{"NotAPortName", "PORT7", ErrorCode::kUnknownPort,
                                "PORT7: not a port name"}),
    test_support::RowName<OpenFailure>);

TEST_P(OpenFailures, SayWhy) {
  // Every row makes both links, so only the row's own port decides the result.
  fs::create_symlink("/dev/null", m_dir.Path() + "/COM201");
  fs::create_symlink("/dev/vesk7t-no-such-device", m_dir.Path() + "/COM202");
  const OpenFailure& c = GetParam();
  auto r = platform::OpenSerialPort(c.port);
  EXPECT_FALSE(r.ok()) << c.port;
  EXPECT_EQ(r.error.code, c.code) << c.port;
  EXPECT_EQ(r.error.text, c.text);
}

TEST_F(VirtualPort, OpensByPathWithTheSameHoldAndChecks) {
  auto byPath = platform::OpenSerialDevice(m_far->DevicePath());
  ASSERT_TRUE(byPath.ok()) << byPath.error.text;
  EXPECT_TRUE(platform::IsVirtualLine(*byPath.value));
  // Reached by path, the label is the bare path with no COM name.
  EXPECT_EQ(platform::DeviceLabel(*byPath.value), m_far->DevicePath());
  // One hold, whichever way the device was reached.
  EXPECT_EQ(platform::OpenSerialPort("COM200").error.code, ErrorCode::kBusy);
  // A second open by path is refused as well, not only one by name.
  EXPECT_EQ(platform::OpenSerialDevice(m_far->DevicePath()).error.code, ErrorCode::kBusy);
  byPath.value.reset();
  platform::SerialHandle byName = OpenPort();
  ASSERT_TRUE(byName);
  // The reverse holds too: a hold taken by name blocks an open by path.
  EXPECT_EQ(platform::OpenSerialDevice(m_far->DevicePath()).error.code, ErrorCode::kBusy);
}

struct PathFailure {
  const char* name;
  const char* path;  // null: the port directory
  ErrorCode code;
  const char* error;  // the text after the path
};

class PathFailures : public VirtualPort, public testing::WithParamInterface<PathFailure> {};

// The Directory row opens the port directory itself. In the Empty row the path is "", so the
// expected text is just "no device path".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathFailures,
    testing::Values(PathFailure{"Null", "/dev/null", ErrorCode::kNotSerialPort, ": not a serial port"},
                    PathFailure{"Directory", nullptr, ErrorCode::kNotSerialPort, ": not a serial port"},
                    PathFailure{"Nothing", "/dev/vesk7t-no-such-device", ErrorCode::kNoDevice,
                                ": No such file or directory"},
                    PathFailure{"Empty", "", ErrorCode::kInvalidArgument, "no device path"}),
    test_support::RowName<PathFailure>);

TEST_P(PathFailures, SayWhy) {
  const PathFailure& c = GetParam();
  const std::string path = c.path != nullptr ? c.path : m_dir.Path();
  auto r = platform::OpenSerialDevice(path);
  EXPECT_EQ(r.error.code, c.code) << path;
  // For example, the Null row expects "/dev/null" + ": not a serial port" = "/dev/null: not a
  // serial port".
  EXPECT_EQ(r.error.text, path + c.error);
}

using OfferedSettings = test_support::OfferedSettingsOn<VirtualPort>;

// Each baud and parity pair from EveryOfferedSetting becomes its own test, named by
// OfferedSettingName.
INSTANTIATE_TEST_SUITE_P(TheWindowOffers, OfferedSettings, test_support::EveryOfferedSetting(),
                         test_support::OfferedSettingName);

TEST_P(OfferedSettings, AreTakenByTheVirtualPort) {
  // The parameter pairs a baud rate with a parity entry that carries both the value passed to
  // SetLine and a label for the failure message.
  const auto& [baud, parity] = GetParam();
  platform::SerialHandle port = OpenPort();
  ASSERT_TRUE(port);
  platform::Error e = platform::SetLine(*port, {baud, parity.value});
  EXPECT_TRUE(e.ok()) << baud << "/" << parity.label << ": " << e.text;
}

TEST_F(VirtualPort, RefusesAnImpossibleRate) {
  platform::SerialHandle port = OpenPort();
  ASSERT_TRUE(port);
  // 12345 is not a rate the line accepts, so SetLine refuses it with kSettingRefused and names the
  // rate.
  platform::Error refused = platform::SetLine(*port, {12345, platform::Parity::kNone});
  EXPECT_EQ(refused.code, ErrorCode::kSettingRefused);
  EXPECT_EQ(refused.text, "COM200 (" + m_far->DevicePath() + "): baud rate 12345 is not supported");
}

TEST_F(VirtualPort, BytesFlowBothWaysAndInputPurgeDropsWhatWaits) {
  platform::SerialHandle port = OpenPort();
  ASSERT_TRUE(port);
  ASSERT_TRUE(platform::SetLine(*port, {9600, platform::Parity::kNone}).ok());

  // NUL, CR, LF and 0xFF are sent; the far side must get them unchanged, so the line neither
  // translates nor drops bytes.
  const std::vector<std::uint8_t> out = {0xAF, 0xAF, 0x00, 0x0D, 0x0A, 0xFF};
  auto put = platform::WriteAttempt(*port, out, 1000ms);
  ASSERT_TRUE(put.ok()) << put.error.text;
  EXPECT_EQ(put.value, out.size());
  EXPECT_EQ(FarSideReads(out.size()), out);

  // Nothing waits: a read takes nothing and does not block.
  std::uint8_t buffer[1024];
  // With nothing waiting, ReadWaiting returns at once with zero rather than blocking.
  auto none = platform::ReadWaiting(*port, buffer);
  ASSERT_TRUE(none.ok()) << none.error.text;
  EXPECT_EQ(none.value, 0U);

  std::vector<std::uint8_t> in(3000);
  // iota on std::uint8_t wraps, so the 3000 bytes run 0 to 255 and start over; at more than one
  // 1024-byte buffer, several waits are needed.
  std::iota(in.begin(), in.end(), std::uint8_t{0});
  ASSERT_TRUE(m_far->Write(in, 5s).ok());
  platform::EventHandle stop = platform::MakeEvent().value;
  std::vector<std::uint8_t> got;
  while (got.size() < in.size()) {
    auto woke = platform::WaitForInputOrStop(port.get(), stop.get());
    ASSERT_TRUE(woke.ok());
    ASSERT_TRUE(woke.value.portReady);
    // A wake with portReady must mean at least one byte is waiting before the read.
    auto waiting = platform::BytesWaiting(*port);
    ASSERT_TRUE(waiting.ok());
    EXPECT_GT(waiting.value, 0U);
    auto r = platform::ReadWaiting(*port, buffer);
    ASSERT_TRUE(r.ok()) << r.error.text;
    got.insert(got.end(), buffer, buffer + r.value);
  }
  EXPECT_EQ(got, in);

  // Bytes that wait are gone after an input purge.
  ASSERT_TRUE(m_far->Write(out, 5s).ok());
  auto woke = platform::WaitForInputOrStop(port.get(), stop.get());
  ASSERT_TRUE(woke.ok() && woke.value.portReady);
  // The purge comes only after the wait reported input, so the six bytes are known to be on our
  // side when they are dropped.
  ASSERT_TRUE(platform::Purge(*port, platform::Queue::kInput).ok());
  auto waiting = platform::BytesWaiting(*port);
  ASSERT_TRUE(waiting.ok());
  EXPECT_EQ(waiting.value, 0U);
}

TEST_F(VirtualPort, WriteAttemptTimesOutWhenTheFarSideStopsReading) {
  platform::SerialHandle port = OpenPort();
  ASSERT_TRUE(port);
  const std::vector<std::uint8_t> chunk(1024, 0x55);
  std::size_t queued = 0;
  platform::Result<std::size_t> put;
  // A pseudo-terminal holds some tens of KiB; the bound keeps a fault from looping.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Each attempt may wait 50 ms; the loop ends at the first failure, which must be the timeout
    // and not another error.
    put = platform::WriteAttempt(*port, chunk, 50ms);
    if (!put.ok()) break;
    queued += put.value;
  }
  EXPECT_EQ(put.error.code, ErrorCode::kTimedOut) << put.error.text;
  EXPECT_EQ(put.error.text, "COM200 (" + m_far->DevicePath() + "): the line took no byte within 50 ms");
  EXPECT_GT(queued, 0U);

  // An output purge on a virtual line leaves what the far side has received.
  ASSERT_TRUE(platform::Purge(*port, platform::Queue::kOutput).ok());
  // A new attempt still takes nothing, because the bytes already at the far side still fill its
  // buffer.
  EXPECT_EQ(platform::WriteAttempt(*port, chunk, 50ms).error.code, ErrorCode::kTimedOut);
  // Everything counted as queued can still be read at the far end.
  EXPECT_EQ(FarSideReads(queued).size(), queued);

  // An empty span succeeds with zero bytes instead of timing out.
  auto empty = platform::WriteAttempt(*port, {}, 50ms);
  EXPECT_TRUE(empty.ok());
  EXPECT_EQ(empty.value, 0U);
}

TEST_F(VirtualPort, WaitReportsStopFirstAndHangUpOfTheFarSide) {
  platform::SerialHandle port = OpenPort();
  ASSERT_TRUE(port);
  platform::EventHandle stop = platform::MakeEvent().value;
  ASSERT_TRUE(stop);
  // A new event starts unsignalled.
  EXPECT_FALSE(platform::IsSignalled(*stop));

  const std::uint8_t byte = 0x42;
  ASSERT_TRUE(m_far->Write({&byte, 1}, 5s).ok());
  auto woke = platform::WaitForInputOrStop(port.get(), stop.get());
  ASSERT_TRUE(woke.ok());
  EXPECT_TRUE(woke.value.portReady);
  EXPECT_FALSE(woke.value.stopSignalled);
  // With one byte in and no stop, only portReady is set.
  EXPECT_FALSE(woke.value.portHungUp);

  // Both ready: the stop event shows, so the caller can let it win.
  ASSERT_TRUE(platform::SignalEvent(*stop).ok());
  // A second signal also succeeds, and the event stays signalled.
  ASSERT_TRUE(platform::SignalEvent(*stop).ok());
  EXPECT_TRUE(platform::IsSignalled(*stop));
  ASSERT_NO_FATAL_FAILURE(ExpectTheStopToWin(port.get(), stop.get()));

  // Pulled adapter: the port is readable for ever, with nothing to read.
  platform::EventHandle idle = platform::MakeEvent().value;
  m_far->HangUp();
  woke = platform::WaitForInputOrStop(port.get(), idle.get());
  ASSERT_TRUE(woke.ok());
  EXPECT_TRUE(woke.value.portHungUp);
  // After a hang-up the wait reports the port both hung up and ready.
  EXPECT_TRUE(woke.value.portReady);
  std::uint8_t buffer[16];
  EXPECT_FALSE(platform::ReadWaiting(*port, buffer).ok());
  EXPECT_FALSE(platform::BytesWaiting(*port).ok());
  auto put = platform::WriteAttempt(*port, {&byte, 1}, 50ms);
  // Reads and byte counts fail, and a write fails with kHungUp rather than timing out.
  EXPECT_EQ(put.error.code, ErrorCode::kHungUp) << put.error.text;
}

TEST(Wait, WithoutStopEventFails) {
  // With no stop event the wait fails with kInvalidArgument rather than waiting.
  auto woke = platform::WaitForInputOrStop(nullptr, nullptr);
  EXPECT_FALSE(woke.ok());
  EXPECT_EQ(woke.error.code, ErrorCode::kInvalidArgument);
}

TEST(PseudoTerminalPublishing, PublishesOnceAndUnpublishesOnClose) {
  TempPortDirectory dir;
  ASSERT_TRUE(dir.ok());
  auto a = platform::PseudoTerminal::Open().value;
  auto b = platform::PseudoTerminal::Open().value;
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->Publish(200).ok());
  // Publishing a second terminal under the same number is refused as busy, and the link still
  // points at the first one.
  EXPECT_EQ(b->Publish(200).code, ErrorCode::kBusy);
  EXPECT_EQ(fs::read_symlink(dir.Path() + "/COM200"), a->DevicePath());
  // The port directory is open to its owner alone.
  EXPECT_EQ((fs::status(dir.Path()).permissions() & fs::perms::all), fs::perms::owner_all);
  a.reset();
  // Closing the first terminal removes its link.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir.Path() + "/COM200")));
}

}  // namespace
