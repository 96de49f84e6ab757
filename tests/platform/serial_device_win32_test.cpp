// The Win32 backend: errors in the system's own words, events, and serial
// devices over two wired ports (under Wine, two COM ports of the prefix
// linked to the two ends of a bridged pair of pseudo-terminals).

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/line_settings.h"
#include "platform/serial_device.h"
#include "platform/system_error.h"
#include "platform/win32/handles.h"
#include "tests/platform/stop_wins.h"
#include "tests/support/wine_test_ports.h"
#include "tests/support/row_name.h"

namespace {

using namespace std::chrono_literals;
using platform::ErrorCode;
using Bytes = std::vector<std::uint8_t>;

// FormatMessageA writes the system's message into a 512-byte buffer and returns the count of
// characters, which is zero when there is no message; trailing CR, LF and spaces are then cut.
std::string SystemText(DWORD error) {
  char text[512] = {};
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   error, 0, text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// One row holds a system error number and the code it must map to.
struct MappingCase {
  const char* name;
  DWORD systemError;
  ErrorCode code;
};

class ErrorFromSystem : public testing::TestWithParam<MappingCase> {};

TEST_P(ErrorFromSystem, MapsToOurCodeWithTheSystemsText) {
  const MappingCase& c = GetParam();
  // ErrorFromSystem takes an int, so the DWORD is cast on the way in and compared the same way
  // below.
  const platform::Error e = platform::ErrorFromSystem(static_cast<int>(c.systemError), "COM5");
  EXPECT_EQ(e.code, c.code);
  EXPECT_EQ(e.systemError, static_cast<int>(c.systemError));
  EXPECT_EQ(e.text, "COM5: " + SystemText(c.systemError));  // "COM5: Access is denied."
  // The line break that ends system messages must not reach the error text.
  EXPECT_NE(e.text.back(), '\n');
}

// More than one system error may share a code: access denied and sharing violation both mean busy.
// An error with no specific meaning, here out of memory, gives kOther.
INSTANTIATE_TEST_SUITE_P(
    Win32, ErrorFromSystem,
    testing::Values(MappingCase{"HeldByAnother", ERROR_ACCESS_DENIED, ErrorCode::kBusy},
                    MappingCase{"Sharing", ERROR_SHARING_VIOLATION, ErrorCode::kBusy},
                    MappingCase{"NoSuchPort", ERROR_FILE_NOT_FOUND, ErrorCode::kNoDevice},
                    MappingCase{"AdapterGone", ERROR_DEVICE_NOT_CONNECTED, ErrorCode::kNoDevice},
                    MappingCase{"NotATerminal", ERROR_INVALID_FUNCTION, ErrorCode::kNotSerialPort},
                    MappingCase{"RefusedSetting", ERROR_INVALID_PARAMETER, ErrorCode::kSettingRefused},
                    MappingCase{"Timeout", ERROR_SEM_TIMEOUT, ErrorCode::kTimedOut},
                    MappingCase{"Pulled", ERROR_BAD_COMMAND, ErrorCode::kHungUp},
                    MappingCase{"BadHandle", ERROR_INVALID_HANDLE, ErrorCode::kInvalidArgument},
                    MappingCase{"Other", ERROR_NOT_ENOUGH_MEMORY, ErrorCode::kOther}),
    test_support::RowName<MappingCase>);

TEST(ErrorFromSystemWithoutNumber, IsStillAFailure) {
  // Zero is no system error at all, yet the result is still a failure; with an empty context the
  // text has no "name: " prefix.
  const platform::Error e = platform::ErrorFromSystem(0, "");
  EXPECT_EQ(e.code, ErrorCode::kOther);
  EXPECT_EQ(e.text, "unknown failure");
}

TEST(Event, StaysSignalledOnceSignalled) {
  auto made = platform::MakeEvent();
  ASSERT_TRUE(made.ok()) << made.error.text;
  EXPECT_FALSE(platform::IsSignalled(*made.value));
  EXPECT_TRUE(platform::SignalEvent(*made.value).ok());
  // Signalling an event that is already signalled still succeeds.
  EXPECT_TRUE(platform::SignalEvent(*made.value).ok());
  EXPECT_TRUE(platform::IsSignalled(*made.value));
  // Asking twice gives the same answer, so IsSignalled does not clear the event.
  EXPECT_TRUE(platform::IsSignalled(*made.value));
}

TEST(OpenSerialPort, FailuresSayWhy) {
  // LPT1 is not a COM name, so no device is tried and the text names only the input.
  auto bad = platform::OpenSerialPort("LPT1");
  EXPECT_EQ(bad.error.code, ErrorCode::kUnknownPort);
  EXPECT_EQ(bad.error.text, "LPT1: not a port name");

  // The test relies on COM254 not existing on the machine.
  auto missing = platform::OpenSerialPort(platform::PortName(254));
  EXPECT_EQ(missing.error.code, ErrorCode::kNoDevice) << missing.error.text;
  // rfind at position 0 checks the prefix only; the rest is the system's own text.
  EXPECT_EQ(missing.error.text.rfind("COM254: ", 0), 0U) << missing.error.text;

  const auto notSerial = test_support::PortFromEnvironment("VESK7T_TEST_NOT_SERIAL");
  // Which port opens but is not serial depends on the machine, so the check runs only when the
  // environment names one.
  if (!notSerial) GTEST_SKIP() << "VESK7T_TEST_NOT_SERIAL=COM<k> names no such port";
  auto refused = platform::OpenSerialPort(platform::PortName(*notSerial));
  EXPECT_EQ(refused.error.code, ErrorCode::kNotSerialPort) << refused.error.text;
  EXPECT_EQ(refused.error.text, "COM" + std::to_string(*notSerial) + ": not a serial port");
}

TEST(Wait, WithoutStopEventFails) {
  EXPECT_EQ(platform::WaitForInputOrStop(nullptr, nullptr).error.code, ErrorCode::kInvalidArgument);
}

// Both ends of the wired pair, opened raw; whatever an earlier test left on
// the line is drained first.
class WiredPorts : public testing::Test {
 protected:
  void SetUp() override {
    const auto line = test_support::LinePorts();
    // Without a configured wired pair, every test of this fixture is skipped.
    if (!line) GTEST_SKIP() << test_support::kNoLine;
    m_numbers = *line;
    auto a = platform::OpenSerialPort(platform::PortName(m_numbers.first));
    ASSERT_TRUE(a.ok()) << a.error.text;
    auto b = platform::OpenSerialPort(platform::PortName(m_numbers.second));
    ASSERT_TRUE(b.ok()) << b.error.text;
    m_a = std::move(a.value);
    m_b = std::move(b.value);
    for (platform::SerialDevice* d : {m_a.get(), m_b.get()}) {
      // Both ends get the same rate and parity, so bytes pass between them unchanged.
      ASSERT_TRUE(platform::SetLine(*d, {115200, platform::Parity::kNone}).ok());
    }
    auto stop = platform::MakeEvent();
    ASSERT_TRUE(stop.ok());
    // Receive waits on this event, and a test may swap in a fresh one after signalling it.
    m_stop = std::move(stop.value);
    Drain(*m_a);
    Drain(*m_b);
  }

  // Reads until nothing has come for a while.
  static void Drain(platform::SerialDevice& d) {
    std::array<std::uint8_t, 4096> buffer{};
    // `quiet` counts empty reads in a row, 40 ms apart; any read with bytes resets it, so the
    // drain ends after about 200 ms with nothing arriving, or at once when a read fails.
    for (int quiet = 0; quiet < 5;) {
      std::this_thread::sleep_for(40ms);
      auto got = platform::ReadWaiting(d, buffer);
      quiet = got.ok() && got.value == 0 ? quiet + 1 : 0;
      if (!got.ok()) return;
    }
  }

  static void WriteAll(platform::SerialDevice& d, const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // An attempt may take only part of the bytes, so the rest is offered again from `sent`; a
      // failed attempt ends this helper through the assertion.
      auto put = platform::WriteAttempt(d, std::span(bytes).subspan(sent), 1000ms);
      ASSERT_TRUE(put.ok()) << put.error.text;
      sent += put.value;
    }
  }

  // Waits and reads as the receive thread does, until `count` bytes came.
  Bytes Receive(platform::SerialDevice& d, std::size_t count) {
    Bytes got;
    std::array<std::uint8_t, 1024> buffer{};
    while (got.size() < count) {
      auto woke = platform::WaitForInputOrStop(&d, m_stop.get());
      // A failed wait, a stop or a hang-up ends the loop early, so the caller sees a short result.
      if (!woke.ok() || woke.value.stopSignalled || woke.value.portHungUp) break;
      if (!woke.value.portReady) continue;
      auto waiting = platform::BytesWaiting(d);
      EXPECT_TRUE(waiting.ok()) << waiting.error.text;
      // A wake with portReady must mean at least one byte is waiting.
      EXPECT_GE(waiting.value, 1U);
      auto read = platform::ReadWaiting(d, buffer);
      if (!read.ok()) break;
      got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.value));
    }
    return got;
  }

  // COM numbers of the two ends, first for m_a and second for m_b.
  std::pair<std::uint32_t, std::uint32_t> m_numbers;
  platform::SerialHandle m_a;
  platform::SerialHandle m_b;
  platform::EventHandle m_stop;
};

TEST_F(WiredPorts, LabelsAndExclusiveHold) {
  EXPECT_EQ(platform::DeviceLabel(*m_a), "COM" + std::to_string(m_numbers.first));
  // Under Wine the second open is not checked for a busy refusal.
  if (test_support::UnderWine()) GTEST_SKIP() << test_support::kWineSkips;
  auto again = platform::OpenSerialPort(platform::PortName(m_numbers.first));
  EXPECT_EQ(again.error.code, ErrorCode::kBusy) << again.error.text;
}

TEST_F(WiredPorts, LineRecordAsSet) {
  ASSERT_TRUE(platform::SetLine(*m_a, {19200, platform::Parity::kEven}).ok());
  // A rate of zero is refused with kSettingRefused.
  EXPECT_EQ(platform::SetLine(*m_a, {0, platform::Parity::kNone}).code, ErrorCode::kSettingRefused);
  DCB dcb{};
  // GetCommState needs DCBlength set to the structure's size before the call.
  dcb.DCBlength = sizeof dcb;
  ASSERT_NE(::GetCommState(m_a->handle, &dcb), 0);
  EXPECT_EQ(dcb.BaudRate, 19200U);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  // Besides the rate, the line is 8 data bits, one stop bit, and no XON/XOFF or CTS flow control.
  EXPECT_EQ(dcb.fOutX, 0U);
  EXPECT_EQ(dcb.fInX, 0U);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0U);
  if (test_support::UnderWine()) GTEST_SKIP() << test_support::kWineSkips << " (parity, DTR, RTS)";
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
}

TEST_F(WiredPorts, BytesFlowBothWaysInOrderAndInputPurgeDropsWhatWaits) {
  Bytes block(5000);
  // i * 7 truncated to a byte runs through all 256 values before it repeats, since 7 and 256 share
  // no factor, so a lost or reordered byte shows.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  // The write runs on its own thread so b is read while a is still writing; writing all 5000 bytes
  // first could fill the line.
  std::thread writer([&] { WriteAll(*m_a, block); });
  EXPECT_EQ(Receive(*m_b, block.size()), block);
  writer.join();

  WriteAll(*m_b, {1, 2, 3});
  EXPECT_EQ(Receive(*m_a, 3), (Bytes{1, 2, 3}));

  WriteAll(*m_b, {9, 9, 9});
  // The pause lets the three bytes reach a before the purge.
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(platform::Purge(*m_a, platform::Queue::kInput).ok());
  auto waiting = platform::BytesWaiting(*m_a);
  ASSERT_TRUE(waiting.ok());
  EXPECT_EQ(waiting.value, 0U);
  WriteAll(*m_b, {4});
  // Only the byte sent after the purge arrives, so the purged ones do not come back later.
  EXPECT_EQ(Receive(*m_a, 1), Bytes{4});
}

TEST_F(WiredPorts, StopEndsAPendingReadAndLosesNoLaterByte) {
  // Nothing arrives: the wait sleeps on its pending read until stop comes.
  std::thread stopper([&] {
    // The wait below starts with nothing to read, and stop comes 300 ms later.
    std::this_thread::sleep_for(300ms);
    platform::SignalEvent(*m_stop);
  });
  auto woke = platform::WaitForInputOrStop(m_a.get(), m_stop.get());
  stopper.join();
  ASSERT_TRUE(woke.ok()) << woke.error.text;
  EXPECT_TRUE(woke.value.stopSignalled);

  // The stopped read took nothing with it: the next byte comes to the next wait.
  auto fresh = platform::MakeEvent();
  ASSERT_TRUE(fresh.ok());
  // The old event stays signalled, so Receive needs a fresh one or it would stop at once.
  m_stop = std::move(fresh.value);
  WriteAll(*m_b, {0x5A, 0xA5});
  EXPECT_EQ(Receive(*m_a, 2), (Bytes{0x5A, 0xA5}));

  // Stop wins over bytes that are there too.
  WriteAll(*m_b, {0x11});
  // The pause lets the byte arrive before stop is signalled, so both are ready at the wait.
  std::this_thread::sleep_for(200ms);
  platform::SignalEvent(*m_stop);
  ASSERT_NO_FATAL_FAILURE(ExpectTheStopToWin(m_a.get(), m_stop.get()));
}

TEST_F(WiredPorts, WriteAttemptTimesOutWhenTheFarSideStopsReading) {
  // Nobody reads b: the line fills, and then an attempt takes nothing.
  const Bytes chunk(1024, 0x55);
  platform::Result<std::size_t> put;
  // Up to 4096 attempts of 1 KiB, each allowed 300 ms; the loop ends at the first failure.
  for (int i = 0; i < 4096; ++i) {
    put = platform::WriteAttempt(*m_a, chunk, 300ms);
    if (!put.ok()) break;
  }
  EXPECT_EQ(put.error.code, ErrorCode::kTimedOut) << put.error.text;
  // The text is built from DeviceLabel, here the plain COM name.
  EXPECT_EQ(put.error.text, platform::DeviceLabel(*m_a) + ": the line took no byte within 300 ms");
  // Nothing of the attempt is left in flight: the port is still usable.
  ASSERT_TRUE(platform::Purge(*m_a, platform::Queue::kOutput).ok());
  // What reached b before the line filled is read away, so the next Receive sees only the new
  // byte.
  Drain(*m_b);
  WriteAll(*m_a, {7});
  // A single byte sent after the purge still reaches b.
  EXPECT_EQ(Receive(*m_b, 1), Bytes{7});
}

}  // namespace
