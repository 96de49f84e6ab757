/*
 * Turns what the web page asks of the record library into JSON text. Strings go through Quoted,
 * byte runs through Bytes, and numbers through Number. The setters change the caller's payload in
 * place and answer with either the whole payload or a refusal. Push hands the caller's reader one
 * byte at a time, and each frame it finds is judged first by the filter, then by checksum, then by
 * length. Nothing is kept between calls here: the reader, the filter and the payload all belong to
 * the caller.
 */
#include "web/codec.h"

#include <cstdio>

#include "frames/code_tables.h"
#include "frames/default_settings.h"
#include "frames/field_text.h"
#include "frames/fields.h"
#include "frames/frequency.h"
#include "frames/line_search.h"
#include "frames/value_limits.h"

namespace web {

namespace {

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      // Here c is 0 to 0x1f, so the cast gives a small value. Its six characters plus the
      // terminator fit in the 8-byte buffer.
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Writes each byte in decimal with commas between them, so an empty span gives "[]".
std::string Bytes(std::span<const std::uint8_t> bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(bytes[i]);
  }
  return out + "]";
}

// A value outside the four cases gives an empty name.
std::string_view KindName(frames::FieldKind kind) {
  switch (kind) {
    case frames::FieldKind::kCoded:
      return "coded";
    case frames::FieldKind::kFrequency:
      return "frequency";
    case frames::FieldKind::kNodeId:
      return "node";
    case frames::FieldKind::kNetId:
      return "net";
  }
  return "";
}

std::string_view FormName(frames::ValueForm form) {
  switch (form) {
    case frames::ValueForm::kNumber:
      return "number";
    case frames::ValueForm::kName:
      return "name";
    case frames::ValueForm::kCode:
      return "code";
  }
  return "";
}

// After the opening bracket the size is 1, so only rows after the first get a comma. Each row
// carries its code, its stored value, its list text and its number.
std::string Rows(const frames::CodeTable& table) {
  std::string out = "[";
  for (const frames::CodeRow& row : table.Rows()) {
    if (out.size() > 1) out += ',';
    out += "{\"code\":" + std::to_string(row.code) + ",\"value\":" + Quoted(row.value) +
           ",\"text\":" + Quoted(row.listText) + ",\"number\":" + Number(row.number) + "}";
  }
  return out + "]";
}

// The limits a number field's input says: the frequency's highest value and
// hundredths, the ids' ranges. What is refused in between (the gap below 140
// MHz) is SetField's to say.
std::string Limits(const frames::Field& field) {
  // Returns text that starts with a comma, because Describe appends it inside the field's object
  // right after "help". A coded field gets its table rows and allowed values in place of limits,
  // so it needs a table.
  switch (field.kind) {
    case frames::FieldKind::kFrequency:
      return ",\"min\":0,\"max\":" + Number(frames::kFrequencyMaxMhz) + ",\"step\":0.01";
    case frames::FieldKind::kNodeId:
      return ",\"min\":0,\"max\":" + std::to_string(frames::kNodeIdMax) + ",\"step\":1";
    case frames::FieldKind::kNetId:
      return ",\"min\":0,\"max\":" + std::to_string(frames::kNetIdMax) + ",\"step\":1";
    case frames::FieldKind::kCoded:
      break;
  }
  return ",\"rows\":" + Rows(*field.table) + ",\"allowed\":" + Quoted(frames::AllowedValues(field));
}

// A coded field shown in code form has no unit. Other coded fields take their table's unit, and
// ids have none.
std::string Unit(const frames::Field& field) {
  switch (field.kind) {
    case frames::FieldKind::kFrequency:
      return "MHz";
    case frames::FieldKind::kCoded:
      return field.form == frames::ValueForm::kCode ? std::string() : std::string(field.table->Unit());
    case frames::FieldKind::kNodeId:
    case frames::FieldKind::kNetId:
      break;
  }
  return "";
}

// Lists each search setting in search order, with the line time a Read All takes at that setting.
// The order array's closing bracket is added in the return.
std::string Search() {
  std::string order = "[";
  for (const frames::SearchSetting& setting : frames::SearchOrder()) {
    if (order.size() > 1) order += ',';
    order += "{\"baud\":" + std::to_string(setting.baud) + ",\"parity\":" + Quoted(setting.parity) +
             ",\"text\":" + Quoted(frames::SettingText(setting)) +
             ",\"lineMs\":" + std::to_string(frames::ReadAllLineMs(setting)) + "}";
  }
  return "{\"order\":" + order + "],\"marginMs\":" + std::to_string(frames::kDefaultSearchMarginMs) + "}";
}

std::string PayloadJson(PayloadView payload) { return "{\"payload\":" + Bytes(payload) + "}"; }

}  // namespace

// 17 significant digits are enough to read back the same double, so 0.1 prints as
// 0.10000000000000001.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Builds one object per field in kFields order, then adds the PC-side lists, the default record,
// the read request and the search.
std::string Describe() {
  std::string fields = "[";
  for (const frames::Field& field : frames::kFields) {
    if (fields.size() > 1) fields += ',';
    fields += "{\"name\":" + Quoted(field.name) + ",\"key\":" + Quoted(field.key) +
              ",\"label\":" + Quoted(field.label) + ",\"kind\":" + Quoted(KindName(field.kind)) +
              ",\"form\":" + Quoted(FormName(field.form)) + ",\"unit\":" + Quoted(Unit(field)) +
              ",\"help\":" + Quoted(frames::OptionHelp(field)) + Limits(field) + "}";
  }
  fields += "]";
  // The PC side offers the module's own rates and parities, in the window's
  // list order; a parity's value is also Web Serial's name for it.
  std::string rates = "[";
  for (const frames::CodeRow& row : frames::kMcuBaudRate.Rows()) {
    if (rates.size() > 1) rates += ',';
    rates += Number(row.number);
  }
  rates += "]";
  // pcRate dereferences BitRateOf, so the default McuBaudRate code must have a bit rate. The
  // defaults are the encoded default payload.
  return "{\"fields\":" + fields + ",\"pcRates\":" + rates +
         ",\"pcRate\":" + Number(*frames::BitRateOf(kDefaultSettings.McuBaudRate)) +
         ",\"pcParities\":" + Rows(frames::kMcuParity) +
         ",\"defaults\":" + Bytes(EncodePayload(kDefaultSettings)) +
         ",\"readRequest\":" + Bytes(ReadRequest()) + ",\"search\":" + Search() + "}";
}

// The three arrays grow together, with commas added to all three at once, so entry i of each
// belongs to field i. Ids have no code and always count as known.
std::string Values(PayloadView payload) {
  std::string values = "[";
  std::string codes = "[";
  std::string known = "[";
  for (const frames::Field& field : frames::kFields) {
    if (values.size() > 1) {
      values += ',';
      codes += ',';
      known += ',';
    }
    values += Quoted(frames::ValueText(field, payload));
    if (field.kind == frames::FieldKind::kCoded) {
      const std::uint8_t code = frames::ByteOf(field, payload);
      codes += std::to_string(code);
      known += field.table->FindCode(code) ? "true" : "false";
    } else {
      codes += "null";
      known += "true";
    }
  }
  // The frequency is read straight from the payload, once as MHz and once as its raw code.
  return "{\"values\":" + values + "],\"codes\":" + codes + "],\"known\":" + known +
         "],\"mhz\":" + Number(FreqCodeToMhz(FreqCodeOf(payload))) +
         ",\"freqCode\":" + std::to_string(FreqCodeOf(payload)) + "}";
}

// When the refusal names the text, the typed text comes first. For example, "abc" with reason "is
// not a number" gives "abc is not a number". On success the whole payload is returned.
std::string SetField(Payload& payload, std::size_t index, std::string_view text) {
  if (index >= frames::kFieldCount) return "{\"refusal\":\"no such field\"}";
  const frames::Field& field = frames::kFields[index];
  if (const std::optional<frames::TextRefusal> refusal = frames::SetFromText(field, text, payload)) {
    const std::string why = refusal->namesText ? std::string(text) + " " + refusal->reason : refusal->reason;
    return "{\"refusal\":" + Quoted(why) + "}";
  }
  return PayloadJson(payload);
}

// Any byte is stored, even one missing from the table. An index past the end or a field that is
// not coded is refused.
std::string SetCode(Payload& payload, std::size_t index, std::uint8_t code) {
  if (index >= frames::kFieldCount || frames::kFields[index].kind != frames::FieldKind::kCoded) {
    return "{\"refusal\":\"no such coded field\"}";
  }
  frames::ByteOf(frames::kFields[index], payload) = code;
  return PayloadJson(payload);
}

std::string SetFreqCode(Payload& payload, std::uint32_t code) {
  // Only the bits in kFreqCodeMask reach the payload, so higher bits of code are dropped.
  frames::SetFreqCode(payload, code & frames::kFreqCodeMask);
  return PayloadJson(payload);
}

std::string ReadAnswer(PayloadView payload) {
  return "{\"frame\":" + Bytes(EncodeFrame(frames::kCommandRead, payload)) + "}";
}

std::string WriteRequest(PayloadView payload) {
  return "{\"frame\":" + Bytes(EncodeFrame(frames::kCommandWrite, payload)) + "}";
}

// The filter's verdict comes first, so an echo or another command's frame is reported as such even
// if its checksum is wrong. Checksum is checked before length.
std::string Push(ResponseReader& reader, frames::AnswerFilter& filter, std::span<const std::uint8_t> bytes) {
  std::string found = "[";
  for (const std::uint8_t b : bytes) {
    const std::optional<ResponseReader::Found> frame = reader.Push(b);
    if (!frame) continue;
    if (found.size() > 1) found += ',';
    found += "{\"bytes\":" + Bytes(frame->bytes);
    const frames::AnswerFilter::Verdict verdict = filter.Judge(frame->bytes);
    if (verdict == frames::AnswerFilter::Verdict::kEcho) {
      found += ",\"verdict\":\"echo\"}";
    } else if (verdict == frames::AnswerFilter::Verdict::kOtherCommand) {
      found += ",\"verdict\":\"other\"}";
    } else if (!frame->checksumMatches) {
      found += ",\"verdict\":\"checksum\"}";
    } else if (frame->payloadLength() != frames::kPayloadLength) {
      found += ",\"verdict\":\"length\"}";
    } else {
      found += ",\"verdict\":\"answer\",\"command\":" +
                std::to_string(frame->bytes[frames::kOffsetCommand]) +
                ",\"payload\":" + Bytes(frames::PayloadOf(frame->bytes)) + "}";
    }
  }
  // rejections is the reader's running count since it was made, not just this call's.
  return "{\"frames\":" + found + "],\"rejections\":" + std::to_string(reader.RejectionCount()) + "}";
}

std::string FrequencyRefusal(double mhz) {
  const std::optional<std::string> refusal = frames::FrequencyRefusal(mhz);
  // Gives an empty object when the value is kept.
  return refusal ? "{\"refusal\":" + Quoted(*refusal) + "}" : "{}";
}

bool SearchCountsAtOnce(PayloadView payload, std::size_t index) {
  const auto order = frames::SearchOrder();
  // The index is checked against the order's size before it is used.
  return index < order.size() && frames::AnswerCountsAtOnce(payload, order[index]);
}

}  // namespace web
