/*
 * Runs build_app_context on a separate thread and hands its result, or a failure text, back to the
 * caller. The shared state lives on the caller's stack without a lock: the worker alone writes it,
 * and the caller reads it only after the join.
 */
#include "startup/context_worker.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>

namespace dorvatak {

namespace {

struct WorkerState {
    std::optional<Result<AppContext>> result;
};

// An exception that left a thread's start function would end the process, so both handlers turn it
// into a failed result.
void* build_context(void* opaque) {
    auto* state = static_cast<WorkerState*>(opaque);
    try {
        state->result.emplace(build_app_context());
    } catch (const std::exception& e) {
        state->result.emplace(
            Result<AppContext>::failure(std::string("building the application context failed: ") + e.what()));
    } catch (...) {
        state->result.emplace(Result<AppContext>::failure("building the application context failed"));
    }
    return nullptr;
}

}  // namespace

Result<AppContext> build_app_context_on_worker() {
    const auto thread_error = [](int code) {
        return Result<AppContext>::failure(std::string("unable to create thread with 8MiB stack: ") +
                                           std::strerror(code));
    };
    pthread_attr_t attributes;
    if (int e = pthread_attr_init(&attributes)) return thread_error(e);
    int e = pthread_attr_setstacksize(&attributes, context_worker_stack_bytes);
    WorkerState state;
    pthread_t worker;
    // A refused stack size skips the creation, yet the attributes are still destroyed before the
    // error is returned.
    if (e == 0) e = pthread_create(&worker, &attributes, build_context, &state);
    pthread_attr_destroy(&attributes);
    if (e != 0) return thread_error(e);
    // Linux limits thread names to 15 characters and refuses longer ones.
    pthread_setname_np(worker, "dt-context");
    pthread_join(worker, nullptr);
    if (!state.result) return Result<AppContext>::failure("building the application context failed");
    return std::move(*state.result);
}

}  // namespace dorvatak
