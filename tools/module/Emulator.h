#pragma once
// The serving loop: reads what the port sends, lets the module model answer,
// and sends the answers paced at the line speed. Sleeps in poll until bytes
// arrive, an answer byte is due, the port's openers change, or a stop signal
// comes.

#include <chrono>
#include <cstdint>
#include <vector>

#include "tools/model/ModuleModel.h"
#include "tools/model/PacedLine.h"
#include "tools/module/TrafficLog.h"
#include "tools/module/VirtualLine.h"

namespace emulator {

struct Pacing {
  std::uint32_t baud = 9600;
  std::chrono::milliseconds delay{0};       // before each answer
  std::chrono::milliseconds splitPause{0};  // between the parts of a split answer
};

class Emulator {
 public:
  Emulator(VirtualLine& line, tools::ModuleModel& model, const Pacing& pacing,
           const TrafficLog& log);

  // Serves until `stopFd` is readable. Throws std::system_error when the line fails.
  void Run(int stopFd);

 private:
  void TakeRequests();
  void Answer(const tools::Reply& reply, tools::PacedLine::Clock::time_point now);
  void SendDue();

  VirtualLine& m_line;
  tools::ModuleModel& m_model;
  Pacing m_pacing;
  const TrafficLog& m_log;
  tools::PacedLine m_paced;
  std::vector<std::uint8_t> m_unsent;  // due, but the line took them not yet
  // When the bytes read so far would have finished arriving on a real line:
  // a virtual line hands a request over at once, a wire takes its time.
  tools::PacedLine::Clock::time_point m_inboundFree{};
};

}  // namespace emulator
