#include "platform/gtk/global_shortcut.hpp"
#include "text/failure_texts.hpp"
#include "text/texts.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvatak::gtk {

namespace {

// The combination grabbed on the root window of an X11 display. X11 matches a passive grab
// against the exact modifier state, so the lock modifiers (Caps Lock, Num Lock, Scroll Lock)
// would each make the combination a different one: it is grabbed once for every mix of them.
class X11GrabShortcut final : public GlobalShortcut {
public:
    X11GrabShortcut(GdkDisplay* display, KeyCode keycode, unsigned modifiers, std::vector<unsigned> lock_variants)
        : GlobalShortcut(desktop::ShortcutRegistration::State::registered),
          display_(display),
          root_(gdk_get_default_root_window()),
          keycode_(keycode),
          modifiers_(modifiers),
          lock_variants_(std::move(lock_variants)) {}

    ~X11GrabShortcut() override {
        if (filtering_) gdk_window_remove_filter(root_, &X11GrabShortcut::filter, this);
        ungrab();
    }

    X11GrabShortcut(const X11GrabShortcut&) = delete;
    X11GrabShortcut& operator=(const X11GrabShortcut&) = delete;

    // Takes the grabs; on failure nothing stays grabbed and the X error code is returned.
    std::optional<int> grab() {
        Display* x = GDK_DISPLAY_XDISPLAY(display_);
        const Window root = GDK_WINDOW_XID(root_);
        gdk_x11_display_error_trap_push(display_);
        for (const unsigned locks : lock_variants_) {
            XGrabKey(x, keycode_, modifiers_ | locks, root, False, GrabModeAsync, GrabModeAsync);
        }
        if (const int error = gdk_x11_display_error_trap_pop(display_); error != 0) {
            ungrab();
            return error;
        }
        gdk_window_add_filter(root_, &X11GrabShortcut::filter, this);
        filtering_ = true;
        return std::nullopt;
    }

private:
    void ungrab() {
        // Ungrabbing a variant that another client holds leaves that client's grab alone.
        Display* x = GDK_DISPLAY_XDISPLAY(display_);
        const Window root = GDK_WINDOW_XID(root_);
        gdk_x11_display_error_trap_push(display_);
        for (const unsigned locks : lock_variants_) XUngrabKey(x, keycode_, modifiers_ | locks, root);
        gdk_x11_display_error_trap_pop_ignored(display_);
    }

    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* self = static_cast<X11GrabShortcut*>(data);
        const auto* event = static_cast<const XEvent*>(native);
        if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
        if (event->xkey.keycode != self->keycode_) return GDK_FILTER_CONTINUE;
        if (event->type == KeyPress) {
            // A key held down repeats its press (GDK asks the server for detectable auto
            // repeat, so without releases in between); one press of the keys is one event.
            if (self->pressed_) return GDK_FILTER_REMOVE;
            self->pressed_ = true;
            self->report(desktop::KeyState::pressed);
            return GDK_FILTER_REMOVE;
        }
        // The release may come after a modifier was let go, so the key alone decides.
        if (!self->pressed_) return GDK_FILTER_CONTINUE;
        self->pressed_ = false;
        self->report(desktop::KeyState::released);
        return GDK_FILTER_REMOVE;
    }

    GdkDisplay* display_;
    GdkWindow* root_;
    KeyCode keycode_;
    unsigned modifiers_;
    std::vector<unsigned> lock_variants_;
    bool filtering_ = false;
    bool pressed_ = false;
};

// The modifier bit that a key with this symbol sets in this keyboard map, or 0 when no key does.
unsigned modifier_mask_of(Display* x, KeySym symbol) { return XkbKeysymToModifiers(x, symbol); }

unsigned modifier_mask_of_any(Display* x, std::initializer_list<KeySym> symbols) {
    for (const KeySym symbol : symbols) {
        if (const unsigned mask = modifier_mask_of(x, symbol)) return mask;
    }
    return 0;
}

// Every combination of the lock modifiers that this keyboard map has, none included.
std::vector<unsigned> lock_variants(Display* x) {
    std::vector<unsigned> locks{LockMask};
    for (const KeySym symbol : {KeySym(XK_Num_Lock), KeySym(XK_Scroll_Lock)}) {
        const unsigned mask = modifier_mask_of(x, symbol);
        if (mask != 0 && (mask & (ShiftMask | ControlMask)) == 0) locks.push_back(mask);
    }
    std::vector<unsigned> variants;
    for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
        unsigned mask = 0;
        for (std::size_t i = 0; i < locks.size(); ++i) {
            if (subset & (1u << i)) mask |= locks[i];
        }
        variants.push_back(mask);
    }
    return variants;
}

// A combination that another client holds: it never fires, and says why.
class HeldShortcut final : public GlobalShortcut {
public:
    explicit HeldShortcut(std::string detail) : GlobalShortcut(std::move(detail)) {}
};

Result<std::unique_ptr<GlobalShortcut>> failure(text::Failure key, std::initializer_list<std::string_view> parts) {
    return Result<std::unique_ptr<GlobalShortcut>>::failure(text::filled_text(text::failure_text(key), parts));
}

bool wayland_session() {
    // These tell the session's kind, not a setting of the shell's own.
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    const char* session_type = std::getenv("XDG_SESSION_TYPE");
    return (wayland_display && *wayland_display) || (session_type && std::string_view(session_type) == "wayland");
}

Result<std::unique_ptr<GlobalShortcut>> grab_on_x11(GdkDisplay* display, const shortcut::Shortcut& shortcut,
                                                    std::string_view text) {
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const auto symbol_name = key_symbol_name(shortcut.key);
    const KeySym symbol = symbol_name ? XStringToKeysym(std::string(*symbol_name).c_str()) : NoSymbol;
    if (symbol == NoSymbol) return failure(text::Failure::shortcut_key_has_no_symbol, {text, shortcut.key});
    const KeyCode keycode = XKeysymToKeycode(x, symbol);
    if (keycode == 0) return failure(text::Failure::shortcut_key_not_on_keyboard, {text, shortcut.key});

    unsigned modifiers = 0;
    if (shortcut.modifiers.has(shortcut::Modifier::control)) modifiers |= ControlMask;
    if (shortcut.modifiers.has(shortcut::Modifier::shift)) modifiers |= ShiftMask;
    if (shortcut.modifiers.has(shortcut::Modifier::alt)) {
        const unsigned alt = modifier_mask_of_any(x, {XK_Alt_L, XK_Alt_R, XK_Meta_L});
        if (alt == 0) return failure(text::Failure::shortcut_no_alt_modifier, {text});
        modifiers |= alt;
    }
    if (shortcut.modifiers.has(shortcut::Modifier::super)) {
        const unsigned super = modifier_mask_of_any(x, {XK_Super_L, XK_Super_R, XK_Hyper_L});
        if (super == 0) return failure(text::Failure::shortcut_no_super_modifier, {text});
        modifiers |= super;
    }

    auto grabbed = std::make_unique<X11GrabShortcut>(display, keycode, modifiers, lock_variants(x));
    if (const auto error = grabbed->grab()) {
        char description[128] = {};
        XGetErrorText(x, *error, description, sizeof description);
        if (*error == BadAccess) {
            return std::unique_ptr<GlobalShortcut>(std::make_unique<HeldShortcut>(
                text::filled_text(text::failure_text(text::Failure::shortcut_grab_held), {text, description})));
        }
        return failure(text::Failure::shortcut_grab_refused, {text, description});
    }
    return std::unique_ptr<GlobalShortcut>(std::move(grabbed));
}

}  // namespace

Result<std::unique_ptr<GlobalShortcut>> register_global_shortcut(const shortcut::Shortcut& shortcut) {
    const std::string text = shortcut_text(shortcut);
    GdkDisplay* display = gdk_display_get_default();
    const bool x11 = display && GDK_IS_X11_DISPLAY(display);
    if (!x11 || (wayland_session() && portal_offers_global_shortcuts())) return register_portal_shortcut(shortcut);
    return grab_on_x11(display, shortcut, text);
}

}  // namespace dorvatak::gtk
