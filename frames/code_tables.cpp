/*
 * Looks up code table rows by code, by text or by list position; code and text lookups scan the
 * rows in order and take the first match.
 */
#include "frames/code_tables.h"

#include <algorithm>

namespace frames {

namespace {

// Folds only A to Z, so matching ignores ASCII case only.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

std::optional<CodeRow> CodeTable::FindCode(std::uint8_t code) const {
  const std::optional<int> index = ListIndexOf(code);
  if (!index) return std::nullopt;
  return m_rows[static_cast<std::size_t>(*index)];
}

std::optional<CodeRow> CodeTable::FindValue(std::string_view text) const {
  const auto row = std::ranges::find_if(m_rows, [text](const CodeRow& r) {
    return SameIgnoringCase(r.value, text) || SameIgnoringCase(r.listText, text);
  });
  if (row == m_rows.end()) return std::nullopt;
  return *row;
}

std::optional<int> CodeTable::ListIndexOf(std::uint8_t code) const {
  const auto row = std::ranges::find(m_rows, code, &CodeRow::code);
  if (row == m_rows.end()) return std::nullopt;
  return static_cast<int>(row - m_rows.begin());
}

std::uint8_t CodeTable::CodeAtListIndex(int index) const {
  if (index >= 0 && static_cast<std::size_t>(index) < m_rows.size()) {
    return m_rows[static_cast<std::size_t>(index)].code;
  }
  // Outside the list, the code continues from the first row's: in the baud table, which starts at
  // code 1, index -1 gives 0 and index 8 gives 9.
  return static_cast<std::uint8_t>(m_rows.front().code + index);
}

}  // namespace frames
