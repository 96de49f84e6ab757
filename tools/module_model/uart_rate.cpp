/*
 * Turns a McuBaudRate code into a bit rate by finding the code's row in the code table and reading
 * the row's text as a decimal number.
 */
#include "tools/module_model/uart_rate.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "frames/code_tables.h"

namespace module_model {

std::optional<std::uint32_t> UartBaudOf(std::uint8_t code) {
  const auto row = codes::kMcuBaudRate.FindCode(code);
  if (!row) return std::nullopt;
  std::uint32_t baud = 0;
  const std::string_view text = row->value;
  // Text that does not begin with digits, or whose value does not fit in 32 bits, gives nullopt.
  if (std::from_chars(text.data(), text.data() + text.size(), baud).ec != std::errc())
    return std::nullopt;
  return baud;
}

}  // namespace module_model
