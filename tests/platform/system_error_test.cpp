#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using platform::ErrorCode;

TEST(ErrorFromSystem, MapsErrnoToOurCodeAndKeepsTheText) {
  const std::pair<int, ErrorCode> cases[] = {
      {ENOENT, ErrorCode::kNoDevice},       {ENODEV, ErrorCode::kNoDevice},
      {ENXIO, ErrorCode::kNoDevice},        {EBUSY, ErrorCode::kBusy},
      {EWOULDBLOCK, ErrorCode::kBusy},      {EACCES, ErrorCode::kAccessDenied},
      {EPERM, ErrorCode::kAccessDenied},    {ENOTTY, ErrorCode::kNotSerialPort},
      {EINVAL, ErrorCode::kSettingRefused}, {EIO, ErrorCode::kHungUp},
      {EBADF, ErrorCode::kInvalidArgument}, {ENOMEM, ErrorCode::kOther},
      {0, ErrorCode::kOther},
  };
  for (const auto& [errnum, code] : cases) {
    const platform::Error e = platform::ErrorFromSystem(errnum, "COM5 (/dev/ttyUSB4)");
    EXPECT_EQ(e.code, code) << errnum;
    EXPECT_EQ(e.systemError, errnum);
    EXPECT_FALSE(e.ok());
    EXPECT_TRUE(e.text.starts_with("COM5 (/dev/ttyUSB4): ")) << e.text;
  }
  EXPECT_EQ(platform::ErrorFromSystem(EBUSY, "COM5 (/dev/ttyUSB4)").text,
            "COM5 (/dev/ttyUSB4): Device or resource busy");
  // A lock held by another opener reads as busy, not "try again".
  EXPECT_EQ(platform::ErrorFromSystem(EWOULDBLOCK, "COM5").text, "COM5: Device or resource busy");
  EXPECT_EQ(platform::ErrorFromSystem(ENOENT, "").text, "No such file or directory");
}

}  // namespace
