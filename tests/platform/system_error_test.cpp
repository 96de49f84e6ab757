/*
 * Checks that platform::ErrorFromSystem turns an errno number and a device label into an Error
 * whose code follows a fixed mapping, whose systemError keeps the number, and whose text starts
 * with the label, a colon and a space. A parameterized suite runs each ErrnoCase row through one
 * test, and a second test pins the whole text, the system's message included.
 */
#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/row_name.h"

namespace {

using platform::ErrorCode;

// One row: `name` becomes the test's name through RowName, and `code` is what `errnum` must map
// to.
struct ErrnoCase {
  const char* name;
  int errnum;
  ErrorCode code;
};

class ErrorFromErrno : public testing::TestWithParam<ErrnoCase> {};

// ENOMEM and 0 have no meaning of their own and expect kOther, so any unlisted number, 0 included,
// falls through to it.
INSTANTIATE_TEST_SUITE_P(Errnos, ErrorFromErrno,
                         testing::Values(ErrnoCase{"ENOENT", ENOENT, ErrorCode::kNoDevice},
                                         ErrnoCase{"ENODEV", ENODEV, ErrorCode::kNoDevice},
                                         ErrnoCase{"ENXIO", ENXIO, ErrorCode::kNoDevice},
                                         ErrnoCase{"EBUSY", EBUSY, ErrorCode::kBusy},
                                         ErrnoCase{"EWOULDBLOCK", EWOULDBLOCK, ErrorCode::kBusy},
                                         ErrnoCase{"EACCES", EACCES, ErrorCode::kAccessDenied},
                                         ErrnoCase{"EPERM", EPERM, ErrorCode::kAccessDenied},
                                         ErrnoCase{"ENOTTY", ENOTTY, ErrorCode::kNotSerialPort},
                                         ErrnoCase{"EINVAL", EINVAL, ErrorCode::kSettingRefused},
                                         ErrnoCase{"EIO", EIO, ErrorCode::kHungUp},
                                         ErrnoCase{"EBADF", EBADF, ErrorCode::kInvalidArgument},
                                         ErrnoCase{"ENOMEM", ENOMEM, ErrorCode::kOther},
                                         ErrnoCase{"None", 0, ErrorCode::kOther}),
                         test_support::RowName<ErrnoCase>);

TEST_P(ErrorFromErrno, MapsToOurCodeAndKeepsTheText) {
  const ErrnoCase& c = GetParam();
  // Even for errnum 0 the returned Error must report not ok.
  const platform::Error e = platform::ErrorFromSystem(c.errnum, "COM5 (/dev/ttyUSB4)");
  EXPECT_EQ(e.code, c.code) << c.errnum;
  EXPECT_EQ(e.systemError, c.errnum);
  EXPECT_FALSE(e.ok());
  EXPECT_TRUE(e.text.starts_with("COM5 (/dev/ttyUSB4): ")) << e.text;
}

TEST(ErrorFromSystem, TextIsTheDeviceAndTheSystemsWords) {
  // These compare against the C library's own message strings, so they hold only where the system
  // words its errors this way.
  EXPECT_EQ(platform::ErrorFromSystem(EBUSY, "COM5 (/dev/ttyUSB4)").text,
            "COM5 (/dev/ttyUSB4): Device or resource busy");
  // A lock held by another opener reads as busy, not "try again".
  EXPECT_EQ(platform::ErrorFromSystem(EWOULDBLOCK, "COM5").text, "COM5: Device or resource busy");
  // With an empty label the text is the system's words alone, with no ": " before them.
  EXPECT_EQ(platform::ErrorFromSystem(ENOENT, "").text, "No such file or directory");
}

}  // namespace
