#pragma once
// A field's value as text on a command line: what vesk7t-cli's write options
// and vesk7t-module's parameter options take, in the same units, and what
// their help says. Pure; each program words its own refusals around these.

#include <optional>
#include <string>
#include <string_view>

#include "frames/fields.h"

namespace frames {

// Why a text is no value of its field.
struct TextRefusal {
  bool namesText;      // the reason follows the text as given: <text> "is not allowed: ..."
  std::string reason;  // "is not allowed: give one of 62.5, 125, 250, 500"
};

// Sets the field's bytes in `payload` from `text` ("125" for --bw, "even"
// for --module-parity, "868.5" for --freq); everything else is kept. Numbers
// are plain decimals; names ignore ASCII case; a frequency must be one the
// window keeps.
std::optional<TextRefusal> SetFromText(const Field& field, std::string_view text, Payload& payload);

// What a coded field may be given: "62.5, 125, 250, 500"; for the spreading
// factor its codes, "7, 8, 9, 10, 11, 12".
std::string AllowedValues(const Field& field);

// A coded field's table as each value and the code it stands for:
// "62.5 = code 6, 125 = code 7, 250 = code 8, 500 = code 9".
std::string CodeTableText(const Field& field);

// The row of a coded field (not of names) whose number is `number`: 62.5 is
// bandwidth code 6, 7 is spreading-factor code 7.
std::optional<frames::CodeRow> RowForNumber(const Field& field, double number);

// A decimal number in plain notation ("434", "868.5"): no sign, exponent,
// hex or spaces, so nothing odd is read as a frequency.
std::optional<double> PlainDecimal(std::string_view text);

// Why the window would not keep `mhz` ("120 MHz is not allowed: frequencies
// are ..."), the number shown as it was written; nullopt when it would: 0 to
// below 100 or 140 to 990, at most two decimals.
std::optional<std::string> FrequencyRefusal(double mhz);

// The field's value in `payload` as its option writes it: "125", "even",
// "434.00", "4660"; a code outside its table as "code 255".
std::string ValueText(const Field& field, PayloadView payload);

// What the field's option takes, for --help: "bandwidth in kHz: 62.5, 125, 250, 500".
std::string OptionHelp(const Field& field);

}  // namespace frames
