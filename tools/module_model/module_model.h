#pragma once
// The radio module as the PC sees it over the line: it keeps its parameters,
// is fed the bytes it receives and says what it sends back. A read request is
// answered with the current parameters; a write request stores the written
// parameters and is answered with them. Anything else gets no answer. No I/O
// and no clock: the caller moves the bytes and paces them.

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "frames/ModuleSettings.h"
#include "frames/frames.h"
#include "tools/module_model/request_finder.h"
#include "tools/module_model/faults.h"

namespace module_model {

// What the module does about one request it found.
struct Reply {
  Frame request;  // as received
  // The bytes to send: none when silent, two parts when split (to be sent
  // with a pause between them), otherwise one. Noise, if any, leads part one.
  std::vector<std::vector<std::uint8_t>> parts;
};

class ModuleModel {
 public:
  // Starts with the parameters a write of `initial` would give it; `noiseSeed`
  // makes the noise fault reproducible.
  explicit ModuleModel(const ModuleSettings& initial, std::uint32_t noiseSeed = 1);
  // Starts with these parameter bytes.
  explicit ModuleModel(const Payload& initial, std::uint32_t noiseSeed = 1);

  // Takes the received bytes and returns a reply per request they complete.
  std::vector<Reply> Feed(std::span<const std::uint8_t> bytes);

  // The parameters as a PC would read them back (Cmd 0).
  ModuleSettings Settings() const { return DecodePayload(m_parameters, 0); }
  const Payload& Parameters() const { return m_parameters; }
  std::uint32_t FrequencyCode() const { return FreqCodeOf(m_parameters); }

  const Faults& GetFaults() const { return m_faults; }
  void SetFaults(const Faults& faults) { m_faults = faults; }

  // Received bytes that belonged to no request (garbage, half frames, bad checksums).
  std::uint64_t IgnoredBytes() const { return m_finder.IgnoredBytes(); }

  // Received bytes kept for a request that may still complete (less than one request).
  std::size_t HeldBytes() const { return m_finder.HeldBytes(); }

  // Where a split answer is cut: inside the payload, so that neither part is a frame.
  static constexpr std::size_t kSplitAt = frames::kOffsetFreqCodeLow;

 private:
  Reply Answer(const Frame& request);

  Payload m_parameters;
  Faults m_faults;
  RequestFinder m_finder;
  std::mt19937 m_random;
};

}  // namespace module_model
