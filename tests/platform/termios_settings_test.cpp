#include "platform/termios_settings.h"

#include <gtest/gtest.h>

#include "platform/line_settings.h"

namespace {

using platform::MakeLineTermios;

constexpr tcflag_t kRawInputOff = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                  IXON | IXOFF | IXANY | IGNPAR;
constexpr tcflag_t kLocalOff = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

TEST(LineTermios, NineteenTwoHundredEvenParity) {
  const platform::Result<termios> r = MakeLineTermios(19200, platform::kEvenParity);
  ASSERT_TRUE(r.ok()) << r.error.text;
  const termios& t = r.value;
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_EQ(cfgetispeed(&t), B19200);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(t.c_cflag & PARENB, 0U);
  EXPECT_EQ(t.c_cflag & PARODD, 0U);
  EXPECT_NE(t.c_iflag & INPCK, 0U);
}

TEST(LineTermios, EveryParityAndRateTheWindowOffers) {
  struct Parity {
    std::int32_t code;
    tcflag_t cflag;  // of PARENB | PARODD
    bool checked;    // INPCK
  };
  const Parity parities[] = {{platform::kNoParity, 0, false},
                             {platform::kOddParity, PARENB | PARODD, true},
                             {platform::kEvenParity, PARENB, true}};
  const std::pair<std::int32_t, speed_t> rates[] = {{1200, B1200},   {2400, B2400},
                                                    {4800, B4800},   {9600, B9600},
                                                    {19200, B19200}, {38400, B38400},
                                                    {57600, B57600}, {115200, B115200}};
  for (const auto& [baud, speed] : rates) {
    for (const Parity& p : parities) {
      SCOPED_TRACE(testing::Message() << baud << " baud, parity " << p.code);
      const platform::Result<termios> r = MakeLineTermios(baud, p.code);
      ASSERT_TRUE(r.ok()) << r.error.text;
      const termios& t = r.value;
      EXPECT_EQ(cfgetospeed(&t), speed);
      EXPECT_EQ(cfgetispeed(&t), speed);
      // 8 data bits, 1 stop bit, receiver on, modem status ignored.
      EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
      EXPECT_EQ(t.c_cflag & CSTOPB, 0U);
      EXPECT_NE(t.c_cflag & CREAD, 0U);
      EXPECT_NE(t.c_cflag & CLOCAL, 0U);
      EXPECT_EQ(t.c_cflag & (PARENB | PARODD), p.cflag);
      EXPECT_EQ((t.c_iflag & INPCK) != 0, p.checked);
      // No flow control, nothing held back on close.
      EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0U);
      // Raw: no translation, no echo, no line editing, no output processing.
      EXPECT_EQ(t.c_iflag & kRawInputOff, 0U);
      EXPECT_EQ(t.c_lflag & kLocalOff, 0U);
      EXPECT_EQ(t.c_oflag & OPOST, 0U);
      EXPECT_EQ(t.c_cc[VMIN], 1);
      EXPECT_EQ(t.c_cc[VTIME], 0);
    }
  }
}

TEST(LineTermios, RefusesWhatTermiosCannotExpress) {
  const std::pair<std::int32_t, std::int32_t> refused[] = {
      {12345, 0}, {9601, 0}, {0, 0}, {-9600, 0}, {14400, 0}, {4000001, 0},
      {9600, 3},  {9600, 4}, {9600, -1}};
  for (const auto& [baud, parity] : refused) {
    const platform::Result<termios> r = MakeLineTermios(baud, parity);
    EXPECT_FALSE(r.ok()) << baud << " baud, parity " << parity;
    EXPECT_EQ(r.error.code, platform::ErrorCode::kSettingRefused);
    EXPECT_FALSE(r.error.text.empty());
  }
  EXPECT_EQ(MakeLineTermios(12345, 0).error.text, "baud rate 12345 is not supported");
}

TEST(LineTermios, FastRatesTermiosKnows) {
  EXPECT_EQ(platform::SpeedOf(921600), B921600);
  EXPECT_EQ(platform::SpeedOf(4000000), B4000000);
  EXPECT_EQ(platform::SpeedOf(50), B50);
}

}  // namespace
