#pragma once
// Finds a response frame in received bytes by its length byte: sync AF AF,
// four bytes, command, length L, L payload bytes, checksum, CR LF. Unlike the
// window's assembler, no payload byte can restart or end a frame, so every
// record the module can hold is read back (node id AF AF or 0D 0A included).
// A start that reaches its length without CR LF there is rejected and the
// search goes on from the next AF AF, so noise before an answer, even a false
// AF AF, does not hide it. What it keeps is bounded whatever it is fed: the
// bytes a pending start may need, and the first few rejected starts with a
// count of all. Pure: no I/O, no clock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ResponseReader {
 public:
  // A frame whose CR LF sits where its length byte says.
  struct Found {
    std::size_t start = 0;            // offset of its first sync byte among the bytes pushed
    std::vector<std::uint8_t> bytes;  // sync to LF
    bool checksumMatches = false;
    std::uint8_t payloadLength() const { return bytes[7]; }
  };

  // A frame start that turned out to be none.
  struct Rejected {
    std::size_t start = 0;
    std::string why;  // "its length byte 14 puts CR LF at offsets 23, 24, which hold 41 0D"
  };

  // A frame start still waiting for bytes.
  struct Pending {
    std::size_t start = 0;
    std::size_t held = 0;                // bytes from its start on
    std::optional<std::size_t> missing;  // bytes still due, once the length byte is in
  };

  // Takes the next byte; the first frame that ends with it, if any. Once a
  // frame is found the reader starts afresh with the next byte (offsets go on).
  std::optional<Found> Push(std::uint8_t b);

  // The first kRejectionsKept starts that turned out to be none, in the order
  // they did; RejectionCount() counts every one (a flood of AF rejects one
  // start per byte).
  static constexpr std::size_t kRejectionsKept = 8;
  const std::vector<Rejected>& RejectedStarts() const { return m_rejected; }
  std::size_t RejectionCount() const { return m_rejections; }

  std::vector<Pending> PendingStarts() const;
  // The offset of the first byte pushed that a frame found later may still
  // hold (the oldest pending start, or a last AF the next byte may pair);
  // BytesPushed() when no frame can hold any byte pushed so far. The bytes
  // before it, since the last frame found, belong to no frame.
  std::size_t FirstOpenByte() const;
  std::size_t BytesPushed() const { return m_base + m_bytes.size(); }

 private:
  std::uint8_t At(std::size_t offset) const { return m_bytes[offset - m_base]; }
  void Forget();

  std::vector<std::uint8_t> m_bytes;  // bytes from offset m_base on
  std::size_t m_base = 0;
  std::vector<std::size_t> m_starts;  // offsets of pending frame starts, oldest first
  std::vector<Rejected> m_rejected;
  std::size_t m_rejections = 0;
};
