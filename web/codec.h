#pragma once
// What the web page asks of the record library, as JSON text: the field
// table, the frames it sends, the fields of a payload, a value typed into a
// field, and what the response reader makes of the bytes that arrive. Built
// natively too, so that the codec table the tests compare comes from the
// very same functions as frames.wasm. Pure: no I/O, no clock.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frames/answer_filter.h"
#include "frames/frames.h"
#include "frames/response_reader.h"

namespace web {

// The fields in the record's order (name, key, label, kind, unit, code rows
// with their list texts, limits and help), the PC-side rates and parities
// the window offers, the window's default record, the read request, and the
// line search: {"order": [{"baud", "parity", "text", "lineMs"}], "marginMs"}.
std::string Describe();

// {"values": [the text of each field], "codes": [a coded field's code, else
// null], "known": [whether its table has the code], "mhz": the frequency,
// "freqCode": its 24-bit code}.
std::string Values(PayloadView payload);

// Sets field `index` of `payload` from `text` as vesk7t-cli write takes it:
// {"payload": [...]} or {"refusal": "why"}.
std::string SetField(Payload& payload, std::size_t index, std::string_view text);

// Sets a coded field's byte to `code`, in its table or not.
std::string SetCode(Payload& payload, std::size_t index, std::uint8_t code);

// Sets the frequency's 24-bit code (the low 24 bits of `code`): {"payload": [...]}.
std::string SetFreqCode(Payload& payload, std::uint32_t code);

// {"frame": [25 bytes]}: the module's answer to a read, carrying `payload`.
std::string ReadAnswer(PayloadView payload);

// {"frame": [25 bytes]}: the write request carrying `payload`.
std::string WriteRequest(PayloadView payload);

// Feeds `bytes` to `reader`: {"frames": [each frame that ends among them:
// {"bytes", "verdict": "answer" | "checksum" | "length" | "echo" | "other",
// and for an answer "command" and "payload"}], "rejections": false starts
// so far}. "echo" and "other" are what `filter` passes over (the line's echo
// of the request, another command's frame); the rest is judged as the serial
// link judges the answer it found.
std::string Push(ResponseReader& reader, frames::AnswerFilter& filter, std::span<const std::uint8_t> bytes);

// Why a profile's MHz value is not one the window keeps: {"refusal": why},
// or {} when it is.
std::string FrequencyRefusal(double mhz);

// Whether a Read All answered at search setting `index` with `payload`
// counts at once (frames::AnswerCountsAtOnce); false for no such setting.
bool SearchCountsAtOnce(PayloadView payload, std::size_t index);

// A double as JSON, exact (%.17g).
std::string Number(double value);

}  // namespace web
