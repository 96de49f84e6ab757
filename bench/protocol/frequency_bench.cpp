// How long the read conversion takes over every one of the 2^24 frequency
// codes, and per call for the write conversion on two-decimal frequencies.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "frames/frames.h"
#include "frames/frequency.h"

namespace {

void BM_FreqCodeToMhzAllCodes(benchmark::State& state) {
  constexpr std::uint32_t kCodes = std::uint32_t{1} << 24;
  for (auto _ : state) {
    double sum = 0;
    for (std::uint32_t code = 0; code < kCodes; ++code) sum += FreqCodeToMhz(code);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BM_FreqCodeToMhzAllCodes)->Unit(benchmark::kMillisecond);

void BM_MhzToFreqCodeTwoDecimals(benchmark::State& state) {
  constexpr std::int64_t kValues = 102400;  // 0.00 to 1023.99 MHz
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::int64_t k = 0; k < kValues; ++k) sum += MhzToFreqCode(static_cast<double>(k) / 100.0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_MhzToFreqCodeTwoDecimals)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
