// The shell's own work per page call: the admission check and the dispatch, up to the reply,
// for the calls a page makes most (a shell command and an event operation), against the same
// work with the check alone.
#include <benchmark/benchmark.h>

#include "../tests/unit/fake_platform.hpp"
#include "core/bridge/invocation_router.hpp"

namespace {

using namespace dorvatak;

const char* origin = "https://app.dorvatak.com";

bridge::InvocationRouter make_router() {
    return bridge::InvocationRouter(std::move(policy::build_admission_table(origin)).value(),
                                    operations::platform_operations());
}

void route(benchmark::State& state, const char* command, Json args) {
    const auto router = make_router();
    fakes::FakeApplication app;
    const platform::PageSender sender{"https://app.dorvatak.com/inbox?tab=2#top", "main", "main"};
    std::size_t replies = 0;
    for (auto _ : state) {
        Invocation invocation{command, args, Responder([&](Reply) { ++replies; }, "dropped")};
        router.route(app, std::move(invocation), sender);
    }
    benchmark::DoNotOptimize(replies);
}

void BM_AdmissionOnly(benchmark::State& state) {
    const auto router = make_router();
    for (auto _ : state) {
        auto admitted = router.gate().admit("show_window", "main", "main", "https://app.dorvatak.com/inbox?tab=2#top");
        benchmark::DoNotOptimize(admitted);
    }
}
BENCHMARK(BM_AdmissionOnly);

void BM_RouteShowWindow(benchmark::State& state) { route(state, "show_window", Json{{"label", "nowhere"}}); }
BENCHMARK(BM_RouteShowWindow);

void BM_RouteEventListen(benchmark::State& state) {
    route(state, "event.listen", Json{{"event", "dt-toggle-focus"}, {"handler", 7}});
}
BENCHMARK(BM_RouteEventListen);

void BM_RouteRefused(benchmark::State& state) { route(state, "window.set_size", Json{{"width", 1}}); }
BENCHMARK(BM_RouteRefused);

}  // namespace

BENCHMARK_MAIN();
