/*
 * Checks platform::MakeLineTermios, which builds a termios from a baud rate and a parity, and
 * platform::SpeedOf, which maps a baud number to a speed_t. One test spells out a single line; a
 * grid of eight rates by three parities, 24 instances, checks both speeds, 8N1 framing, the parity
 * bits, the parity check and raw mode on each. Rates that termios has no constant for must come
 * back as kSettingRefused with a text saying so.
 */
#include "platform/posix/termios_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "platform/line_settings.h"
#include "tests/support/row_name.h"

namespace {

using platform::MakeLineTermios;

// Input flags raw mode must leave clear: any of them would drop, mark, strip or translate received
// bytes, or treat XON/XOFF as flow control.
constexpr tcflag_t kRawInputOff =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IGNPAR;
// Local flags raw mode must leave clear: echo, canonical line editing, signal characters and
// extended input processing.
constexpr tcflag_t kLocalOff = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

// Even parity means PARENB set, PARODD clear, and INPCK set so received parity is checked.
TEST(LineTermios, NineteenTwoHundredEvenParity) {
  const platform::Result<termios> r = MakeLineTermios({19200, platform::Parity::kEven});
  ASSERT_TRUE(r.ok()) << r.error.text;
  const termios& t = r.value;
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_EQ(cfgetispeed(&t), B19200);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(t.c_cflag & PARENB, 0U);
  EXPECT_EQ(t.c_cflag & PARODD, 0U);
  EXPECT_NE(t.c_iflag & INPCK, 0U);
}

// Pairs a baud number with the termios constant that both speeds must read back as.
struct Rate {
  std::int32_t baud;
  speed_t speed;
};

// `label` is appended to the test's name; `cflag` is the expected value of just the PARENB and
// PARODD bits.
struct ParityRow {
  const char* label;
  platform::Parity parity;
  tcflag_t cflag;  // of PARENB | PARODD
  bool checked;    // INPCK
};

class EveryRateAndParity : public testing::TestWithParam<std::tuple<Rate, ParityRow>> {};

// Combine crosses every Rate with every ParityRow, giving 24 instances.
INSTANTIATE_TEST_SUITE_P(
    TheWindowOffers, EveryRateAndParity,
    testing::Combine(testing::Values(Rate{1200, B1200}, Rate{2400, B2400}, Rate{4800, B4800},
                                     Rate{9600, B9600}, Rate{19200, B19200}, Rate{38400, B38400},
                                     Rate{57600, B57600}, Rate{115200, B115200}),
                     testing::Values(ParityRow{"NoParity", platform::Parity::kNone, 0, false},
                                     ParityRow{"OddParity", platform::Parity::kOdd, PARENB | PARODD, true},
                                     ParityRow{"EvenParity", platform::Parity::kEven, PARENB, true})),
    [](const testing::TestParamInfo<std::tuple<Rate, ParityRow>>& row) {
      // For example, 9600 with odd parity is named "Baud9600OddParity".
      return "Baud" + std::to_string(std::get<0>(row.param).baud) + std::get<1>(row.param).label;
    });

TEST_P(EveryRateAndParity, MakesARawEightBitLine) {
  const auto& [rate, p] = GetParam();
  const platform::Result<termios> r = MakeLineTermios({rate.baud, p.parity});
  ASSERT_TRUE(r.ok()) << r.error.text;
  const termios& t = r.value;
  EXPECT_EQ(cfgetospeed(&t), rate.speed);
  EXPECT_EQ(cfgetispeed(&t), rate.speed);
  // 8 data bits, 1 stop bit, receiver on, modem status ignored.
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // CSTOPB clear means one stop bit.
  EXPECT_EQ(t.c_cflag & CSTOPB, 0U);
  EXPECT_NE(t.c_cflag & CREAD, 0U);
  // CLOCAL set ignores the modem status lines, so the line does not wait for carrier.
  EXPECT_NE(t.c_cflag & CLOCAL, 0U);
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD), p.cflag);
  EXPECT_EQ((t.c_iflag & INPCK) != 0, p.checked);
  // No flow control, nothing held back on close.
  EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0U);
  // Raw: no translation, no echo, no line editing, no output processing.
  EXPECT_EQ(t.c_iflag & kRawInputOff, 0U);
  EXPECT_EQ(t.c_lflag & kLocalOff, 0U);
  EXPECT_EQ(t.c_oflag & OPOST, 0U);
  // VMIN 1 with VTIME 0 makes a read block until at least one byte has come, with no inter-byte
  // timer.
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

struct RefusedCase {
  const char* name;
  std::int32_t baud;
};

class RefusedLine : public testing::TestWithParam<RefusedCase> {};

// The rows cover rates between termios's constants (9601 is one off 9600), zero, a negative rate,
// and 4000001, one past the 4000000 that SpeedOf accepts.
INSTANTIATE_TEST_SUITE_P(TermiosCannotExpress, RefusedLine,
                         testing::Values(RefusedCase{"Baud12345", 12345}, RefusedCase{"Baud9601", 9601},
                                         RefusedCase{"BaudZero", 0}, RefusedCase{"BaudNegative", -9600},
                                         RefusedCase{"Baud14400", 14400},
                                         RefusedCase{"Baud4000001", 4000001}),
                         test_support::RowName<RefusedCase>);

// Only the code and a non-empty text are checked here; the exact wording is pinned by
// RefusalSaysWhatIsNotSupported.
TEST_P(RefusedLine, IsASettingRefused) {
  const RefusedCase& c = GetParam();
  const platform::Result<termios> r = MakeLineTermios({c.baud, platform::Parity::kNone});
  EXPECT_FALSE(r.ok()) << c.baud << " baud";
  EXPECT_EQ(r.error.code, platform::ErrorCode::kSettingRefused);
  EXPECT_FALSE(r.error.text.empty());
}

TEST(LineTermios, RefusalSaysWhatIsNotSupported) {
  EXPECT_EQ(MakeLineTermios({12345, platform::Parity::kNone}).error.text,
            "baud rate 12345 is not supported");
}

// SpeedOf accepts rates outside the grid too, from 50 up to 4000000, wherever termios has a
// constant for them.
TEST(LineTermios, FastRatesTermiosKnows) {
  EXPECT_EQ(platform::SpeedOf(921600), B921600);
  EXPECT_EQ(platform::SpeedOf(4000000), B4000000);
  EXPECT_EQ(platform::SpeedOf(50), B50);
}

}  // namespace
