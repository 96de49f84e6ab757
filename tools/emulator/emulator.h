#pragma once
// The serving loop: reads what the port sends, lets the module model answer,
// and sends the answers paced at the line speed. Sleeps in poll until bytes
// arrive, an answer byte is due, the port's openers change, or a stop signal
// comes.

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "platform/linux/pseudo_terminal.h"
#include "tools/module_model/module_model.h"
#include "tools/module_model/paced_line.h"
#include "tools/emulator/traffic_log.h"

namespace emulator {

struct Pacing {
  std::optional<std::uint32_t> baud;        // none: at the module's own UART rate
  std::chrono::milliseconds delay{0};       // before each answer
  std::chrono::milliseconds splitPause{0};  // between the parts of a split answer
};

// How the module's UART meets the port's line speed.
struct Uart {
  bool anyRate = false;            // every speed is heard
  bool garbageOnMismatch = false;  // else a request at the wrong speed gets nothing
  std::uint32_t noiseSeed = 1;
};

class Emulator {
 public:
  // What a module's UART keeps of bytes that came faster than it takes
  // them, and of answers that wait for the line: the rest is dropped, so
  // nothing that arrives makes the emulator grow or lag without bound.
  static constexpr std::size_t kReceiveBuffer = 512;
  static constexpr std::size_t kAnswerQueue = 4 * 64;  // a few answer frames

  // `tap`, when given, gets a copy of every byte the port sends and every
  // byte sent to it; what it cannot take at once is dropped, so a tap nobody
  // reads never holds the module up.
  Emulator(platform::PseudoTerminal& line, module_model::ModuleModel& model, const Pacing& pacing,
           const Uart& uart, const TrafficLog& log, platform::PseudoTerminal* tap = nullptr);

  // Serves until `stopFd` is readable. Throws std::system_error when the line fails.
  void Run(int stopFd);

 private:
  void TakeRequests();
  void Answer(const module_model::Reply& reply, module_model::PacedLine::Clock::time_point now);
  void SendDue();
  void CopyToTap(std::span<const std::uint8_t> bytes);
  void DrainTap();
  // False, after answering with noise if asked to, when the port's speed is
  // not the module's: then the bytes are noise to the module.
  bool HearsAtPortSpeed(std::size_t bytes, module_model::PacedLine::Clock::time_point now);
  // After a write changed the record's UART settings, the module follows them.
  void FollowRecordUart();

  platform::PseudoTerminal& m_line;
  platform::PseudoTerminal* m_tap;
  module_model::ModuleModel& m_model;
  Pacing m_pacing;
  Uart m_uart;
  std::uint32_t m_uartBaud;  // the rate the module's UART runs at now
  std::uint8_t m_uartParity;
  std::mt19937 m_random;
  const TrafficLog& m_log;
  module_model::PacedLine m_paced;
  std::vector<std::uint8_t> m_unsent;  // due, but the line took them not yet
  // When the bytes read so far would have finished arriving on a real line:
  // a virtual line hands a request over at once, a wire takes its time.
  module_model::PacedLine::Clock::time_point m_inboundFree{};
};

}  // namespace emulator
