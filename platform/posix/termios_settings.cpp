#include "platform/posix/termios_settings.h"

#include <array>
#include <string>
#include <utility>

namespace platform {

namespace {

constexpr std::array<std::pair<std::int32_t, speed_t>, 30> kSpeeds{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

}  // namespace

std::vector<std::int32_t> UsableBaudRates() {
  std::vector<std::int32_t> rates;
  for (const auto& [rate, speed] : kSpeeds) rates.push_back(rate);
  return rates;
}

std::optional<speed_t> SpeedOf(std::int32_t baud) {
  for (const auto& [rate, speed] : kSpeeds) {
    if (rate == baud) return speed;
  }
  return std::nullopt;
}

std::optional<std::int32_t> BaudOf(speed_t speed) {
  for (const auto& [rate, constant] : kSpeeds) {
    if (constant == speed) return rate;
  }
  return std::nullopt;
}

Result<termios> MakeLineTermios(const LineSetting& setting) {
  const std::optional<speed_t> speed = SpeedOf(setting.baud);
  if (!speed) {
    return {{},
            MakeError(ErrorCode::kSettingRefused, "",
                      "baud rate " + std::to_string(setting.baud) + " is not supported")};
  }

  // Start from nothing: every flag not named here is off, which is raw mode
  // (no echo, no line editing, no CR/LF translation, no break or signal
  // handling, no output processing, no IXON/IXOFF, no CRTSCTS, no HUPCL).
  termios t{};
  t.c_cflag = CS8 | CREAD | CLOCAL;
  if (setting.parity != Parity::kNone) {
    t.c_cflag |= PARENB;
    if (setting.parity == Parity::kOdd) t.c_cflag |= PARODD;
    t.c_iflag |= INPCK;
  }
  // A read returns as soon as one byte is there; with O_NONBLOCK an empty
  // queue then reads as EAGAIN, and 0 only ever means end of line (hang-up).
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, *speed);
  cfsetospeed(&t, *speed);
  return {t, {}};
}

}  // namespace platform
