#include "tools/module_model/module_model.h"

#include "frames/fields.h"
#include "frames/frame_layout.h"
#include "tools/module_model/noise.h"

namespace module_model {

namespace {

// A checksum that is certainly wrong and does not disturb the frame's end:
// never LF (a CR before it could end the frame early) and never 0xAF (after
// a 0xAF payload byte it would restart the frame).
std::uint8_t WrongChecksum(std::uint8_t right) {
  auto wrong = static_cast<std::uint8_t>(right + 1);
  while (wrong == frames::kLf || wrong == frames::kSync) wrong = static_cast<std::uint8_t>(wrong + 1);
  return wrong;
}

}  // namespace

ModuleModel::ModuleModel(const ModuleSettings& initial, std::uint32_t noiseSeed)
    : ModuleModel(EncodePayload(initial), noiseSeed) {}

ModuleModel::ModuleModel(const Payload& initial, std::uint32_t noiseSeed)
    : m_parameters(initial), m_random(noiseSeed) {}

std::vector<Reply> ModuleModel::Feed(std::span<const std::uint8_t> bytes) {
  std::vector<Reply> replies;
  for (const Frame& request : m_finder.Feed(bytes)) replies.push_back(Answer(request));
  return replies;
}

Reply ModuleModel::Answer(const Frame& request) {
  const std::uint8_t command = request[frames::kOffsetCommand];
  if (command == frames::kCommandWrite) {
    m_parameters = frames::PayloadOf(request);
  }

  Reply reply{request, {}};
  if (m_faults.silent) return reply;

  Frame response = EncodeFrame(command, m_parameters);
  if (command == frames::kCommandWrite && m_faults.storesOther) {
    std::uint8_t& netId = m_parameters[frames::PayloadIndex(frames::kOffsetNetId)];
    netId = static_cast<std::uint8_t>(netId + 1);
  }
  if (m_faults.badChecksum) {
    std::uint8_t& checksum = response[frames::ChecksumOffset(frames::kPayloadLength)];
    checksum = WrongChecksum(checksum);
  }

  std::vector<std::uint8_t> first = MakeNoise(m_faults.noise, m_random);
  const std::size_t cut = m_faults.split ? kSplitAt : response.size();
  first.insert(first.end(), response.begin(), response.begin() + static_cast<std::ptrdiff_t>(cut));
  reply.parts.push_back(std::move(first));
  if (cut < response.size()) {
    reply.parts.emplace_back(response.begin() + static_cast<std::ptrdiff_t>(cut), response.end());
  }
  return reply;
}

}  // namespace module_model
