#include "tools/cli/profile_argument.h"

namespace cli {

namespace {

// The mark: a check that lets every value through (ReadProfile says what is
// wrong with a file) and adds nothing to the value's name in the help.
constexpr const char* kProfileMark = "profile";

}  // namespace

CLI::Option* AddProfileArgument(CLI::App& command, const std::string& name, std::string& file,
                                const std::string& description) {
  return command.add_option(name, file, description)
      ->required()
      ->type_name("FILE")
      ->check(CLI::Validator([](const std::string&) { return std::string(); }, "", kProfileMark));
}

bool NamesProfile(const CLI::Option& option) {
  try {
    // CLI11 hands out its checks non-const only; nothing is changed.
    (void)const_cast<CLI::Option&>(option).get_validator(kProfileMark);
    return true;
  } catch (const CLI::OptionNotFound&) {
    return false;
  }
}

}  // namespace cli
