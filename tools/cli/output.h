#pragma once
// Where results go: stdout, each result whole and flushed at once, so that
// results printed side by side never mix and a reader sees each as it comes.
// A stdout that can no longer take them (a reader that has gone, a full disk)
// stops nothing: from then on the results go to stderr, so that what was done
// to a module is never lost, and the run ends in a failure that says so. A
// command that only watches the line ends instead (EndWhenStdoutCloses).

#include <string>
#include <string_view>

#include "tools/cli/parameters.h"

namespace cli {

// Prints `text` on stdout, or on stderr once stdout has failed. Safe from
// any thread.
void PrintResult(const std::string& text);

// Says `message` on stderr as one whole line: "vesk7t-cli: " and the
// message as ShownMessage shows it, so that no text from outside in it (a
// port's name, a path, a word of the command line) drives the terminal or
// starts a line of its own. Every diagnostic goes through here. Safe from
// any thread.
void Say(std::string_view message);

// The same without "vesk7t-cli: ", for a line that starts with its port
// (--trace, detect's progress).
void SayLine(std::string_view line);

// `value` as the tool prints JSON: indented by two, a newline at the end. A
// string that is not UTF-8 (a path with byte 0xFF) shows U+FFFD in place of
// each bad byte instead of failing.
std::string JsonText(const Json& value);

// PrintResult(JsonText(value)).
void PrintJson(const Json& value);

// From now on PrintJson prints each value on one line (JSON Lines, as
// monitor prints), and a failure object may follow the results printed.
void PrintJsonLines();
bool JsonLines();

// Whether a result has been printed in this run.
bool ResultPrinted();

// Why stdout failed ("Broken pipe"), the results going to stderr since;
// empty while it has not.
std::string StdoutFailure();

// A reader that goes away is the run's normal end (monitor, as for cat):
// from now on a closed stdout (a broken pipe) drops the results instead of
// moving them to stderr, is no failure, and StdoutClosed() says so, for the
// command to end.
void EndWhenStdoutCloses();
bool StdoutClosed();

}  // namespace cli
