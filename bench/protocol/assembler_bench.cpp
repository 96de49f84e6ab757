// Throughput of VeskSerial's response assembler, in bytes per second, fed the
// way the receive thread feeds it: one virtual call per byte. The line brings
// at most 11.5 kB/s (115200 baud), so anything far above that is headroom.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "frames/default_settings.h"
#include "frames/frames.h"
#include "messages/window_messages.h"
#include "protocol/VeskSerial.h"

namespace {

constexpr std::size_t kStreamBytes = 1 << 20;

std::vector<std::uint8_t> RandomStream() {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> stream(kStreamBytes);
  for (auto& b : stream) b = static_cast<std::uint8_t>(byte(random));
  return stream;
}

// Back-to-back good responses, each of them a stored record.
std::vector<std::uint8_t> GoodFrames() {
  const Frame frame = BuildWriteRequest(kDefaultSettings);
  std::vector<std::uint8_t> stream;
  while (stream.size() + frame.size() <= kStreamBytes) {
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return stream;
}

// A window that counts notifications and does nothing else.
class CountingSink : public messages::MessageSink {
 public:
  void Deliver(const messages::PostedMessage&) override { ++count; }
  std::size_t count = 0;
};

void Feed(benchmark::State& state, const std::vector<std::uint8_t>& stream, bool notify) {
  CountingSink sink;
  const messages::WindowHandle window = notify ? messages::RegisterWindow(&sink) : 0;
  VeskSerial serial;
  serial.SetNotify(window, messages::RegisterWindowMessageA("Vesk7QSerial_MSG_RECV_1"));
  CXSerial& port = serial;
  for (auto _ : state) {
    for (const std::uint8_t b : stream) port.OnReceiveChar(b);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(stream.size()));
  if (notify) {
    state.counters["notifications/s"] =
        benchmark::Counter(static_cast<double>(sink.count), benchmark::Counter::kIsRate);
    messages::UnregisterWindow(window);
  }
}

void BM_AssemblerRandomBytes(benchmark::State& state) {
  static const std::vector<std::uint8_t> stream = RandomStream();
  Feed(state, stream, false);
}
BENCHMARK(BM_AssemblerRandomBytes);

void BM_AssemblerGoodFrames(benchmark::State& state) {
  static const std::vector<std::uint8_t> stream = GoodFrames();
  Feed(state, stream, false);
}
BENCHMARK(BM_AssemblerGoodFrames);

void BM_AssemblerGoodFramesNotifyingAWindow(benchmark::State& state) {
  static const std::vector<std::uint8_t> stream = GoodFrames();
  Feed(state, stream, true);
}
BENCHMARK(BM_AssemblerGoodFramesNotifyingAWindow);

}  // namespace
