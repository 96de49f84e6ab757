#include "tools/cli/profile.h"

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "frames/frequency.h"
#include "platform/bounded_file.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/shown_text.h"
#include "tools/text/closest_name.h"

namespace cli {

namespace {

constexpr std::uint32_t kHighestFrequencyCode = frames::kFreqCodeMask;
// A profile is a few hundred bytes; a pipe or device must deliver it in this time.
constexpr std::size_t kProfileMostBytes = 1 << 20;
constexpr auto kProfilePatience = std::chrono::seconds(10);

[[noreturn]] void Refuse(const std::string& source, const std::string& what) {
  throw Failure(ExitStatus::kInvalidValue, source + ": " + what);
}

// What a profile can never be, refused while the parser runs, before what
// it refuses is built: a value nested deeper than {"code": N} (so nothing
// that copies, compares or prints a value can recurse deep), and a key given
// twice (of which the parser would keep the last without a word).
class ProfileShape {
 public:
  explicit ProfileShape(const std::string& source) : m_source(source) {}

  // Json's parser callback: `depth` counts the objects and arrays around the event.
  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if ((event == Event::object_start || event == Event::array_start) && depth >= kDeepest) {
      Refuse(m_source, Where() +
                           "nested too deeply: a profile holds values and {\"code\": N}, "
                           "nothing deeper");
    }
    if (event == Event::object_start && depth == 1) m_inner.clear();
    if (event != Event::key) return true;
    const std::string key = parsed.get<std::string>();
    if (depth == 1) {
      m_key = key;
      if (!m_keys.insert(key).second) Refuse(m_source, "the key " + Quoted(key) + " is given twice");
    } else if (!m_inner.insert(key).second) {
      Refuse(m_source, Where() + "the key " + Quoted(key) + " is given twice");
    }
    return true;
  }

  // The key whose value is being read, as a message starts: "\"node_id\": "; "" before the first.
  std::string Where() const { return m_key ? Quoted(*m_key) + ": " : std::string(); }

 private:
  static constexpr int kDeepest = 2;  // the profile, then {"code": N} in it
  std::string m_source;
  std::optional<std::string> m_key;
  std::set<std::string> m_keys;   // of the profile
  std::set<std::string> m_inner;  // of the object being read inside it
};

// The parser's message without its tag ("[json.exception.parse_error.101] ").
// Its own words are plain text; the text it last read is the file's, so it
// is shown cut short.
std::string ParseErrorText(const Json::parse_error& e) {
  std::string what = e.what();
  if (const std::size_t tag = what.find("] "); tag != std::string::npos) what.erase(0, tag + 2);
  const std::string lastRead = "; last read: '";
  const std::size_t from = what.find(lastRead);
  if (from == std::string::npos) return what;
  const std::size_t begin = from + lastRead.size();
  const std::size_t expected = what.rfind("'; expected ");
  const std::size_t end = expected != std::string::npos && expected >= begin ? expected : what.size() - 1;
  if (end < begin) return what;
  return what.substr(0, begin) + Shown(std::string_view(what).substr(begin, end - begin)) +
         what.substr(end);
}

// The number in "number overflow parsing '1e309'".
std::string OverflowingNumber(const Json::out_of_range& e) {
  const std::string what = e.what();
  const std::size_t begin = what.find('\'');
  const std::size_t end = what.rfind('\'');
  if (begin == std::string::npos || end <= begin) return what;
  return what.substr(begin + 1, end - begin - 1);
}

// The frequency of a profile: its exact code when the MHz value is what that
// code reads as, else the MHz value (someone edited it, or left the code
// out), which must then be one the window keeps.
std::uint32_t FrequencyCodeOf(const Json& profile, const std::string& source,
                              std::vector<std::string>& notes) {
  const Json& mhzValue = profile.at("frequency_mhz");
  if (!mhzValue.is_number()) {
    Refuse(source, "\"frequency_mhz\": " + ShownJson(mhzValue) + " is not a number");
  }
  if (!profile.contains(std::string(kFrequencyCodeKey))) {
    const double mhz = mhzValue.get<double>();
    CheckFrequency(mhz, source + ": \"frequency_mhz\"");
    return static_cast<std::uint32_t>(MhzToFreqCode(mhz)) & kHighestFrequencyCode;
  }
  const Json& codeValue = profile.at(std::string(kFrequencyCodeKey));
  const std::optional<std::uint64_t> wholeCode = WholeJsonNumber(codeValue);
  if (!wholeCode || *wholeCode > kHighestFrequencyCode) {
    Refuse(source, "\"frequency_code\": " + ShownJson(codeValue) +
                       " is not allowed: give a whole number from 0 to 16777215");
  }
  const double mhz = mhzValue.get<double>();
  const auto code = static_cast<std::uint32_t>(*wholeCode);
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
  for (const frames::Field& field : frames::kFields) {
    profile[std::string(field.key)] = JsonValue(field, payload);
    if (field.kind == frames::FieldKind::kFrequency) {
      profile[std::string(kFrequencyCodeKey)] = FreqCodeOf(payload);
    }
  }
  return profile;
}

ImportedProfile PayloadOfProfile(const Json& profile, const std::string& source) {
  if (!profile.is_object())
    Refuse(source, "a profile is one JSON object, not " + std::string(profile.type_name()));

  // What read and detect --json add to a profile: the port and the line, no
  // part of the record.
  const std::set<std::string> ignored = {"port", "device", "by_id",  "usb_serial",
                                         "comment", "baud", "parity", "answering"};
  std::set<std::string> known = {"format", "version", std::string(kFrequencyCodeKey)};
  for (const frames::Field& field : frames::kFields) known.insert(std::string(field.key));
  for (const auto& [key, value] : profile.items()) {
    if (known.contains(key) || ignored.contains(key)) continue;
    const std::optional<std::string> meant =
        tools::ClosestName(key, std::vector<std::string>(known.begin(), known.end()));
    Refuse(source, "unknown key " + Quoted(key) + (meant ? ": did you mean " + Quoted(*meant) + "?" : ""));
  }
  for (const std::string& key : known) {
    // The frequency's code may be left out: the MHz value gives it.
    if (!profile.contains(key) && key != kFrequencyCodeKey) {
      Refuse(source, "the key \"" + key + "\" is missing");
    }
  }
  if (profile.at("format") != kProfileFormat) {
    Refuse(source, "\"format\": " + ShownJson(profile.at("format")) + " is not \"" +
                       std::string(kProfileFormat) + "\"");
  }
  const Json& version = profile.at("version");
  if (!version.is_number_integer() || version.get<std::int64_t>() < 1) {
    Refuse(source, "\"version\": " + ShownJson(version) + " is not a version number");
  }
  if (version.get<std::int64_t>() > kProfileVersion) {
    Refuse(source, "\"version\": " + ShownJson(version) + " is newer than this tool reads (" +
                       std::to_string(kProfileVersion) + ")");
  }

  ImportedProfile imported;
  for (const frames::Field& field : frames::kFields) {
    try {
      SetFromJson(field, profile.at(std::string(field.key)), imported.payload);
    } catch (const Failure& f) {
      Refuse(source, f.what());
    }
  }
  frames::SetFreqCode(imported.payload, FrequencyCodeOf(profile, source, imported.notes));
  return imported;
}

ImportedProfile ParseProfile(const std::string& text, const std::string& source) {
  // The parser takes a NUL for the end of its input: what follows would go unread.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    Refuse(source, "a NUL byte at offset " + std::to_string(nul) + ": a profile is JSON text");
  }
  ProfileShape shape(source);
  Json profile;
  try {
    profile = Json::parse(text, std::ref(shape));
  } catch (const Json::parse_error& e) {
    Refuse(source, "not a JSON profile: " + ParseErrorText(e));
  } catch (const Json::out_of_range& e) {
    // The one such error of parsing: a number past what a double holds.
    Refuse(source, shape.Where() + "the number " + Shown(OverflowingNumber(e)) + " is out of range");
  }
  return PayloadOfProfile(profile, source);
}

ImportedProfile ReadProfile(const std::string& file) {
  const std::string source = file == "-" ? "standard input" : Shown(file);
  const platform::Result<platform::BoundedText> read =
      file == "-" ? platform::ReadBoundedStandardInput(kProfileMostBytes, kProfilePatience)
                  : platform::ReadBoundedFile(file, kProfileMostBytes, kProfilePatience);
  if (!read.ok())
    throw Failure(ExitStatus::kPortFailed, source + ": cannot be read: " + read.error.text);
  if (!read.value.whole) Refuse(source, "larger than 1 MiB: not a profile (one is a few hundred bytes)");
  return ParseProfile(read.value.bytes, source);
}

}  // namespace cli
