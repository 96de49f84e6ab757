// The code tables: each one consistent in itself, and the look-ups that the
// window and the command-line tool make in them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "frames/code_tables.h"
#include "frames/fields.h"

namespace {

using frames::CodeRow;
using frames::CodeTable;

class EveryTable : public testing::TestWithParam<const CodeTable*> {};

// Each instantiation is named by the field name the table returns.
std::string TableName(const testing::TestParamInfo<const CodeTable*>& info) {
  return std::string(info.param->Field());
}

INSTANTIATE_TEST_SUITE_P(CodeTables, EveryTable, testing::ValuesIn(frames::kTables), TableName);

// set::insert reports false for a repeat, so any code, value or list text used twice in one table
// fails with the repeat shown. FindTable must also lead from the table's own field back to this
// very table.
TEST_P(EveryTable, NamesEachCodeValueAndListTextOnce) {
  const CodeTable& table = *GetParam();
  std::set<int> codesSeen;
  std::set<std::string> valuesSeen;
  std::set<std::string> textsSeen;
  for (const CodeRow& row : table.Rows()) {
    // int{} makes a uint8_t code print as a number, not as a character.
    EXPECT_TRUE(codesSeen.insert(row.code).second) << "code " << int{row.code};
    EXPECT_TRUE(valuesSeen.insert(std::string(row.value)).second) << row.value;
    EXPECT_TRUE(textsSeen.insert(std::string(row.listText)).second) << row.listText;
  }
  EXPECT_EQ(frames::FindTable(table.Field()), &table);
}

// One row of one table, by its list index.
struct TableRow {
  const CodeTable* table;
  int index;
};

// One parameter for each row of each table, with the index as a list index, matching what
// ListIndexOf returns.
std::vector<TableRow> EveryRow() {
  std::vector<TableRow> rows;
  for (const CodeTable* table : frames::kTables) {
    for (int index = 0; index < static_cast<int>(table->Rows().size()); ++index) {
      rows.push_back({table, index});
    }
  }
  return rows;
}

// "RfBw_62_5K": the field, then the list text with what a test name cannot
// hold made '_'.
std::string TableRowName(const testing::TestParamInfo<TableRow>& info) {
  std::string name =
      std::string(info.param.table->Field()) + "_" +
      std::string(info.param.table->Rows()[static_cast<std::size_t>(info.param.index)].listText);
  for (char& c : name) {
    // The cast to unsigned char keeps std::isalnum defined for bytes above 0x7F.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class EveryRowOfEveryTable : public testing::TestWithParam<TableRow> {};

INSTANTIATE_TEST_SUITE_P(CodeTables, EveryRowOfEveryTable, testing::ValuesIn(EveryRow()), TableRowName);

TEST_P(EveryRowOfEveryTable, IsFoundByCodeValueListTextAndListIndex) {
  const CodeTable& table = *GetParam().table;
  const int index = GetParam().index;
  const CodeRow& row = table.Rows()[static_cast<std::size_t>(index)];
  // ASSERT stops the test before the optional is dereferenced on the next line.
  ASSERT_TRUE(table.FindCode(row.code).has_value());
  EXPECT_EQ(table.FindCode(row.code)->listText, row.listText);
  ASSERT_TRUE(table.FindValue(row.value).has_value());
  EXPECT_EQ(table.FindValue(row.value)->code, row.code);
  // FindValue must accept the list text as well as the value and give the same code for both.
  ASSERT_TRUE(table.FindValue(row.listText).has_value());
  EXPECT_EQ(table.FindValue(row.listText)->code, row.code);
  EXPECT_EQ(table.ListIndexOf(row.code), index);
  EXPECT_EQ(table.CodeAtListIndex(index), row.code);
}

TEST_P(EveryTable, KnowsWhenACodeOrValueIsNotInIt) {
  const CodeTable& table = *GetParam();
  // Checks all 256 byte values. FindCode and ListIndexOf must succeed exactly when some row lists
  // the byte, and fail for every other byte.
  for (int code = 0; code <= 255; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const bool listed = std::ranges::find(table.Rows(), byte, &CodeRow::code) != table.Rows().end();
    EXPECT_EQ(table.FindCode(byte).has_value(), listed) << code;
    EXPECT_EQ(table.ListIndexOf(byte).has_value(), listed) << code;
  }
  // Empty text and a number that fits no row are not found in any table.
  EXPECT_FALSE(table.FindValue("").has_value());
  EXPECT_FALSE(table.FindValue("3.14159").has_value());
}

TEST_P(EveryTable, MemberIsTheFieldItIsNamedAfter) {
  // Each table's field differs from every other's.
  const CodeTable& table = *GetParam();
  // The record is value-initialised, so every field is 0 until the nonzero 0x5A goes through this
  // table's member pointer. Any other table that still reads 0 points at a different field.
  ModuleSettings record{};
  record.*table.Member() = 0x5A;
  for (const CodeTable* other : frames::kTables) {
    if (other == &table) continue;
    EXPECT_EQ(record.*other->Member(), 0) << other->Field();
  }
}

// Case is ignored for values ("EVEN", "nOdE") and for list text ("62.5k", "no") alike. Extra text
// such as "2 s" is still not found.
TEST(CodeTableLookups, IgnoreAsciiCase) {
  EXPECT_EQ(frames::kMcuParity.FindValue("EVEN")->code, frames::kParityEven);
  EXPECT_EQ(frames::kMcuParity.FindValue("no")->code, frames::kParityNone);
  EXPECT_EQ(frames::kRfBw.FindValue("62.5k")->code, frames::kBandwidth62_5kHz);
  EXPECT_EQ(frames::kRfMode.FindValue("nOdE")->code, frames::kModeNode);
  EXPECT_FALSE(frames::kSleepTime.FindValue("2 s").has_value());
}

// Only fields with a code table are found, and the name must match in case: "rfbw" is not found,
// even though RfBw has a table.
TEST(CodeTableLookups, FieldsWithoutATableAreNotFound) {
  EXPECT_EQ(frames::FindTable("NetID"), nullptr);
  EXPECT_EQ(frames::FindTable("RfFrequency"), nullptr);
  EXPECT_EQ(frames::FindTable("rfbw"), nullptr);
}

// The window's list index arithmetic, which CodeAtListIndex keeps beyond the
// list: 115200 is the baud-rate list's last item but code 0, and a list with
// no item selected (-1) gives the code before its first.
TEST(CodeAtListIndex, FollowsTheWindowsIndexArithmetic) {
  EXPECT_EQ(frames::kMcuBaudRate.CodeAtListIndex(7), frames::kBaud115200);
  EXPECT_EQ(frames::kMcuBaudRate.ListIndexOf(frames::kBaud115200), 7);
  EXPECT_EQ(frames::kMcuBaudRate.CodeAtListIndex(0), frames::kBaud1200);
  EXPECT_EQ(frames::kSleepTime.CodeAtListIndex(-1), 255);
  EXPECT_EQ(frames::kBreathTime.CodeAtListIndex(-1), 255);
  EXPECT_EQ(frames::kRfFactor.CodeAtListIndex(-1), 6);
  // For the baud table, index -1 gives code 0, which is also the code of 115200, its last item. So
  // an empty selection and 115200 write the same byte.
  EXPECT_EQ(frames::kMcuBaudRate.CodeAtListIndex(-1), 0);
}

}  // namespace
