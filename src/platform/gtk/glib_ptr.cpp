#include "platform/gtk/glib_ptr.hpp"

#include <algorithm>

namespace dorvatak::gtk {

namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void invoke_on_main_loop(std::function<void()> task) {
    // Always queued, never run on the spot: a caller on the main thread expects its task to
    // run after the current handler, like one from a worker.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(task)), destroy_task);
}

void invoke_after(std::chrono::milliseconds delay, std::function<void()> task) {
    const auto milliseconds = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, delay.count()));
    g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, run_once, new std::function<void()>(std::move(task)),
                       destroy_task);
}

}  // namespace dorvatak::gtk
