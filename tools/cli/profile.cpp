#include "tools/cli/profile.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "frames/frequency.h"
#include "tools/cli/exit_status.h"

namespace cli {

namespace {

constexpr std::uint32_t kHighestFrequencyCode = 0xFFFFFF;

[[noreturn]] void Refuse(const std::string& source, const std::string& what) {
  throw Failure(ExitStatus::kInvalidValue, source + ": " + what);
}

// The frequency of a profile: its exact code when the MHz value is what that
// code reads as, else the MHz value (someone edited it), which must then be
// one the window keeps.
std::uint32_t FrequencyCodeOf(const Json& profile, const std::string& source,
                              std::vector<std::string>& notes) {
  const Json& mhzValue = profile.at("frequency_mhz");
  const Json& codeValue = profile.at(std::string(kFrequencyCodeKey));
  if (!mhzValue.is_number()) {
    Refuse(source, "\"frequency_mhz\": " + mhzValue.dump() + " is not a number");
  }
  if (!codeValue.is_number_unsigned() || codeValue.get<std::uint64_t>() > kHighestFrequencyCode) {
    Refuse(source, "\"frequency_code\": " + codeValue.dump() +
                       " is not allowed: give a whole number from 0 to 16777215");
  }
  const double mhz = mhzValue.get<double>();
  const auto code = codeValue.get<std::uint32_t>();
  if (FreqCodeToMhz(code) == mhz) return code;
  CheckFrequency(mhz, source + ": \"frequency_mhz\"");
  const auto written = static_cast<std::uint32_t>(MhzToFreqCode(mhz)) & kHighestFrequencyCode;
  notes.push_back(source + ": \"frequency_mhz\" " + MhzText(mhz) + " and \"frequency_code\" " +
                  std::to_string(code) + " (" + MhzText(FreqCodeToMhz(code)) +
                  ") disagree: the MHz value wins, code " + std::to_string(written) + " is written");
  return written;
}

}  // namespace

Json ProfileOf(const Payload& payload) {
  Json profile;
  profile["format"] = kProfileFormat;
  profile["version"] = kProfileVersion;
  for (const Parameter& p : Parameters()) {
    profile[std::string(p.key)] = JsonValue(p, payload);
    if (p.kind == ParameterKind::kFrequency) {
      profile[std::string(kFrequencyCodeKey)] = FreqCodeOf(payload);
    }
  }
  return profile;
}

ImportedProfile PayloadOfProfile(const Json& profile, const std::string& source) {
  if (!profile.is_object())
    Refuse(source, "a profile is one JSON object, not " + std::string(profile.type_name()));

  // What read --json adds about the line it read from is no part of the record.
  const std::set<std::string> ignored = {"port", "comment", "baud", "parity"};
  std::set<std::string> known = {"format", "version", std::string(kFrequencyCodeKey)};
  for (const Parameter& p : Parameters()) known.insert(std::string(p.key));
  for (const auto& [key, value] : profile.items()) {
    if (!known.contains(key) && !ignored.contains(key)) Refuse(source, "unknown key \"" + key + "\"");
  }
  for (const std::string& key : known) {
    if (!profile.contains(key)) {
      Refuse(source, "the key \"" + key + "\" is missing");
    }
  }
  if (profile.at("format") != kProfileFormat) {
    Refuse(source, "\"format\": " + profile.at("format").dump() + " is not \"" +
                       std::string(kProfileFormat) + "\"");
  }
  const Json& version = profile.at("version");
  if (!version.is_number_integer() || version.get<std::int64_t>() < 1) {
    Refuse(source, "\"version\": " + version.dump() + " is not a version number");
  }
  if (version.get<std::int64_t>() > kProfileVersion) {
    Refuse(source, "\"version\": " + version.dump() + " is newer than this tool reads (" +
                       std::to_string(kProfileVersion) + ")");
  }

  ImportedProfile imported;
  for (const Parameter& p : Parameters()) {
    try {
      SetFromJson(p, profile.at(std::string(p.key)), imported.payload);
    } catch (const Failure& f) {
      Refuse(source, f.what());
    }
  }
  SetFrequencyCode(imported.payload, FrequencyCodeOf(profile, source, imported.notes));
  return imported;
}

ImportedProfile ParseProfile(const std::string& text, const std::string& source) {
  Json profile;
  try {
    profile = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 5: ..." without the tag.
    std::string what = e.what();
    const std::size_t tag = what.find("] ");
    Refuse(source, "not a JSON profile: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
  }
  return PayloadOfProfile(profile, source);
}

ImportedProfile ReadProfile(const std::string& file) {
  std::stringstream text;
  if (file == "-") {
    text << std::cin.rdbuf();
  } else {
    if (std::filesystem::is_directory(file)) {
      throw Failure(ExitStatus::kInvalidValue, file + ": is a directory, not a profile");
    }
    std::ifstream in(file);
    if (!in) throw Failure(ExitStatus::kInvalidValue, file + ": cannot be read");
    text << in.rdbuf();
    if (in.bad()) throw Failure(ExitStatus::kInvalidValue, file + ": cannot be read");
  }
  return ParseProfile(text.str(), file);
}

}  // namespace cli
