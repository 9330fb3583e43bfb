// The composition root: the GTK backend, and the application's life on it.
#include <cstdlib>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/posix/startup_marks.hpp"
#include "startup/shell.hpp"

int main() {
    dorvatak::posix::mark_startup("ui", "main");
    auto backend = dorvatak::gtk::make_backend();
    // The status the application asked for (101 when start-up failed). std::exit, not a
    // return: the backend's toolkit objects are left to the process's end, as the toolkit
    // expects of a program that quits with windows and engine processes just taken down.
    std::exit(dorvatak::run_shell(*backend));
}
