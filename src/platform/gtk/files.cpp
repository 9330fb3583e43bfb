/*
 * Builds the application's folders under the user's XDG base directories and reads small files
 * whole.
 */
#include "platform/gtk/files.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

namespace {

constexpr goffset max_small_file_bytes = 4 * 1024 * 1024;

std::string join(const char* base, std::string_view name) {
    GCharPtr path(g_build_filename(base, std::string(name).c_str(), nullptr));
    return path.get();
}

}  // namespace

std::string user_config_directory(std::string_view id) { return join(g_get_user_config_dir(), id); }
std::string user_data_directory(std::string_view id) { return join(g_get_user_data_dir(), id); }
std::string user_cache_directory(std::string_view id) { return join(g_get_user_cache_dir(), id); }

std::optional<std::string> read_small_file(const std::string& path) {
    GStatBuf info;
    // g_stat follows symlinks, so a link to a regular file is accepted; a FIFO, which could block
    // the read, is not. A file of exactly 4194304 bytes still passes.
    if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > max_small_file_bytes) {
        return std::nullopt;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
    GCharPtr owned(contents);
    // Passing the length keeps zero bytes inside the file in the string.
    return std::string(contents, length);
}

}  // namespace dorvatak::gtk
