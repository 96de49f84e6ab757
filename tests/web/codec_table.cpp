// Prints the codec table: inputs and what the native build of the page's
// glue makes of them. Random records, the texts each field is given, the
// frequency conversions and byte streams (answers whole and in pieces,
// noise, false starts, bad checksums, other lengths, floods, a line's echo)
// as the page's reader sees them, and when an answer in the line search
// counts at once. Deterministic: the same table on every run.

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "frames/default_settings.h"
#include "frames/code_tables.h"
#include "frames/fields.h"
#include "frames/frame_layout.h"
#include "frames/frequency.h"
#include "frames/line_search.h"
#include "web/codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A fixed generator: the table must not change between runs.
class Lcg {
 public:
  // A 64-bit linear congruential step. Shifting right by 33 keeps the top 31 bits, so every result
  // is below 2^31.
  std::uint32_t Next() {
    m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(m_state >> 33);
  }
  // Keeps the low 8 bits of the next value.
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }

 private:
  // A fixed starting state gives the same sequence, and so the same table, on every run.
  std::uint64_t m_state = 0x5EED;
};

// Writes the bytes as a JSON array, e.g. {1, 175} gives "[1,175]".
std::string Array(const Bytes& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) out += (i ? "," : "") + std::to_string(bytes[i]);
  return out + "]";
}

// Wraps the text in double quotes and puts a backslash before each quote or backslash, e.g. a"b
// gives "a\"b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Builds a whole frame around the payload, using the read command unless another is given, and
// copies it into plain bytes.
Bytes Answer(const Payload& payload, std::uint8_t command = frames::kCommandRead) {
  const Frame frame = EncodeFrame(command, payload);
  return Bytes(frame.begin(), frame.end());
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `bytes` cut into pieces of 1 to `most` bytes.
std::vector<Bytes> Pieces(const Bytes& bytes, Lcg& random, std::uint32_t most) {
  std::vector<Bytes> pieces;
  for (std::size_t at = 0; at < bytes.size();) {
    // The size is 1 + Next() % most, cut down to what is left. With 10 bytes and most = 4 the
    // pieces are 1–4 bytes, and the last may be shorter. `most` must not be 0.
    const std::size_t size = std::min<std::size_t>(1 + random.Next() % most, bytes.size() - at);
    pieces.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return pieces;
}

}  // namespace

int main() {
  Lcg random;
  // The records are, in order: [0] the default settings, [1] all zeros, [2] all 0xFF, [3] the
  // marks, and [4] onward 40 random records. Later code picks records by these indexes.
  std::vector<Payload> payloads = {EncodePayload(kDefaultSettings), Payload{}};
  Payload ones{};
  ones.fill(0xFF);
  payloads.push_back(ones);
  // Every field at a byte that means something in a frame: AF, CR, LF.
  Payload marks{};
  // Cycles through the three bytes by i % 3: AF at 0, 3, 6…, CR at 1, 4…, LF at 2, 5….
  for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = std::array<std::uint8_t, 3>{0xAF, 0x0D, 0x0A}[i % 3];
  payloads.push_back(marks);
  for (int i = 0; i < 40; ++i) {
    Payload p{};
    for (std::uint8_t& b : p) b = random.Byte();
    payloads.push_back(p);
  }

  // The output is one JSON object written in pieces. Each section closes the array of the section
  // before it.
  std::cout << "{\"describe\":" << web::Describe() << ",\n\"records\":[";
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    const Bytes bytes(payloads[i].begin(), payloads[i].end());
    std::cout << (i ? ",\n" : "\n") << "{\"payload\":" << Array(bytes) << ",\"values\":" << web::Values(payloads[i])
              << ",\"write\":" << web::WriteRequest(payloads[i]) << ",\"readAnswer\":" << web::ReadAnswer(payloads[i])
              << "}";
  }

  // Texts for every field: each of its table's values, and what a person
  // might type instead.
  const std::vector<std::string> anyField = {"", " ", "abc", "-1", "1e3", "0x10", "7.0", "1..2", ".", "NONE", "Even"};
  const std::vector<std::string> numbers = {"0",      "00",      "0.",      ".5",        "1",     "99.99",
                                            "100",    "139.99",  "140",     "434",       "434.00", "868.5",
                                            "868.505", "989.99", "990",     "990.01",    "65535", "65536",
                                            "255",    "256",     "4294967296", "12345678901234567890.25",
                                            "0.1000000000000000000000001", "62.5", "62.50", "125", "115200"};
  std::cout << "],\n\"texts\":[";
  bool first = true;
  for (std::size_t index = 0; index < frames::kFieldCount; ++index) {
    const frames::Field& field = frames::kFields[index];
    std::vector<std::string> texts = anyField;
    texts.insert(texts.end(), numbers.begin(), numbers.end());
    // Fields with a code table also get each row's value, its list text and its code as decimal
    // text.
    if (field.table != nullptr) {
      for (const frames::CodeRow& row : field.table->Rows()) {
        texts.emplace_back(row.value);
        texts.emplace_back(row.listText);
        texts.push_back(std::to_string(row.code));
      }
    }
    for (const std::string& text : texts) {
      // The very first text is tried on the default record. Every later one is tried on record 4,
      // the first random one. Each attempt uses a fresh copy, so SetField's changes never carry
      // over.
      Payload payload = payloads[first ? 0 : 4];
      const Bytes before(payload.begin(), payload.end());
      std::cout << (first ? "\n" : ",\n") << "{\"payload\":" << Array(before) << ",\"index\":" << index
                << ",\"text\":" << Quoted(text) << ",\"result\":" << web::SetField(payload, index, text) << "}";
      first = false;
    }
  }

  std::cout << "],\n\"codes\":[";
  first = true;
  for (std::size_t index = 0; index < frames::kFieldCount; ++index) {
    // Codes 0, 7 and 255 are each set on a fresh copy of the default record.
    for (const std::uint8_t code : std::initializer_list<std::uint8_t>{0, 7, 255}) {
      Payload payload = payloads[0];
      const Bytes before(payload.begin(), payload.end());
      std::cout << (first ? "\n" : ",\n") << "{\"payload\":" << Array(before) << ",\"index\":" << index
                << ",\"code\":" << int{code} << ",\"result\":" << web::SetCode(payload, index, code) << "}";
      first = false;
    }
  }

  std::cout << "],\n\"frequencies\":[";
  std::vector<double> mhz = {0, 0.01, 22.81, 22.82, 99.99, 140, 433, 434, 470.5, 868.5, 915.25, 989.99, 990,
                             -1.5, 131071.3, 262144, 1e-7};
  // Random frequencies from 0.00 to 989.99 MHz in steps of 0.01: Next() % 99000 gives 0..98999,
  // and that is divided by 100.
  for (int i = 0; i < 30; ++i) mhz.push_back((random.Next() % 99000) / 100.0);
  first = true;
  for (const double m : mhz) {
    std::cout << (first ? "\n" : ",\n") << "{\"mhz\":" << web::Number(m) << ",\"code\":" << MhzToFreqCode(m) << "}";
    first = false;
  }
  std::vector<std::uint32_t> codes = {0, 1, 0xFFFFFF, 0x1000000, 0xFFFFFFFF, 14229540};
  // Besides the fixed edge cases, which include values past 24 bits, the random codes are masked
  // to 24 bits, 0..0xFFFFFF.
  for (int i = 0; i < 30; ++i) codes.push_back(random.Next() & 0xFFFFFF);
  for (const std::uint32_t c : codes) {
    // Each code gives two rows, so each starts with ",\n" after the frequency rows above. The
    // first row holds the refusal for the code's MHz value, and the second holds that value
    // itself.
    std::cout << ",\n{\"refusalOf\":" << web::Number(FreqCodeToMhz(c)) << ",\"result\":"
              << web::FrequencyRefusal(FreqCodeToMhz(c)) << "}";
    std::cout << ",\n{\"fromCode\":" << c << ",\"mhz\":" << web::Number(FreqCodeToMhz(c)) << "}";
  }

  // Byte streams, each fed to a fresh reader in the pieces given.
  const Bytes answer = Answer(payloads[0]);
  Bytes badChecksum = answer;
  // Flipping the lowest bit of the checksum byte makes an answer that is whole except for its
  // checksum.
  badChecksum[frames::ChecksumOffset(frames::kPayloadLength)] ^= 1;
  Bytes shortFrame = {0xAF, 0xAF, 0x00, 0x00, 0xAF, 0x80, 0x02, 0x02, 0x11, 0x22};
  // The checksum covers every byte built so far. CR and LF follow it.
  shortFrame.push_back(FrameChecksum(shortFrame.data(), shortFrame.size()));
  shortFrame.insert(shortFrame.end(), {0x0D, 0x0A});
  Bytes noise;
  for (int i = 0; i < 3000; ++i) noise.push_back(random.Byte());
  const Bytes flood(700, 0xAF);
  const Bytes falseStart = {0xAF, 0xAF, 0x01, 0x02, 0x03};
  // Only the first 20 bytes of the answer, for a stream that breaks off mid-frame.
  Bytes truncated(answer.begin(), answer.begin() + 20);
  const Frame read = ReadRequest();
  const Frame write = EncodeFrame(frames::kCommandWrite, payloads[6]);
  // One test stream. `most` is the largest piece size, `request` is what the answer is matched
  // against (a read by default), and `lineEchoes` says whether the line is known to echo.
  struct Stream {
    const char* name;
    Bytes bytes;
    std::uint32_t most;
    const Frame& request = ReadRequest();
    bool lineEchoes = false;
  };
  const std::vector<Stream> streams = {
      {"an answer", answer, 25},
      {"an answer a byte at a time", answer, 1},
      {"the read request's echo, then its answer", Join({Bytes(read.begin(), read.end()), answer}), 25},
      {"a write's answer to a read", Answer(payloads[6], frames::kCommandWrite), 25},
      {"an answer whose fields are AF, CR and LF", Answer(marks), 7},
      {"noise and a false start before an answer", Join({Bytes{0x00, 0x55, 0xAF}, falseStart, answer}), 9},
      {"a bad checksum", badChecksum, 25},
      {"a frame of another length", shortFrame, 4},
      {"two answers back to back", Join({answer, Answer(payloads[5])}), 13},
      {"an answer cut short, then a whole one", Join({truncated, answer}), 6},
      {"a flood of AF, then an answer", Join({flood, answer}), 64},
      {"noise", noise, 300},
      {"noise around answers", Join({Bytes(noise.begin(), noise.begin() + 500), answer, Answer(ones),
                                     Bytes(noise.begin() + 500, noise.end())}), 50},
      {"on a line known to echo, the echo of a write, then its answer",
       Join({Bytes(write.begin(), write.end()), Bytes(write.begin(), write.end())}), 25, write, true},
      {"on a line not known to echo, a write's first copy answers it",
       Join({Bytes(write.begin(), write.end()), Bytes(write.begin(), write.end())}), 25, write, false},
  };
  std::cout << "],\n\"streams\":[";
  first = true;
  for (const Stream& stream : streams) {
    // A fresh reader and filter for each stream keep one stream's leftover bytes from affecting
    // the next.
    ResponseReader reader;
    frames::AnswerFilter filter(stream.request, stream.lineEchoes);
    std::cout << (first ? "\n" : ",\n") << "{\"name\":" << Quoted(stream.name)
              << ",\"request\":" << Array(Bytes(stream.request.begin(), stream.request.end()))
              << ",\"lineEchoes\":" << (stream.lineEchoes ? "true" : "false") << ",\"pieces\":[";
    std::string results;
    bool firstPiece = true;
    // The cuts come from the shared generator, so they depend on the order of the streams. The
    // results are gathered apart because the pieces array is printed first.
    for (const Bytes& piece : Pieces(stream.bytes, random, stream.most)) {
      std::cout << (firstPiece ? "" : ",") << Array(piece);
      results += (firstPiece ? "" : ",") + web::Push(reader, filter, piece);
      firstPiece = false;
    }
    std::cout << "],\"results\":[" << results << "]}";
    first = false;
  }
  // Each record answered at each search setting: whether it counts at once.
  // Records naming each setting of the module's tables, and a few others.
  std::vector<Payload> searched(payloads.begin(), payloads.begin() + 8);
  for (const frames::CodeRow& baud : frames::kMcuBaudRate.Rows()) {
    for (const frames::CodeRow& parity : frames::kMcuParity.Rows()) {
      Payload p = payloads[5];
      p[frames::PayloadIndex(frames::kOffsetMcuBaudRate)] = baud.code;
      p[frames::PayloadIndex(frames::kOffsetMcuParity)] = parity.code;
      searched.push_back(p);
    }
  }
  std::cout << "],\n\"searchCounts\":[";
  first = true;
  for (const Payload& payload : searched) {
    const Bytes bytes(payload.begin(), payload.end());
    std::cout << (first ? "\n" : ",\n") << "{\"payload\":" << Array(bytes) << ",\"counts\":[";
    // The index runs from 0 through kSearchSettingCount, which gives kSearchSettingCount + 1
    // booleans per record.
    for (std::size_t index = 0; index < frames::kSearchSettingCount + 1; ++index) {
      std::cout << (index ? "," : "") << (web::SearchCountsAtOnce(payload, index) ? "true" : "false");
    }
    std::cout << "]}";
    first = false;
  }
  // Closes the last array and the outer object. The exit code is always 0; the table itself
  // carries the results.
  std::cout << "]}\n";
  return 0;
}
