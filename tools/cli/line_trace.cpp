/*
 * Formats each traffic event of a link as one timestamped trace line, and hooks that formatting
 * into a link as its traffic observer. At each event, TraceLink's callback takes the time since
 * g_start and the link's name and current line setting. It builds the text with TraceLine and
 * writes it in one SayLine call.
 */
#include "tools/cli/line_trace.h"

#include "frames/hex_text.h"
#include "tools/cli/output.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = protocol::ModuleLink::Traffic::Kind;

// Set while the program starts, before main.
const Clock::time_point g_start = Clock::now();

}  // namespace

std::chrono::microseconds SinceStart() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - g_start);
}

std::string TraceLine(std::chrono::microseconds sinceStart, const std::string& port,
                      const protocol::ModuleLink::Traffic& traffic, const LineSetting& line) {
  const long long us = sinceStart.count();
  // Milliseconds get three decimals: the remainder is left-padded with zeros, so 12345 µs gives
  // "+12.345" and 7 µs gives "+0.007".
  std::string fraction = std::to_string(us % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  std::string text = "+" + std::to_string(us / 1000) + "." + fraction + " ms " + port + ' ';
  switch (traffic.kind) {
    case Kind::kSent:
      text += "-> " + HexText(traffic.bytes);
      break;
    case Kind::kFrame:
      text += "<- " + HexText(traffic.bytes);
      break;
    case Kind::kBytes:
      text += "<- not a frame: " + HexText(traffic.bytes);
      break;
    case Kind::kDropped:
      // A count of 1 reads "1 byte", any other count "bytes".
      text += "<- " + std::to_string(traffic.dropped) + (traffic.dropped == 1 ? " byte" : " bytes") +
              " dropped unread";
      break;
    case Kind::kLine:
      text += "-- " + SettingText(line);
      break;
  }
  return text + '\n';
}

void TraceLink(protocol::ModuleLink& link) {
  // The callback holds a reference to `link` and reads its Name and Line at each event, so a line
  // change shows in later trace lines.
  link.SetTrafficObserver([&link](const protocol::ModuleLink::Traffic& traffic) {
    const std::string text = TraceLine(SinceStart(), link.Name(), traffic, link.Line());
    SayLine(std::string_view(text).substr(0, text.size() - 1));  // SayLine ends the line itself
  });
}

}  // namespace cli
