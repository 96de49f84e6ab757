// vesk7t-completion: writes, at build time, what is made from the programs'
// own option lists and field table, so that none of it can drift from them:
//   vesk7t-completion bash|zsh|fish vesk7t-cli|vesk7t-module [FILE]
//     a completion script
//   vesk7t-completion man vesk7t-cli|vesk7t-module PAGE [FILE]
//     the man page PAGE (cmake/man/<program>.1.in) with its made parts in
//     place: usages, every command with its options, the exit statuses, the
//     profile keys, the code tables (see man_page.h)
// to stdout, or to FILE.
// Not installed.

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "tools/cli/commands.h"
#include "tools/completion/completion.h"
#include "tools/completion/man_page.h"
#include "tools/emulator/options.h"

namespace {

int Usage() {
  std::cerr << "usage: vesk7t-completion bash|zsh|fish vesk7t-cli|vesk7t-module [FILE]\n"
               "       vesk7t-completion man vesk7t-cli|vesk7t-module PAGE [FILE]\n";
  return 2;
}

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) throw std::runtime_error("cannot read " + path);
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string_view what = argv[1];
  const std::string_view program = argv[2];
  const int arguments = what == "man" ? 4 : 3;  // before FILE
  if (argc != arguments && argc != arguments + 1) return Usage();

  CLI::App app("", std::string(program));
  emulator::Options options;
  if (program == "vesk7t-cli") {
    // As main.cpp declares the program itself; its commands are the library's.
    app.set_version_flag("--version")->description("show the version and exit");
    app.set_help_flag("-h,--help", "show this help and exit");  // as MainHelp says
    (void)cli::AddCommands(app);
  } else if (program == "vesk7t-module") {
    emulator::DescribeOptions(app, options);
  } else {
    return Usage();
  }
  std::string text;
  try {
    if (what == "man") {
      text = completion::FilledPage(Contents(argv[3]), program == "vesk7t-cli"
                                                           ? completion::CliPageParts(app)
                                                           : completion::ModulePageParts(app));
    } else {
      const completion::Program described = completion::Describe(app, program == "vesk7t-cli");
      if (what == "bash") {
        text = completion::BashScript(described);
      } else if (what == "zsh") {
        text = completion::ZshScript(described);
      } else if (what == "fish") {
        text = completion::FishScript(described);
      } else {
        return Usage();
      }
    }
  } catch (const std::runtime_error& e) {
    std::cerr << "vesk7t-completion: " << (what == "man" ? std::string(argv[3]) + ": " : "") << e.what()
              << '\n';
    return 1;
  }
  if (argc == arguments) {
    std::cout << text;
    return std::cout.flush() ? 0 : 1;
  }
  std::ofstream file(argv[arguments], std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::cerr << "vesk7t-completion: cannot write " << argv[arguments] << '\n';
    return 1;
  }
  return 0;
}
