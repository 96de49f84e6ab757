#pragma once
// The rate of the module's own UART, as its record's McuBaudRate code says.

#include <cstdint>
#include <optional>

namespace module_model {

// The bit rate of a McuBaudRate code; nullopt for a code the module does not know.
std::optional<std::uint32_t> UartBaudOf(std::uint8_t code);

}  // namespace module_model
