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
    if (g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > max_small_file_bytes) {
        return std::nullopt;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
    GCharPtr owned(contents);
    return std::string(contents, length);
}

bool write_file_atomically(const std::string& path, std::string_view bytes) {
    GCharPtr directory(g_path_get_dirname(path.c_str()));
    if (g_mkdir_with_parents(directory.get(), 0700) != 0) return false;
    return g_file_set_contents_full(
        path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
        static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE), 0600,
        nullptr);
}

}  // namespace dorvatak::gtk
