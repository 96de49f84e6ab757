/*
 * Reads the number that a port or baud-rate text starts with, as atol does but capped at the
 * largest long instead of overflowing. PortNumberOf reads it from the text after the first "M".
 */
#include "app/port_text.h"

#include <limits>

namespace {

// The white space of the C locale, which is what atol skips.
bool IsCSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == u' ' || (u >= u'\t' && u <= u'\r');
}

}  // namespace

long LeadingNumber(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  constexpr long kMax = std::numeric_limits<long>::max();
  long magnitude = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const long digit = text[i].unicode() - u'0';
    // The check keeps magnitude * 10 + digit within long. Once the magnitude reaches kMax, it
    // passes the check on every later digit and stays at kMax.
    magnitude = magnitude > (kMax - digit) / 10 ? kMax : magnitude * 10 + digit;
  }
  return negative ? -magnitude : magnitude;
}

long PortNumberOf(QStringView text) {
  const qsizetype m = text.indexOf(u'M');
  // When the text ends in "M", sliced(m + 1) gives an empty view, so the result is 0.
  return LeadingNumber(m < 0 ? text : text.sliced(m + 1));
}
