#pragma once
// The name someone most likely meant when they mistyped one ("wirte" for
// "write", "--powr" for "--power"), and where the options before a command
// go (`vesk7t-cli -p COM5 read` reads as `vesk7t-cli read -p COM5`).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Edits between `a` and `b`: a letter put in, left out, changed, or two
// neighbours swapped, each counting one; letters compared without case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The name of `names` closest to `typed`, when it is close enough to be
// what was meant (two edits at most, and fewer than half its letters);
// nullopt otherwise or when two are equally close.
std::optional<std::string> ClosestName(std::string_view typed, const std::vector<std::string>& names);

// Where in `args` (the program's name first) the first word lies that is
// neither an option nor an option's value: the word meant as the command.
// Each of `valueOptions` ("-p", "--port") takes the word after it as its
// value, whatever that word is ("-p write": a port named write);
// "--port=COM5" carries its own. args.size() when there is none.
std::size_t CommandWord(const std::vector<std::string>& args,
                        const std::vector<std::string>& valueOptions);

// `args` with the options given before the command (CommandWord, when it is
// one of `commands`) moved after it; as given otherwise.
std::vector<std::string> CommandFirst(const std::vector<std::string>& args,
                                      const std::vector<std::string>& commands,
                                      const std::vector<std::string>& valueOptions);

}  // namespace cli
