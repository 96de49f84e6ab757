#pragma once
// Numbers read from the texts of the port and baud-rate lists.

#include <QStringView>

// The number `text` starts with, read as atol does: leading white space
// skipped, an optional sign, then decimal digits up to the first other
// character; 0 when there are no digits. Too many digits give the largest
// magnitude a long holds instead of an undefined value.
long LeadingNumber(QStringView text);

// The port number of a port name: the text after its first "M" (the whole
// text when it has none) read by LeadingNumber. "COM7" gives 7, "COM12" 12,
// "" 0.
long PortNumberOf(QStringView text);
