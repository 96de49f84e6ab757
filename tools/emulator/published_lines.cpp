/*
 * Opens pseudo-terminals and publishes each one as a numbered COM port, both for the block of
 * module lines and for the tap lines above them. OpenLine turns the platform's Result into an
 * exception. PublishFrom walks upward from a number and skips only ports reported busy.
 * OpenPublishedLines lets the first line's Publish choose the block's start and checks the whole
 * block against kLast at once; each later line then takes the next free number above the one
 * before. Every failure surfaces as std::runtime_error, prefixed with which module or tap failed.
 */
#include "tools/emulator/published_lines.h"

#include <stdexcept>
#include <string>

#include "platform/linux/port_publisher.h"

namespace emulator {

namespace {

// Any failure to open becomes an exception carrying the platform's text; on success the owned
// terminal is moved out of the Result.
std::unique_ptr<platform::PseudoTerminal> OpenLine() {
  platform::Result<std::unique_ptr<platform::PseudoTerminal>> opened = platform::PseudoTerminal::Open();
  if (!opened.ok()) throw std::runtime_error(opened.error.text);
  return std::move(opened.value);
}

constexpr std::uint32_t kLast = platform::PublishedPort::kLast;

std::string Com(std::uint32_t n) { return "COM" + std::to_string(n); }

// Publishes `line` as the first free number from `from` up.
void PublishFrom(platform::PseudoTerminal& line, std::uint32_t from, const std::string& directory) {
  // Reached when the previous line already holds kLast, so `from` is kLast + 1 and the loop below
  // would not run at all.
  if (from > kLast) throw std::runtime_error("no port is left above " + Com(kLast) + ", the last");
  for (std::uint32_t n = from; n <= kLast; ++n) {
    const platform::Error published = line.Publish(n, directory);
    if (published.ok()) return;
    // Only kBusy means "taken, try the next number". Any other error stops the search at once
    // rather than being skipped.
    if (published.code != platform::ErrorCode::kBusy) throw std::runtime_error(published.text);
  }
  // The message is singular when only kLast was tried and names the range otherwise.
  throw std::runtime_error(from == kLast ? Com(kLast) + ", the last, is taken"
                                         : Com(from) + " to " + Com(kLast) + ", the last, are taken");
}

// A block that cannot fit even with no number taken is refused as soon as
// its first number is known, before any module is served.
void RefuseBlockPastTheLast(std::uint32_t count, std::uint32_t first) {
  // Count is at least 1 here, because the check only runs inside the loop of OpenPublishedLines,
  // so count - 1 cannot wrap. For example, count 4 from 253 needs 256, which is refused whenever
  // kLast is below that.
  const std::uint32_t needed = first + (count - 1);
  if (needed <= kLast) return;
  throw std::runtime_error("--count " + std::to_string(count) + " from " + Com(first) +
                           " needs ports up to " + Com(needed) + "; the last is " + Com(kLast));
}

}  // namespace

std::vector<std::unique_ptr<platform::PseudoTerminal>> OpenPublishedLines(
    std::uint32_t count, std::optional<std::uint32_t> first, const std::string& directory) {
  std::vector<std::unique_ptr<platform::PseudoTerminal>> lines;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<platform::PseudoTerminal> line = OpenLine();
    if (lines.empty()) {
      // Only the first line goes through Publish with the optional number, so the block's start is
      // decided there, before the block check runs.
      if (const platform::Error published = line->Publish(first, directory); !published.ok()) {
        throw std::runtime_error(published.text);
      }
      RefuseBlockPastTheLast(count, line->PublishedNumber());
    } else {
      try {
        // Later numbers need not be contiguous: if the first took 200 and 201 is busy, the second
        // becomes 202.
        PublishFrom(*line, lines.back()->PublishedNumber() + 1, directory);
      } catch (const std::runtime_error& e) {
        throw std::runtime_error("module " + std::to_string(i + 1) + " of " + std::to_string(count) +
                                 ": " + e.what());
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::unique_ptr<platform::PseudoTerminal>> OpenTapLines(std::size_t count, std::uint32_t above,
                                                                    const std::string& directory) {
  std::vector<std::unique_ptr<platform::PseudoTerminal>> taps;
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_ptr<platform::PseudoTerminal> tap = OpenLine();
    try {
      // The first tap searches from above + 1; each further tap searches from the previous tap's
      // number + 1. A count of 0 returns an empty vector.
      PublishFrom(*tap, (taps.empty() ? above : taps.back()->PublishedNumber()) + 1, directory);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("tap " + std::to_string(i + 1) + ": " + e.what());
    }
    taps.push_back(std::move(tap));
  }
  return taps;
}

}  // namespace emulator
