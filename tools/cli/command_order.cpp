/*
 * Moves a known subcommand word in front of the options given before it, so `vesk7t-cli -p COM5
 * read` parses as `vesk7t-cli read -p COM5`. CommandWord finds that word by skipping options and
 * the values of those that take one. CommandFirst reorders only when the word found is one of the
 * known commands.
 */
#include "tools/cli/command_order.h"

#include <algorithm>

namespace cli {

std::size_t CommandWord(const std::vector<std::string>& args,
                        const std::vector<std::string>& valueOptions) {
  std::size_t at = 1;
  while (at < args.size() && args[at].starts_with('-')) {
    const bool takesNext =
        std::find(valueOptions.begin(), valueOptions.end(), args[at]) != valueOptions.end();
    // An option listed in valueOptions skips itself and its value, while "--port=COM5" matches
    // none of them and skips only itself.
    at += takesNext ? 2 : 1;
  }
  // A value option given last pushes at one past args.size(), and min brings it back to "none
  // found".
  return std::min(at, args.size());
}

std::vector<std::string> CommandFirst(const std::vector<std::string>& args,
                                      const std::vector<std::string>& commands,
                                      const std::vector<std::string>& valueOptions) {
  const std::size_t at = CommandWord(args, valueOptions);
  // A first word that is no command is left where it is, for the parser to
  // call unknown.
  if (at <= 1 || at == args.size() ||
      std::find(commands.begin(), commands.end(), args[at]) == commands.end()) {
    return args;
  }
  std::vector<std::string> reordered = {args.front(), args[at]};
  reordered.insert(reordered.end(), args.begin() + 1, args.begin() + static_cast<std::ptrdiff_t>(at));
  reordered.insert(reordered.end(), args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  return reordered;
}

}  // namespace cli
