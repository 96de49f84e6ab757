#include "tools/emulator/emulator.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "frames/fields.h"
#include "frames/frame_layout.h"
#include "tools/module_model/noise.h"
#include "tools/emulator/system_error.h"

namespace emulator {

namespace {

using Clock = module_model::PacedLine::Clock;

// Unlikely, but a master side that reports a hang-up while our own
// descriptor keeps the line up must not make the loop spin.
constexpr std::chrono::milliseconds kHangUpPause{100};

timespec ToTimespec(Clock::duration d) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// The line failing is the end of serving.
std::size_t Checked(const platform::Result<std::size_t>& result) {
  if (!result.ok()) throw std::runtime_error(result.error.text);
  return result.value;
}

// What a UART starts at when its record holds a rate code it does not know.
constexpr std::uint32_t kFallbackBaud = 9600;

}  // namespace

Emulator::Emulator(platform::PseudoTerminal& line, module_model::ModuleModel& model,
                   const Pacing& pacing, const Uart& uart, const TrafficLog& log,
                   platform::PseudoTerminal* tap)
    : m_line(line),
      m_tap(tap),
      m_model(model),
      m_pacing(pacing),
      m_uart(uart),
      m_uartBaud(frames::BitRateOf(model.Settings().McuBaudRate).value_or(kFallbackBaud)),
      m_uartParity(model.Settings().McuParity),
      m_random(uart.noiseSeed),
      m_log(log),
      m_paced(pacing.baud.value_or(m_uartBaud)) {}

void Emulator::Run(int stopFd) {
  for (;;) {
    SendDue();

    enum { kStop, kMaster, kWatch, kTap, kTapWatch };
    std::array<pollfd, 5> fds{};
    fds[kStop] = {stopFd, POLLIN, 0};
    const short masterEvents = static_cast<short>(POLLIN | (m_unsent.empty() ? 0 : POLLOUT));
    fds[kMaster] = {m_line.MasterFd(), masterEvents, 0};
    fds[kWatch] = {m_line.WatchFd(), POLLIN, 0};  // a negative fd is skipped by poll
    fds[kTap] = {m_tap != nullptr ? m_tap->MasterFd() : -1, POLLIN, 0};
    fds[kTapWatch] = {m_tap != nullptr ? m_tap->WatchFd() : -1, POLLIN, 0};

    timespec wait{};
    const timespec* timeout = nullptr;  // nothing due: sleep until something happens
    if (m_unsent.empty()) {
      if (const auto due = m_paced.NextDue()) {
        wait = ToTimespec(std::max(*due - Clock::now(), Clock::duration::zero()));
        timeout = &wait;
      }
    }
    if (::ppoll(fds.data(), fds.size(), timeout, nullptr) < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("ppoll");
    }

    if (fds[kStop].revents != 0) return;
    if (fds[kWatch].revents != 0) {
      switch (m_line.TakeWatchEvents()) {
        case platform::PseudoTerminal::Openers::kFirstArrived:
          m_log.Line("port opened");
          break;
        case platform::PseudoTerminal::Openers::kLastLeft:
          m_log.Line("port closed");
          break;
        case platform::PseudoTerminal::Openers::kUnchanged:
          break;
      }
    }
    // Taking the tap's events clears an exclusive flag a killed monitor left.
    if (fds[kTapWatch].revents != 0) m_tap->TakeWatchEvents();
    if ((fds[kTap].revents & POLLIN) != 0) DrainTap();
    const short master = fds[kMaster].revents;
    if ((master & POLLIN) != 0) {
      TakeRequests();
    } else if ((master & (POLLHUP | POLLERR)) != 0) {
      const timespec pause = ToTimespec(kHangUpPause);
      ::nanosleep(&pause, nullptr);
    }
  }
}

void Emulator::TakeRequests() {
  std::array<std::uint8_t, 4096> buffer{};
  for (;;) {
    const std::size_t got = Checked(m_line.ReadAvailable(buffer));
    if (got == 0) return;
    CopyToTap(std::span(buffer.data(), got));
    // A virtual line hands over at once what a wire would take its time to
    // carry. What would still be on its way beyond the module's receive
    // buffer never fits in: it is dropped, as an overrun UART drops it.
    const Clock::time_point now = Clock::now();
    const auto backlog = static_cast<std::size_t>(
        std::max(m_inboundFree - now, Clock::duration::zero()) / m_paced.ByteTime());
    const std::size_t room = kReceiveBuffer > backlog ? kReceiveBuffer - backlog : 0;
    const std::size_t taken = std::min(got, room);
    if (taken < got) {
      m_log.Line("dropped " + std::to_string(got - taken) + " byte(s): the receive buffer is full");
    }
    if (taken == 0) continue;
    if (!HearsAtPortSpeed(taken, now)) continue;
    const std::uint64_t ignoredBefore = m_model.IgnoredBytes();
    const std::vector<module_model::Reply> replies = m_model.Feed(std::span(buffer.data(), taken));
    if (const std::uint64_t ignored = m_model.IgnoredBytes() - ignoredBefore; ignored > 0) {
      m_log.Line("ignored " + std::to_string(ignored) + " byte(s) that belong to no request");
    }
    // The module hears a request only once its last byte is through the
    // line, so the answer starts then, as it would on a wire.
    m_inboundFree = std::max(now, m_inboundFree) + m_paced.ByteTime() * static_cast<Clock::rep>(taken);
    for (const module_model::Reply& reply : replies) {
      Answer(reply, m_inboundFree);
      if (reply.request[frames::kOffsetCommand] == frames::kCommandWrite) FollowRecordUart();
    }
  }
}

bool Emulator::HearsAtPortSpeed(std::size_t bytes, Clock::time_point now) {
  if (m_uart.anyRate) return true;
  const std::optional<std::uint32_t> portBaud = m_line.PortBaudRate();
  if (portBaud == m_uartBaud) return true;
  m_log.Line(std::to_string(bytes) + " byte(s) at " +
             (portBaud ? std::to_string(*portBaud) + " Bd" : std::string("an unknown speed")) +
             ", the module listens at " + std::to_string(m_uartBaud) + " Bd: line noise to it");
  if (m_uart.garbageOnMismatch && m_paced.QueuedBytes() + m_unsent.size() < kAnswerQueue) {
    const std::vector<std::uint8_t> noise =
        module_model::MakeNoise(module_model::Noise::kPlain, m_random);
    m_log.Bytes("noise back   ", noise);
    m_paced.Send(now, noise);
  }
  return false;
}

void Emulator::FollowRecordUart() {
  const ModuleSettings record = m_model.Settings();
  const std::uint32_t baud = frames::BitRateOf(record.McuBaudRate).value_or(m_uartBaud);
  if (baud == m_uartBaud && record.McuParity == m_uartParity) return;
  m_uartBaud = baud;
  m_uartParity = record.McuParity;
  // The answer already queued goes at the old rate; what follows, at the new.
  if (!m_pacing.baud) m_paced.SetBaud(m_uartBaud);
  m_log.Line("module UART now at " + std::to_string(m_uartBaud) + " Bd, parity code " +
             std::to_string(m_uartParity));
}

void Emulator::Answer(const module_model::Reply& reply, Clock::time_point now) {
  const bool isWrite = reply.request[frames::kOffsetCommand] == frames::kCommandWrite;
  m_log.Bytes(isWrite ? "write request" : "read request ", reply.request);
  if (reply.parts.empty()) {
    m_log.Line("no answer (silent)");
    return;
  }
  // Requests that come faster than their answers can leave are not all
  // answered: the module keeps a few answers, not an unbounded queue.
  if (m_paced.QueuedBytes() + m_unsent.size() >= kAnswerQueue) {
    m_log.Line("no answer: " + std::to_string(kAnswerQueue) + " bytes of answers wait already");
    return;
  }
  for (std::size_t i = 0; i < reply.parts.size(); ++i) {
    const std::string what =
        reply.parts.size() == 1 ? "answer       " : "answer part " + std::to_string(i + 1);
    m_log.Bytes(what, reply.parts[i]);
    m_paced.Send(now, reply.parts[i], i == 0 ? m_pacing.delay : m_pacing.splitPause);
  }
}

void Emulator::SendDue() {
  const std::vector<std::uint8_t> due = m_paced.TakeDue(Clock::now());
  m_unsent.insert(m_unsent.end(), due.begin(), due.end());
  if (m_unsent.empty()) return;
  const std::size_t sent = Checked(m_line.WriteAvailable(m_unsent));
  CopyToTap(std::span(m_unsent.data(), sent));
  m_unsent.erase(m_unsent.begin(), m_unsent.begin() + static_cast<std::ptrdiff_t>(sent));
}

void Emulator::CopyToTap(std::span<const std::uint8_t> bytes) {
  if (m_tap == nullptr || bytes.empty()) return;
  // A tap that fails is no reason to stop serving the module.
  (void)m_tap->WriteAvailable(bytes);
}

void Emulator::DrainTap() {
  std::array<std::uint8_t, 256> ignored{};
  for (;;) {
    const platform::Result<std::size_t> got = m_tap->ReadAvailable(ignored);
    if (!got.ok() || got.value == 0) return;
  }
}

}  // namespace emulator
