// The shell's own work per page call: the admission check and the dispatch, up to the reply,
// for the calls a page makes most (a shell command and an event operation), against the same
// work with the check alone.
#include <benchmark/benchmark.h>

#include "../tests/unit/fake_desktop.hpp"
#include "../tests/unit/operations_fixture.hpp"
#include "page_calls/invocation_router.hpp"

namespace {

using namespace dorvatak;

const char* origin = "https://app.dorvatak.com";

// The shell's router over stand-ins for the desktop, as the unit tests build it.
struct Router {
    config::AppConfig config;
    fakes::FakeBackend backend;
    fakes::RecordingEvents events;
    window_state::WindowStateService window_state;
    resources::ResourceTable resources;
    window_state::SaveThrottle state_saves;
    operations::PageListeners listeners;
    window::CloseHandling close_handling{window_state};
    notifications::NotificationCenter notifications;
    operations::OperationContext context{config,    backend,     events,    window_state,   "/state.json",
                                         resources, state_saves, listeners, close_handling, notifications};
    bridge::InvocationRouter router{std::move(policy::build_admission_table(origin)).value(),
                                    operations::page_calls(context)};
};

void route(benchmark::State& state, const char* command, Json args) {
    Router shell;
    const auto& router = shell.router;
    fakes::FakeApplication app;
    const desktop::PageSender sender{"https://app.dorvatak.com/inbox?tab=2#top", "main", "main"};
    std::size_t replies = 0;
    for (auto _ : state) {
        Invocation invocation{command, args, Responder([&](Reply) { ++replies; }, "dropped")};
        router.route(app, std::move(invocation), sender);
    }
    benchmark::DoNotOptimize(replies);
}

void BM_AdmissionOnly(benchmark::State& state) {
    Router shell;
    for (auto _ : state) {
        auto admitted = shell.router.gate().admit("show_window", policy::CallKind::shell_command, "main", "main",
                                                  "https://app.dorvatak.com/inbox?tab=2#top");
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
