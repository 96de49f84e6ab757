#include "tools/cli/module_link.h"

#include <algorithm>

#include "frames/frame_layout.h"
#include "frames/response_reader.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/hex.h"
#include "tools/cli/interruption.h"

namespace cli {

namespace {

// Received bytes quoted in a message, at most.
constexpr std::size_t kBytesShown = 300;

}  // namespace

ModuleLink::ModuleLink(const PortArgument& port, const LineOptions& line)
    : m_name(port.text), m_timeout(line.timeout), m_line{line.baud, line.parity} {
  // From the first port on, a stop request ends the work through the normal path.
  CatchInterruptions();
  const int opened = port.number ? Open(*port.number, line.baud, line.parity)
                                 : OpenDevice(port.path, line.baud, line.parity);
  if (opened == 0) {
    throw Failure(ExitStatus::kPortFailed, "cannot open the port: " + LastErrorText());
  }
}

ModuleLink::~ModuleLink() { Close(); }

void ModuleLink::SetLine(const LineSetting& setting) {
  if (SetParams(setting.baud, setting.parity) == 0) {
    throw Failure(ExitStatus::kPortFailed,
                  m_name + ": cannot set " + SettingText(setting) + ": " + LastErrorText());
  }
  m_line = setting;
}

void ModuleLink::OnReceiveChar(std::uint8_t b) {
  {
    std::lock_guard guard(m_lock);
    m_received.push_back(b);
  }
  m_arrived.notify_one();
}

Answer ModuleLink::Exchange(const Frame& request) {
  StopIfInterrupted(m_name, "no further request sent");
  {
    // What came before this request is no answer to it.
    std::lock_guard guard(m_lock);
    m_received.clear();
  }
  if (Write(request.data(), static_cast<std::uint32_t>(request.size())) == 0) {
    throw Failure(ExitStatus::kPortFailed, "cannot send the request: " + LastErrorText());
  }

  ResponseReader reader;
  std::vector<std::uint8_t> seen;
  const auto deadline = std::chrono::steady_clock::now() + m_timeout;
  for (;;) {
    std::vector<std::uint8_t> taken;
    {
      std::unique_lock lock(m_lock);
      m_arrived.wait_until(lock, deadline, [this] { return !m_received.empty(); });
      taken.swap(m_received);
    }
    for (const std::uint8_t b : taken) {
      if (seen.size() < kBytesShown) seen.push_back(b);
      std::optional<ResponseReader::Found> found = reader.Push(b);
      if (!found) continue;
      if (!found->checksumMatches) {
        throw Failure(ExitStatus::kBadAnswer,
                      m_name + ": the answer's checksum does not match: " + HexText(found->bytes));
      }
      if (found->payloadLength() != frame::kPayloadLength) {
        throw Failure(ExitStatus::kBadAnswer,
                      m_name + ": the answer carries " + std::to_string(found->payloadLength()) +
                          " payload bytes, not " + std::to_string(frame::kPayloadLength) + ": " +
                          HexText(found->bytes));
      }
      Answer answer;
      answer.frame = std::move(found->bytes);
      answer.command = answer.frame[frame::kOffsetCommand];
      std::copy_n(answer.frame.begin() + frame::kOffsetPayload, frame::kPayloadLength,
                  answer.payload.begin());
      return answer;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
  }

  const std::string within = " within " + std::to_string(m_timeout.count()) + " ms";
  if (reader.BytesPushed() == 0) throw Failure(ExitStatus::kNoAnswer, m_name + ": no answer" + within);
  if (!reader.RejectedStarts().empty()) {
    const ResponseReader::Rejected& first = reader.RejectedStarts().front();
    throw Failure(ExitStatus::kBadAnswer, m_name + ": a malformed answer: the frame at byte " +
                                              std::to_string(first.start) + " is none: " + first.why +
                                              "; received " + HexText(seen));
  }
  throw Failure(ExitStatus::kNoAnswer, m_name + ": no whole answer" + within + "; received " +
                                           std::to_string(reader.BytesPushed()) +
                                           " bytes: " + HexText(seen));
}

}  // namespace cli
