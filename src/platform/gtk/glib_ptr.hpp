#pragma once

#include <glib-object.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "liveness.hpp"

namespace dorvatak::gtk {

// Owns one reference to a GObject. Adopting takes over a reference the caller holds (the
// result of a *_new call); `retain` adds one of its own.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr retain(T* object) {
        if (object) g_object_ref(object);
        return GObjectPtr(object);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset(T* object = nullptr) {
        if (object_) g_object_unref(object_);
        object_ = object;
    }
    T* release() { return std::exchange(object_, nullptr); }

private:
    explicit GObjectPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

// A GObject seen without a reference of its own: it reads nullptr once the object is
// disposed (a widget that GTK destroyed, or one whose last reference went). This is how the
// backend asks whether an object of GObject's still exists; a C++ object of its own is
// asked through a `Liveness` watcher. For the main thread only, where GObject clears it.
// Not movable: GObject knows it by its address.
template <typename T>
class GObjectWatch {
public:
    GObjectWatch() = default;
    GObjectWatch(const GObjectWatch&) = delete;
    GObjectWatch& operator=(const GObjectWatch&) = delete;
    ~GObjectWatch() { reset(); }

    void reset(T* object = nullptr) {
        if (object_) g_object_remove_weak_pointer(G_OBJECT(object_), reinterpret_cast<gpointer*>(&object_));
        object_ = object;
        if (object_) g_object_add_weak_pointer(G_OBJECT(object_), reinterpret_cast<gpointer*>(&object_));
    }
    T* get() const { return object_; }

private:
    T* object_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// The out-parameter of a GLib call that may fail, owned by `error` once the call returns:
//   GErrorPtr error;
//   if (!g_file_load_contents(file, nullptr, &data, &length, nullptr, out(error))) ...
// (the error is in `error` from the next statement on).
class GErrorOut {
public:
    explicit GErrorOut(GErrorPtr& owner) : owner_(owner) {}
    GErrorOut(const GErrorOut&) = delete;
    GErrorOut& operator=(const GErrorOut&) = delete;
    ~GErrorOut() {
        if (raw_) owner_.reset(raw_);
    }
    operator GError**() { return &raw_; }

private:
    GErrorPtr& owner_;
    GError* raw_ = nullptr;
};
inline GErrorOut out(GErrorPtr& error) { return GErrorOut(error); }

// A list whose cells are the caller's to free but whose items are not (as GTK's lists of
// children are).
struct GListDeleter {
    void operator()(GList* list) const { g_list_free(list); }
};
using GListPtr = std::unique_ptr<GList, GListDeleter>;

// A hash table handed over with its contents, which it frees itself.
struct GHashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_destroy(table); }
};
using GHashTablePtr = std::unique_ptr<GHashTable, GHashTableDeleter>;

struct GUriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriDeleter>;

struct GBytesDeleter {
    void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

struct GVariantDeleter {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;

struct GMainLoopDeleter {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopDeleter>;

// A signal handler that is a std::function; it is disconnected when this object goes away,
// so a handler can never run on a C++ object that no longer exists.
class SignalConnection {
public:
    SignalConnection() = default;
    template <typename Callback>
    SignalConnection(gpointer instance, const char* signal, Callback* trampoline, void* data)
        : instance_(instance), id_(g_signal_connect(instance, signal, G_CALLBACK(trampoline), data)) {
        g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    SignalConnection(SignalConnection&& other) noexcept
        : instance_(std::exchange(other.instance_, nullptr)), id_(std::exchange(other.id_, 0)) {
        if (instance_) {
            g_object_remove_weak_pointer(G_OBJECT(instance_), &other.instance_);
            g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
        }
    }
    SignalConnection& operator=(SignalConnection&&) = delete;
    SignalConnection(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

    void disconnect() {
        if (instance_) {
            g_signal_handler_disconnect(instance_, id_);
            g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
        }
        instance_ = nullptr;
        id_ = 0;
    }

private:
    gpointer instance_ = nullptr;
    gulong id_ = 0;
};

// The id of a source on the main loop, which goes with it: replacing or destroying the owner
// removes the source. A source that ends by itself (its callback returns G_SOURCE_REMOVE)
// says so with `ended()` first, so that its id is not removed twice.
class SourceId {
public:
    SourceId() = default;
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;
    ~SourceId() { reset(); }

    void reset(guint id = 0) {
        if (id_) g_source_remove(id_);
        id_ = id;
    }
    void ended() { id_ = 0; }
    explicit operator bool() const { return id_ != 0; }

private:
    guint id_ = 0;
};

// Runs `task` on the default main context from any thread, after whatever is running now;
// the task (and what it holds) is destroyed once it has run.
void invoke_on_main_loop(std::function<void()> task);
// The same after `delay`.
void invoke_after(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace dorvatak::gtk
