#pragma once
// Names of the module's parameter codes, so no file writes a bare code. What
// each code stands for (its value, unit and list text) is in code_tables.h.
// The protocol itself carries any byte unchanged: these name codes, they do
// not restrict what is sent or received.

#include <cstdint>

namespace frames {

// McuBaudRate: the module's own UART speed. 115200 is code 0, the others
// count up from 1200 at code 1.
inline constexpr std::uint8_t kBaud115200 = 0;
inline constexpr std::uint8_t kBaud1200 = 1;
inline constexpr std::uint8_t kBaud2400 = 2;
inline constexpr std::uint8_t kBaud4800 = 3;
inline constexpr std::uint8_t kBaud9600 = 4;
inline constexpr std::uint8_t kBaud19200 = 5;
inline constexpr std::uint8_t kBaud38400 = 6;
inline constexpr std::uint8_t kBaud57600 = 7;

// McuParity.
inline constexpr std::uint8_t kParityNone = 0;
inline constexpr std::uint8_t kParityOdd = 1;
inline constexpr std::uint8_t kParityEven = 2;

// RfFactor: spreading factor, named by its code.
inline constexpr std::uint8_t kSpreadingFactor7 = 7;
inline constexpr std::uint8_t kSpreadingFactor8 = 8;
inline constexpr std::uint8_t kSpreadingFactor9 = 9;
inline constexpr std::uint8_t kSpreadingFactor10 = 10;
inline constexpr std::uint8_t kSpreadingFactor11 = 11;
inline constexpr std::uint8_t kSpreadingFactor12 = 12;

// RfMode.
inline constexpr std::uint8_t kModeStandard = 0;
inline constexpr std::uint8_t kModeCentral = 1;
inline constexpr std::uint8_t kModeNode = 2;

// RfBw: RF bandwidth.
inline constexpr std::uint8_t kBandwidth62_5kHz = 6;
inline constexpr std::uint8_t kBandwidth125kHz = 7;
inline constexpr std::uint8_t kBandwidth250kHz = 8;
inline constexpr std::uint8_t kBandwidth500kHz = 9;

// Power: output power level, one code per level.
inline constexpr std::uint8_t kPowerLowest = 1;
inline constexpr std::uint8_t kPowerHighest = 7;

// SleepTime.
inline constexpr std::uint8_t kSleep2s = 0;
inline constexpr std::uint8_t kSleep4s = 1;
inline constexpr std::uint8_t kSleep6s = 2;
inline constexpr std::uint8_t kSleep8s = 3;
inline constexpr std::uint8_t kSleep10s = 4;

// BreathTime.
inline constexpr std::uint8_t kBreath2ms = 0;
inline constexpr std::uint8_t kBreath4ms = 1;
inline constexpr std::uint8_t kBreath8ms = 2;
inline constexpr std::uint8_t kBreath16ms = 3;
inline constexpr std::uint8_t kBreath32ms = 4;
inline constexpr std::uint8_t kBreath64ms = 5;

}  // namespace frames
