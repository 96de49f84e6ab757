#pragma once
// How every subcommand is declared, so that each command states only what is
// its own: the arguments its options fill, its name and description, its
// options and what it runs.

#include <functional>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

namespace cli {

// What runs `command` once the parse has chosen it. It prints its result on
// stdout and throws Failure for anything else.
struct Runner {
  CLI::App* command;
  std::function<void()> run;
};

// The arguments of a command that prints its result as JSON on --json.
struct JsonArguments {
  bool json = false;
};

// The subcommand `name` of `parent`, and the arguments its options fill. The
// runner keeps them: it runs after the declaring function has returned.
template <typename Arguments>
struct Subcommand {
  Subcommand(CLI::App& parent, const std::string& name, const std::string& description)
      : app(*parent.add_subcommand(name, description)) {}

  // --json, for Arguments derived from JsonArguments.
  void AddJsonFlag(const std::string& help = "print one JSON object") const {
    app.add_flag("--json", args->json, help);
  }

  Runner Runs(std::function<void(const Arguments&)> run) const {
    return {&app, [args = args, run = std::move(run)] { run(*args); }};
  }

  CLI::App& app;
  const std::shared_ptr<Arguments> args = std::make_shared<Arguments>();
};

}  // namespace cli
