// How the track encoder compares with copying the same bytes: encoding 3 bytes writes 4, so
// memcpy of the input is the floor no encoder can beat. Both run on the largest track's size,
// in one process, so the ratio holds on a busy machine where the absolute numbers do not.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "music/base64.hpp"
#include "music/music_library.hpp"

namespace {

constexpr std::size_t largest_track = 4'803'979;

const std::vector<std::uint8_t>& input() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> out(largest_track);
        std::mt19937 random(7);
        for (auto& byte : out) {
            byte = static_cast<std::uint8_t>(random());
        }
        return out;
    }();
    return bytes;
}

void bytes_processed(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(largest_track));
}

void Memcpy(benchmark::State& state) {
    const auto& in = input();
    std::vector<std::uint8_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    bytes_processed(state);
}

void Base64IntoBuffer(benchmark::State& state) {
    const auto& in = input();
    std::string out(dorvatak::music::base64_length(in.size()), '\0');
    for (auto _ : state) {
        dorvatak::music::base64_encode(in, std::span<char>(out.data(), out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    bytes_processed(state);
}

// The whole reply as the page command builds it: allocation and encoding from the
// executable's read-only data.
void KlasikFile(benchmark::State& state) {
    for (auto _ : state) {
        auto reply = dorvatak::music::klasik_file("klasik-7.mp3");
        benchmark::DoNotOptimize(reply.value().data());
    }
    bytes_processed(state);
}

}  // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(Base64IntoBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(KlasikFile)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
