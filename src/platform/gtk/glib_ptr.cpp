#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

void invoke_on_main_loop(std::function<void()> task) {
    // Always queued, never run on the spot: a caller on the main thread expects its task to
    // run after the current handler, like one from a worker.
    auto* heap_task = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap_task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace dorvatak::gtk
