#pragma once
// Where the options before a command go (`vesk7t-cli -p COM5 read` reads as
// `vesk7t-cli read -p COM5`).

#include <cstddef>
#include <string>
#include <vector>

namespace cli {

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
