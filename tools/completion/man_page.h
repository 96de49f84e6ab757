#pragma once
// Man pages made from a hand-written roff page (cmake/man/<program>.1.in)
// and what the program's own option lists say: the page marks each place
// for a made part with a line
//   .\" generated: <part>
// and the part takes that line's place. So the page's prose is written by
// hand and its lists (usages, options, exit statuses, ...) cannot drift from
// what the program takes.

#include <map>
#include <string>

#include <CLI/CLI.hpp>

namespace completion {

// Made parts by name: "options" -> its roff text, ending in a newline.
using ManParts = std::map<std::string, std::string>;

// `page` with every mark replaced by its part. Throws std::runtime_error
// naming a mark with no part, or a part with no mark.
std::string FilledPage(const std::string& page, const ManParts& parts);

// vesk7t-cli's parts, from `app` as it declares its commands:
//   synopsis      each command's usage
//   options       each command's usage, description and options, then the program's own
//   exit statuses each status and what it means
//   profile keys  every key of a profile, from the field table
//   profile       the profile of a module with the default settings
ManParts CliPageParts(const CLI::App& app);

// vesk7t-module's parts, from `app` as emulator::DescribeOptions declares it:
//   description   what the module does
//   options       the options, in their groups
//   code tables   each coded parameter's values and codes
//   exit statuses each status and what it means
ManParts ModulePageParts(const CLI::App& app);

}  // namespace completion
