// Profiles: the text of a good profile as the exact payload it stands for,
// every record back byte for byte through its own profile, and a refused
// profile as an invalid value naming the key.

#include <gtest/gtest.h>

#include <string>

#include "frames/default_settings.h"
#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "tests/support/records.h"
#include "tests/cli_unit/failure_of.h"
#include "tests/support/row_name.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/output.h"
#include "tools/cli/profile.h"

namespace {

// The window's defaults, as export writes them.
constexpr const char* kDefaultProfile = R"({"format": "vesk7t-profile", "version": 1,
  "module_baud": 9600, "module_parity": "none", "frequency_mhz": 434.0, "frequency_code": 7110674,
  "spreading_factor": 11, "mode": "standard", "bandwidth_khz": 125, "node_id": 0, "net_id": 0,
  "power": 7, "sleep_s": 2, "breath_ms": 32, "port": "COM33", "comment": "ignored"})";

TEST(Profile, AGoodOneIsThePayloadItNames) {
  const cli::ImportedProfile imported = cli::ParseProfile(kDefaultProfile, "default.json");
  EXPECT_EQ(imported.payload, EncodePayload(kDefaultSettings));
  EXPECT_TRUE(imported.notes.empty());
}

// An edited MHz value wins over the code beside it, and the user hears so.
TEST(Profile, AnEditedFrequencyWinsOverItsCodeWithANote) {
  std::string text = kDefaultProfile;
  text.replace(text.find("434.0"), 5, "702.74");
  const cli::ImportedProfile imported = cli::ParseProfile(text, "edited.json");
  EXPECT_EQ(FreqCodeOf(imported.payload), 0xAFAF79U);
  EXPECT_EQ(imported.notes.size(), 1U);
}

// The frequency's code may be left out: the MHz value gives it, without a
// note; a MHz value outside the window's range is refused then too.
TEST(Profile, WithoutItsFrequencyCodeTakesTheMhzValue) {
  const auto withoutCode = [](const std::string& mhz) {
    std::string text = kDefaultProfile;
    const std::string code = " \"frequency_code\": 7110674,";
    text.erase(text.find(code), code.size());
    text.replace(text.find("434.0"), 5, mhz);
    return text;
  };
  const cli::ImportedProfile imported = cli::ParseProfile(withoutCode("434.0"), "no-code.json");
  EXPECT_EQ(imported.payload, EncodePayload(kDefaultSettings));
  EXPECT_TRUE(imported.notes.empty());
  EXPECT_EQ(FreqCodeOf(cli::ParseProfile(withoutCode("702.74"), "no-code.json").payload), 0xAFAF79U);
  const cli::Failure failure =
      cli_unit_test::FailureOf([&] { cli::ParseProfile(withoutCode("5000.0"), "no-code.json"); });
  EXPECT_EQ(failure.Status(), cli::ExitStatus::kInvalidValue);
  EXPECT_NE(std::string(failure.what()).find("no-code.json: \"frequency_mhz\""), std::string::npos)
      << failure.what();
}

struct Record {
  const char* name;
  Payload payload;
};

Payload OutsideEveryTable() {
  Payload payload = EncodePayload(test_support::OtherRecord());
  using namespace frames;
  for (const std::size_t offset : {kOffsetMcuBaudRate, kOffsetMcuParity, kOffsetRfFactor, kOffsetRfMode,
                                   kOffsetRfBw, kOffsetPower, kOffsetSleepTime, kOffsetBreathTime}) {
    payload[offset - kOffsetPayload] = 0xFF;
  }
  return payload;
}

class ProfileRoundTrip : public ::testing::TestWithParam<Record> {};

// What export writes, import reads back as the same fourteen bytes.
TEST_P(ProfileRoundTrip, GivesBackEveryPayloadByte) {
  const std::string text = cli::JsonText(cli::ProfileOf(GetParam().payload));
  const cli::ImportedProfile imported = cli::ParseProfile(text, "round-trip.json");
  EXPECT_EQ(imported.payload, GetParam().payload) << text;
  EXPECT_TRUE(imported.notes.empty()) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ProfileRoundTrip,
    ::testing::Values(Record{"TheWindowsDefaults", EncodePayload(kDefaultSettings)},
                      Record{"OtherRecord", EncodePayload(test_support::OtherRecord())},
                      Record{"ThirdRecord", EncodePayload(test_support::ThirdRecord())},
                      Record{"CodesOutsideEveryTable", OutsideEveryTable()}),
    test_support::RowName<Record>);

struct RefusedProfile {
  const char* name;
  const char* from;  // replaced in the default profile
  const char* to;
  const char* message;
};

class RefusedProfiles : public ::testing::TestWithParam<RefusedProfile> {};

TEST_P(RefusedProfiles, AreInvalidValuesNamingTheSourceAndKey) {
  std::string text = kDefaultProfile;
  text.replace(text.find(GetParam().from), std::string(GetParam().from).size(), GetParam().to);
  const cli::Failure failure = cli_unit_test::FailureOf([&] { cli::ParseProfile(text, "bad.json"); });
  EXPECT_EQ(failure.Status(), cli::ExitStatus::kInvalidValue);
  EXPECT_EQ(std::string(failure.what()), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, RefusedProfiles,
    ::testing::Values(
        RefusedProfile{"PowerOutsideItsTable", "\"power\": 7", "\"power\": 8",
                       "bad.json: \"power\": 8 is not allowed: give one of 1, 2, 3, 4, 5, 6, 7, or "
                       "{\"code\": N}"},
        RefusedProfile{"NewerVersion", "\"version\": 1", "\"version\": 2",
                       "bad.json: \"version\": 2 is newer than this tool reads (1)"},
        RefusedProfile{"KeyMisspelt", "\"net_id\"", "\"netid\"", "bad.json: unknown key \"netid\": did you mean \"net_id\"?"}),
    test_support::RowName<RefusedProfile>);

}  // namespace
