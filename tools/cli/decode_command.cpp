/*
 * Implements decode. It parses hex bytes, finds a frame in them, and explains every byte by
 * offset, field and meaning, next to what the length-aware ResponseReader and the window's
 * assembler make of the same bytes. Explain reads the bytes once into an Explained. DecodeJson and
 * DecodeText only format that result, and RunDecode picks one of them after bounding the input to
 * kMostBytes. When no frame is found, the layout starts at the reader's earliest rejected or
 * pending start, so a broken frame is still laid out field by field.
 */
#include "tools/cli/decode_command.h"

#include <algorithm>
#include <iomanip>
#include <optional>
#include <sstream>

#include "frames/frame_layout.h"
#include "frames/frequency.h"
#include "frames/response_reader.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/hex.h"
#include "tools/cli/output.h"
#include "tools/cli/parameters.h"
#include "tools/cli/profile.h"
#include "tools/cli/window_assembler.h"

namespace cli {

namespace {

// A frame is at most 266 bytes; this holds several with what surrounds them,
// and bounds the explanation (with --json about 2 KB of memory per byte).
constexpr std::size_t kMostBytes = 4096;
constexpr std::size_t kLongestPayload = 0xFF;  // what one length byte can say

// One explanation line per input byte. offset counts from the start of the whole input, not of the
// frame.
struct Row {
  std::size_t offset;
  std::uint8_t byte;
  std::string field;
  std::string meaning;
};

std::string CommandMeaning(std::uint8_t command) {
  if (command == frames::kCommandWrite) return "write (a write request, or the answer to one)";
  if (command == frames::kCommandRead) return "read (a read request, or the answer to one)";
  return "not a command the window sends";
}

// Where the frame lies in the bytes: the reader's frame, else its first start.
std::size_t FrameStart(const ResponseReader& reader, const std::optional<ResponseReader::Found>& found) {
  // A frame the reader accepted, with a good or a bad checksum, fixes the start.
  if (found) return found->start;
  std::optional<std::size_t> first;
  for (const ResponseReader::Rejected& r : reader.RejectedStarts())
    first = std::min(first.value_or(r.start), r.start);
  for (const ResponseReader::Pending& p : reader.PendingStarts())
    first = std::min(first.value_or(p.start), p.start);
  // With no start at all, the bytes are laid out as if a frame began at offset 0.
  return first.value_or(0);
}

// A read whose payload is all zero: the request, its payload padding (no
// record is all zero).
bool IsReadRequest(std::span<const std::uint8_t> frame) {
  // Only a full-size read qualifies: the frame must be exactly FrameLength(kPayloadLength) long
  // and declare that length.
  if (frame.size() != frames::FrameLength(frames::kPayloadLength)) return false;
  if (frame[frames::kOffsetCommand] != frames::kCommandRead) return false;
  if (frame[frames::kOffsetLength] != frames::kPayloadLength) return false;
  const Payload payload = frames::PayloadOf(frame);
  return std::ranges::all_of(payload, [](std::uint8_t b) { return b == 0; });
}

// What the frame is: a request or an answer, as far as its bytes tell.
std::string FrameKind(std::span<const std::uint8_t> frame) {
  const std::uint8_t command = frame[frames::kOffsetCommand];
  // Tested before the plain read case, because a read request carries the read command too.
  if (IsReadRequest(frame)) return "read request (no data)";
  if (command == frames::kCommandRead) return "read answer";
  if (command == frames::kCommandWrite) return "write request or its answer";
  return "not a command the window sends";
}

std::vector<Row> Layout(const std::vector<std::uint8_t>& bytes, std::size_t start, bool readRequest) {
  std::vector<Row> rows;
  // When the input ends before the length byte, the standard payload length is assumed so that the
  // later offsets still get field names.
  const bool hasLength = start + frames::kOffsetLength < bytes.size();
  const std::size_t length = hasLength ? bytes[start + frames::kOffsetLength] : frames::kPayloadLength;
  const std::size_t checksumAt = frames::ChecksumOffset(length);
  Payload payload{};
  // Field values are read out only when the standard length is declared and every payload byte is
  // present. Otherwise payload stays zero and no field meaning is filled in.
  const bool wholePayload =
      length == frames::kPayloadLength && start + frames::kPayloadEnd <= bytes.size();
  if (wholePayload) payload = frames::PayloadOf(std::span(bytes).subspan(start));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    Row row{i, bytes[i], "", ""};
    if (i < start) {
      row.field = "(before the frame)";
      rows.push_back(row);
      continue;
    }
    const std::size_t k = i - start;
    // The branches test the frame's offsets in ascending order, so each one holds for the range
    // left after those above it.
    if (k <= frames::kOffsetSync2) {
      row.field = "sync";
    } else if (k < frames::kOffsetCommand) {
      row.field = "fixed";
    } else if (k == frames::kOffsetCommand) {
      row.field = "command";
      row.meaning = CommandMeaning(bytes[i]);
    } else if (k == frames::kOffsetLength) {
      row.field = "payload length";
      row.meaning = std::to_string(bytes[i]) + " bytes: the frame is " +
                    std::to_string(frames::FrameLength(bytes[i])) + " bytes long";
    } else if (k < checksumAt && readRequest) {
      row.field = "padding";
      if (k == frames::kOffsetLength + 1) row.meaning = "read request (no data)";
    } else if (k < checksumAt) {
      // Named fields exist only for the standard payload length. Other lengths number their bytes
      // with PayloadIndex.
      const frames::Field* field = length == frames::kPayloadLength ? frames::FieldAt(k) : nullptr;
      row.field = field != nullptr ? std::string(field->label)
                                   : "payload byte " + std::to_string(frames::PayloadIndex(k));
      if (field != nullptr && field->kind == frames::FieldKind::kFrequency) row.field = "frequency code";
      // A field of several bytes is read out at its first.
      if (field != nullptr && wholePayload && k == field->offset) {
        row.meaning = PlainText(*field, payload);
      }
    } else if (k == checksumAt) {
      row.field = "checksum";
      // Reached only when the checksum byte itself is in the input, so every byte it sums, from
      // the frame's offset 0 to checksumAt - 1, is there too.
      const std::uint8_t sum = FrameChecksum(bytes.data() + start, checksumAt);
      row.meaning = std::string(sum == bytes[i] ? "matches" : "does not match") + ": offsets 0 to " +
                    std::to_string(checksumAt - 1) + " of the frame sum to " + HexByte(sum);
    } else if (k == frames::CrOffset(length)) {
      row.field = "CR";
      if (bytes[i] != frames::kCr) row.meaning = "should be 0x0D";
    } else if (k == frames::LfOffset(length)) {
      row.field = "LF";
      if (bytes[i] != frames::kLf) row.meaning = "should be 0x0A";
    } else {
      // Bytes past the LF, whether trailing noise or a second frame, get no field.
      row.field = "(after the frame)";
    }
    rows.push_back(row);
  }
  return rows;
}

// What the length-aware reader makes of the bytes, in one line.
std::string ReaderSummary(const ResponseReader& reader,
                          const std::optional<ResponseReader::Found>& found, std::size_t total) {
  if (found) {
    // end is inclusive. For a 10-byte frame at offset 2 in 15 bytes, the summary reads "offsets 2
    // to 11 of 0 to 14", and the " of" part is left out when the frame fills the input.
    const std::size_t end = found->start + found->bytes.size() - 1;
    std::string text = std::string(found->checksumMatches ? "a good frame" : "a bad checksum") +
                       ", offsets " + std::to_string(found->start) + " to " + std::to_string(end);
    if (found->start != 0 || end + 1 != total) text += " of 0 to " + std::to_string(total - 1);
    return text;
  }
  // Only the first pending start is reported, because the loop returns at once. A pending start is
  // reported before any rejected one.
  for (const ResponseReader::Pending& p : reader.PendingStarts()) {
    return "no frame: the frame at offset " + std::to_string(p.start) + " is incomplete" +
           (p.missing ? ", " + std::to_string(*p.missing) + " bytes short" : std::string());
  }
  if (!reader.RejectedStarts().empty()) {
    const ResponseReader::Rejected& r = reader.RejectedStarts().front();
    return "no frame: the frame at offset " + std::to_string(r.start) + " is malformed: " + r.why;
  }
  return "no frame: no two 0xAF in a row";
}

// decode's reading of some bytes, for text or JSON.
struct Explained {
  std::vector<std::uint8_t> bytes;
  std::optional<ResponseReader::Found> found;
  std::optional<std::string> kind;  // with a frame
  std::vector<Row> rows;
  std::string readerText;
  WindowAssemblerReport window;
  std::optional<Payload> payload;  // of a record: not of a read request
};

Explained Explain(std::vector<std::uint8_t> bytes) {
  Explained e;
  e.bytes = std::move(bytes);
  ResponseReader reader;
  for (const std::uint8_t b : e.bytes) {
    // Pushing stops once a frame is found, so the reader's pending and rejected starts reflect
    // only the bytes up to it. Later bytes are still laid out and passed to the window's
    // assembler.
    if (!e.found) e.found = reader.Push(b);
  }
  const bool readRequest = e.found && IsReadRequest(e.found->bytes);
  if (e.found) e.kind = FrameKind(e.found->bytes);
  e.rows = Layout(e.bytes, FrameStart(reader, e.found), readRequest);
  e.readerText = ReaderSummary(reader, e.found, e.bytes.size());
  e.window = RunWindowAssembler(e.bytes);
  // A profile is given only for a found frame of the standard payload length that is not a read
  // request.
  if (e.found && e.found->payloadLength() == frames::kPayloadLength && !readRequest) {
    e.payload = frames::PayloadOf(e.found->bytes);
  }
  return e;
}

}  // namespace

Json DecodeJson(std::vector<std::uint8_t> bytes) {
  const Explained e = Explain(std::move(bytes));
  Json result;
  result["bytes"] = HexText(e.bytes);
  if (e.kind) result["frame"] = *e.kind;
  Json list = Json::array();
  for (const Row& r : e.rows) {
    list.push_back({{"offset", r.offset},
                    {"byte", HexText({&r.byte, 1})},
                    {"field", r.field},
                    {"meaning", r.meaning}});
  }
  result["offsets"] = list;
  Json readerJson;
  readerJson["outcome"] =
      e.found ? (e.found->checksumMatches ? "good frame" : "bad checksum") : "no frame";
  readerJson["summary"] = e.readerText;
  if (e.found) {
    readerJson["start"] = e.found->start;
    // Inclusive, like the text summary: start plus the frame's length minus one.
    readerJson["end"] = e.found->start + e.found->bytes.size() - 1;
  }
  result["length_aware_reader"] = readerJson;
  // Indexed by the outcome's integer value: 0 for good frame, 1 for bad checksum, 2 for no frame.
  const char* outcomes[] = {"good frame", "bad checksum", "no frame"};
  result["window_assembler"] = {{"outcome", outcomes[static_cast<int>(e.window.outcome)]},
                                {"summary", e.window.Summary()},
                                {"events", e.window.events}};
  if (e.payload) result["profile"] = ProfileOf(*e.payload);
  return result;
}

std::string DecodeText(std::vector<std::uint8_t> bytes) {
  const Explained e = Explain(std::move(bytes));
  std::ostringstream out;
  if (e.kind) out << "frame: " << *e.kind << '\n';
  out << "offset  byte  field              meaning\n";
  for (const Row& r : e.rows) {
    std::ostringstream line;
    // The offset is right-aligned in 6 columns and the field left-aligned in 18. The padding an
    // empty meaning leaves behind is stripped below.
    line << std::right << std::setw(6) << r.offset << "  " << HexText({&r.byte, 1}) << "    "
         << std::left << std::setw(18) << r.field << ' ' << r.meaning;
    std::string text = line.str();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << '\n';
  }
  out << "length-aware reader: " << e.readerText << '\n';
  out << "window's assembler: " << e.window.Summary() << '\n';
  for (const std::string& ev : e.window.events) out << "  " << ev << '\n';
  return out.str();
}

void RunDecode(const DecodeArguments& args) {
  // The limit is passed to ParseHexBytes, and the size check below still applies to whatever it
  // returns.
  std::vector<std::uint8_t> bytes = ParseHexBytes(args.hex, kMostBytes);
  if (bytes.size() > kMostBytes) {
    // The message quotes FrameLength(kLongestPayload), the longest frame a single length byte can
    // declare.
    throw Failure(ExitStatus::kInvalidValue, "more than " + std::to_string(kMostBytes) +
                                                 " bytes: decode explains a frame (at most " +
                                                 std::to_string(frames::FrameLength(kLongestPayload)) +
                                                 " bytes) and the bytes around it");
  }
  if (args.json) {
    PrintJson(DecodeJson(std::move(bytes)));
    return;
  }
  PrintResult(DecodeText(std::move(bytes)));
}

Runner AddDecodeCommand(CLI::App& app) {
  Subcommand<DecodeArguments> command(
      app, "decode",
      "Explain a frame given as hex bytes: every offset with its field and meaning, the checksum, "
      "and what the length-aware reader and the window's response assembler make of the bytes.");
  command.app
      .add_option("hex", command.args->hex,
                  "the bytes, e.g. AF AF 00 00 AF 80 02 0E ... (spaces optional; at most " +
                      std::to_string(kMostBytes) + ")")
      ->required()
      ->type_name("HEX...");
  command.AddJsonFlag();
  return command.Runs(RunDecode);
}

}  // namespace cli
