#include <gtest/gtest.h>

#include <map>

#include "platform/system_error.h"

namespace {

using platform::ErrorCode;

// A switch would refuse a number given twice; the backend's table has to be
// checked for it.
TEST(SystemErrorMeanings, ListEachNumberOnceAndEachCodeInOneRow) {
  std::map<int, ErrorCode> meaningOf;
  std::map<ErrorCode, int> rowsOf;
  for (const platform::SystemErrorMeaning& meaning : platform::SystemErrorMeanings()) {
    EXPECT_NE(meaning.code, ErrorCode::kOther) << "kOther is what an unlisted number means";
    EXPECT_EQ(++rowsOf[meaning.code], 1) << "code " << static_cast<int>(meaning.code);
    for (const int number : meaning.numbers) {
      EXPECT_NE(number, 0) << "0 is no error";
      EXPECT_TRUE(meaningOf.emplace(number, meaning.code).second)
          << "error " << number << " listed twice";
      EXPECT_EQ(platform::SystemErrorCode(number), meaning.code) << "error " << number;
    }
  }
  EXPECT_FALSE(meaningOf.empty());
}

}  // namespace
