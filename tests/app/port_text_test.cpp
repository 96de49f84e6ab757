// The port and baud numbers read from the lists' texts.

#include <QString>
#include <gtest/gtest.h>

#include <limits>

#include "app/port_text.h"

namespace {

struct NumberCase {
  const char16_t* text;
  long port;     // PortNumberOf
  long leading;  // LeadingNumber
};

TEST(PortTextTest, NumbersAreReadAsAtolReadsThem) {
  constexpr long kLongMax = std::numeric_limits<long>::max();
  const NumberCase cases[] = {
      {u"COM7", 7, 0},
      {u"COM12", 12, 0},
      {u"COM255", 255, 0},
      {u"", 0, 0},
      {u"COM", 0, 0},
      {u"9600", 9600, 9600},  // no "M": the whole text
      {u"115200", 115200, 115200},
      {u"M 42x", 42, 0},  // white space skipped, stops at the first non-digit
      {u"M\t\n\v\f\r+8", 8, 0},
      {u"M-5", -5, 0},
      {u"MM5", 0, 0},  // only the text after the first "M" counts
      {u"COMx7", 0, 0},
      {u"  -12ab", -12, -12},
      {u"+ 3", 0, 0},  // no white space after the sign
      {u"M99999999999999999999999", kLongMax, 0},
      {u"-99999999999999999999999", -kLongMax, -kLongMax},
      {u"COM\u00a05", 0, 0},  // only the C locale's white space
  };
  for (const NumberCase& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(PortNumberOf(text), c.port) << text.toStdString();
    EXPECT_EQ(LeadingNumber(text), c.leading) << text.toStdString();
  }
}

}  // namespace
