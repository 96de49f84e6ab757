#pragma once
// What every parameter code means: one table per coded field of
// ModuleSettings, each row a code, the value it stands for (in the table's
// unit) and the text of the window's list item for it. Rows are in the
// window's list order, so a row's position is its list index. The node id,
// net id and frequency are numbers, not codes, and have no table. Which
// field each table belongs to, and every table in the record's order, is in
// fields.h.
//
// The tables do not restrict the protocol: any byte is sent and received
// unchanged; a code missing from its table simply has no meaning here.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "frames/ModuleSettings.h"
#include "frames/codes.h"

namespace frames {

struct CodeRow {
  std::uint8_t code;
  std::string_view value;     // in the table's unit: "9600", "62.5", "none"
  std::string_view listText;  // the window's list item: "9600", "62.5K", "NO"
  double number = 0;          // the value as a number (9600, 62.5); 0 in a table of names
};

class CodeTable {
 public:
  constexpr CodeTable(std::string_view field, std::string_view unit,
                      std::uint8_t ModuleSettings::*member, std::span<const CodeRow> rows)
      : m_field(field), m_unit(unit), m_member(member), m_rows(rows) {}

  // The ModuleSettings field, as the record names it ("McuBaudRate").
  constexpr std::string_view Field() const { return m_field; }
  // The unit of the values ("bit/s", "kHz"); empty where a value is a name.
  constexpr std::string_view Unit() const { return m_unit; }
  constexpr std::uint8_t ModuleSettings::*Member() const { return m_member; }
  constexpr std::span<const CodeRow> Rows() const { return m_rows; }

  // The row of `code`; nullopt when the table has none.
  std::optional<CodeRow> FindCode(std::uint8_t code) const;

  // The row whose value or list text is `text`, ASCII case ignored ("9600",
  // "62.5", "62.5k", "even", "NO"); nullopt when none is.
  std::optional<CodeRow> FindValue(std::string_view text) const;

  // The window's list index of `code`; nullopt when its list has no item for it.
  std::optional<int> ListIndexOf(std::uint8_t code) const;

  // The code the window sends for list index `index`. An index outside the
  // list (-1: no item selected) continues the first item's code by the index,
  // low 8 bits, as the window's index arithmetic does: -1 in a list starting
  // at code 0 gives 255.
  std::uint8_t CodeAtListIndex(int index) const;

 private:
  std::string_view m_field;
  std::string_view m_unit;
  std::uint8_t ModuleSettings::*m_member;
  std::span<const CodeRow> m_rows;
};

// The module's own UART speed. 115200 is code 0 but the list's last item.
inline constexpr CodeRow kMcuBaudRateRows[] = {
    {kBaud1200, "1200", "1200", 1200},     {kBaud2400, "2400", "2400", 2400},
    {kBaud4800, "4800", "4800", 4800},     {kBaud9600, "9600", "9600", 9600},
    {kBaud19200, "19200", "19200", 19200}, {kBaud38400, "38400", "38400", 38400},
    {kBaud57600, "57600", "57600", 57600}, {kBaud115200, "115200", "115200", 115200},
};
inline constexpr CodeRow kMcuParityRows[] = {
    {kParityNone, "none", "NO"},
    {kParityOdd, "odd", "ODD"},
    {kParityEven, "even", "EVEN"},
};
// Spreading factor: 2^code chips per symbol.
inline constexpr CodeRow kRfFactorRows[] = {
    {kSpreadingFactor7, "128", "128", 128},     {kSpreadingFactor8, "256", "256", 256},
    {kSpreadingFactor9, "512", "512", 512},     {kSpreadingFactor10, "1024", "1024", 1024},
    {kSpreadingFactor11, "2048", "2048", 2048}, {kSpreadingFactor12, "4096", "4096", 4096},
};
inline constexpr CodeRow kRfModeRows[] = {
    {kModeStandard, "standard", "Standard"},
    {kModeCentral, "central", "Central"},
    {kModeNode, "node", "Node"},
};
inline constexpr CodeRow kRfBwRows[] = {
    {kBandwidth62_5kHz, "62.5", "62.5K", 62.5},
    {kBandwidth125kHz, "125", "125K", 125},
    {kBandwidth250kHz, "250", "250K", 250},
    {kBandwidth500kHz, "500", "500K", 500},
};
// Output power: one code per level, 1 the lowest.
inline constexpr CodeRow kPowerRows[] = {
    {1, "1", "1", 1}, {2, "2", "2", 2}, {3, "3", "3", 3}, {4, "4", "4", 4},
    {5, "5", "5", 5}, {6, "6", "6", 6}, {7, "7", "7", 7},
};
inline constexpr CodeRow kSleepTimeRows[] = {
    {kSleep2s, "2", "2s", 2}, {kSleep4s, "4", "4s", 4},     {kSleep6s, "6", "6s", 6},
    {kSleep8s, "8", "8s", 8}, {kSleep10s, "10", "10s", 10},
};
inline constexpr CodeRow kBreathTimeRows[] = {
    {kBreath2ms, "2", "2ms", 2},     {kBreath4ms, "4", "4ms", 4},     {kBreath8ms, "8", "8ms", 8},
    {kBreath16ms, "16", "16ms", 16}, {kBreath32ms, "32", "32ms", 32}, {kBreath64ms, "64", "64ms", 64},
};

inline constexpr CodeTable kMcuBaudRate{"McuBaudRate", "bit/s", &ModuleSettings::McuBaudRate,
                                        kMcuBaudRateRows};
inline constexpr CodeTable kMcuParity{"McuParity", "", &ModuleSettings::McuParity, kMcuParityRows};
inline constexpr CodeTable kRfFactor{"RfFactor", "chips", &ModuleSettings::RfFactor, kRfFactorRows};
inline constexpr CodeTable kRfMode{"RfMode", "", &ModuleSettings::RfMode, kRfModeRows};
inline constexpr CodeTable kRfBw{"RfBw", "kHz", &ModuleSettings::RfBw, kRfBwRows};
inline constexpr CodeTable kPower{"Power", "", &ModuleSettings::Power, kPowerRows};
inline constexpr CodeTable kSleepTime{"SleepTime", "s", &ModuleSettings::SleepTime, kSleepTimeRows};
inline constexpr CodeTable kBreathTime{"BreathTime", "ms", &ModuleSettings::BreathTime, kBreathTimeRows};

}  // namespace frames
