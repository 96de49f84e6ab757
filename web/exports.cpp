// The plain C functions frames.wasm exports (named in web/CMakeLists.txt).
// The page writes its input into the buffer vesk_in gives, calls a function
// and reads the JSON answer at vesk_out, vesk_out_length bytes long. One
// reader, one record being edited: the page has one port.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frames/frequency.h"
#include "web/codec.h"

namespace {

std::vector<std::uint8_t> g_in;
std::string g_out;
ResponseReader g_reader;
frames::AnswerFilter g_filter(ReadRequest(), false);

std::size_t Answer(std::string text) {
  g_out = std::move(text);
  return g_out.size();
}

// The payload the page put at the start of the input buffer.
Payload InPayload() {
  Payload payload{};
  std::copy_n(g_in.begin(), std::min(g_in.size(), payload.size()), payload.begin());
  return payload;
}

}  // namespace

extern "C" {

std::uint8_t* vesk_in(std::size_t size) {
  g_in.assign(size, 0);
  return g_in.data();
}
const char* vesk_out() { return g_out.data(); }
std::size_t vesk_out_length() { return g_out.size(); }

std::size_t vesk_describe() { return Answer(web::Describe()); }

// The payload in the input buffer.
std::size_t vesk_values() { return Answer(web::Values(InPayload())); }
std::size_t vesk_read_answer() { return Answer(web::ReadAnswer(InPayload())); }
std::size_t vesk_write_request() { return Answer(web::WriteRequest(InPayload())); }

// The payload, then the text.
std::size_t vesk_set_field(std::size_t index) {
  Payload payload = InPayload();
  const std::string text(g_in.begin() + static_cast<std::ptrdiff_t>(std::min(g_in.size(), payload.size())),
                         g_in.end());
  return Answer(web::SetField(payload, index, text));
}
std::size_t vesk_set_code(std::size_t index, std::uint32_t code) {
  Payload payload = InPayload();
  return Answer(web::SetCode(payload, index, static_cast<std::uint8_t>(code)));
}

std::size_t vesk_set_freq_code(std::uint32_t code) {
  Payload payload = InPayload();
  return Answer(web::SetFreqCode(payload, code));
}

// A fresh reader for the answer to the request in the input buffer;
// `lineEchoes`: a request has come back as it went out on this line before.
void vesk_reader_reset(std::uint32_t lineEchoes) {
  Frame request{};
  std::copy_n(g_in.begin(), std::min(g_in.size(), request.size()), request.begin());
  g_reader = ResponseReader();
  g_filter = frames::AnswerFilter(request, lineEchoes != 0);
}
// The input buffer's bytes.
std::size_t vesk_reader_push() { return Answer(web::Push(g_reader, g_filter, g_in)); }

// The payload in the input buffer, answered at search setting `index`.
std::uint32_t vesk_search_counts(std::size_t index) { return web::SearchCountsAtOnce(InPayload(), index) ? 1 : 0; }

std::size_t vesk_frequency_refusal(double mhz) { return Answer(web::FrequencyRefusal(mhz)); }

std::int32_t vesk_mhz_to_code(double mhz) { return MhzToFreqCode(mhz); }
double vesk_code_to_mhz(std::uint32_t code) { return FreqCodeToMhz(code); }

}  // extern "C"
