#pragma once
// Text for a man page's roff source: the page reads as the text given, and
// names and values are set as man pages set them.

#include <string>
#include <string_view>

namespace completion {

// `text` as roff reads it literally: a backslash is printed as one, every
// '-' is a minus sign (so an option or a path can be copied from the page
// and man never breaks a line at it), and a line starting with '.' or '\''
// is no request.
std::string Roff(std::string_view text);

// A usage or an option as typed, set as man pages set them: option, program
// and command names bold, value names (upper case) in italics, brackets,
// commas, '|' and "..." as they are. "-p, --port PORT" becomes
// "\fB\-p\fR, \fB\-\-port\fR \fIPORT\fR".
std::string RoffStyled(std::string_view usage);

// An entry of a list, both its parts roff already: `tag` (a name, as
// RoffStyled sets it) on a line of its own, then `description`, below it
// even when the tag is narrower than the indent (else man would run the two
// together).
std::string RoffEntry(std::string_view tag, std::string_view description);

// `text` in paragraphs, as an empty line separates them; the lines of a
// paragraph joined up, for man to fill.
std::string RoffParagraphs(std::string_view text);

}  // namespace completion
