#pragma once
// Profiles: a module's record as versioned JSON that round-trips its
// payload bytes exactly, every one (codes outside their tables as {"code": N},
// the frequency as its exact 24-bit code beside its MHz value).

#include <string>
#include <vector>

#include "frames/frames.h"
#include "tools/cli/parameters.h"

namespace cli {

inline constexpr std::string_view kProfileFormat = "vesk7t-profile";
inline constexpr int kProfileVersion = 1;

// The profile of `payload`, keys in their fixed order.
Json ProfileOf(const Payload& payload);

struct ImportedProfile {
  Payload payload{};
  std::vector<std::string> notes;  // things the user should hear about, for stderr
};

// The payload a profile stands for. Throws Failure(kInvalidValue) for
// anything but an object with the right format, a version this tool reads,
// every parameter key and no unknown key ("port", "device", "by_id",
// "usb_serial", "comment", "baud",
// "parity" and "answering" are ignored); the message names the key. `source` names the
// profile in messages, as they show it (see Shown).
ImportedProfile PayloadOfProfile(const Json& profile, const std::string& source);

// Parses `text` as a profile (see PayloadOfProfile). Refused the same way:
// not JSON, anything after the JSON value (a NUL byte too), a number out of
// range, a value nested deeper than {"code": N}, a key given twice.
ImportedProfile ParseProfile(const std::string& text, const std::string& source);

// Reads and parses the profile in `file` ("-": stdin, named "standard input"
// in messages), opened once and read
// to at most 1 MiB (more is refused as Failure(kInvalidValue)). A file that
// cannot be read, or a pipe, FIFO or device that does not deliver all it has
// within 10 s, is Failure(kPortFailed) with the system's reason.
ImportedProfile ReadProfile(const std::string& file);

}  // namespace cli
