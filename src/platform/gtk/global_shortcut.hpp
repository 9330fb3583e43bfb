#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/backend.hpp"
#include "result.hpp"
#include "shortcut/shortcut.hpp"

namespace dorvatak::gtk {

// One system-wide key combination. Its presses and releases are reported through the
// handler on the main thread, from inside the event loop; until a handler is set they are
// dropped. Destroying the object gives the combination back to the desktop.
class GlobalShortcut {
public:
    using Handler = std::function<void(desktop::KeyState)>;
    using RefusalHandler = std::function<void(const std::string& detail)>;

    virtual ~GlobalShortcut() = default;
    void set_handler(Handler handler) { handler_ = std::move(handler); }
    // Hears once of a refusal that the desktop gives after the registration (a portal's
    // answer); one given before the handler was set is handed over at once.
    void set_refusal_handler(RefusalHandler handler) {
        refusal_handler_ = std::move(handler);
        if (refusal_handler_ && pending_refusal_) refusal_handler_(*std::exchange(pending_refusal_, std::nullopt));
    }
    // Why the combination never fires, when the desktop refused it at once because another
    // program holds it.
    const std::optional<std::string>& held_elsewhere() const { return held_elsewhere_; }
    // How the desktop took the combination at registration.
    desktop::ShortcutRegistration::State state() const { return state_; }

protected:
    explicit GlobalShortcut(desktop::ShortcutRegistration::State state) : state_(state) {}
    explicit GlobalShortcut(std::string held_elsewhere)
        : held_elsewhere_(std::move(held_elsewhere)), state_(desktop::ShortcutRegistration::State::held_elsewhere) {}

    void report(desktop::KeyState state) const {
        if (handler_) handler_(state);
    }
    void refuse(std::string detail) {
        if (refusal_handler_) {
            refusal_handler_(detail);
        } else {
            pending_refusal_ = std::move(detail);
        }
    }

private:
    Handler handler_;
    RefusalHandler refusal_handler_;
    std::optional<std::string> pending_refusal_;
    std::optional<std::string> held_elsewhere_;
    desktop::ShortcutRegistration::State state_;
};

// Registers `shortcut` with the desktop. On an X11 display the combination is grabbed on
// the root window; when another client holds it, the result is a shortcut that never fires
// and says so in held_elsewhere(); any other refusal of the grab fails the registration. Without X11, or in a Wayland
// session where X11 grabs only see keys while one of the shell's own windows has the focus, the desktop portal's
// GlobalShortcuts service is asked instead; when no portal offers it, the shell starts without a shortcut and says so
// once on standard error, and the result is a shortcut that never fires.
Result<std::unique_ptr<GlobalShortcut>> register_global_shortcut(const shortcut::Shortcut& shortcut);

// The X11 key symbol name of a key as the shortcut names it ("P" is "p", "PageUp" is
// "Prior"), or nothing for a name the shortcut parser does not produce. The portal takes
// the same names.
std::optional<std::string_view> key_symbol_name(std::string_view key);
// The combination as messages name it: "ctrl+alt+p".
std::string shortcut_text(const shortcut::Shortcut& shortcut);

// The portal's half of the above, for the cases it describes.
std::unique_ptr<GlobalShortcut> register_portal_shortcut(const shortcut::Shortcut& shortcut);
// Whether the session bus has a portal that offers GlobalShortcuts.
bool portal_offers_global_shortcuts();

}  // namespace dorvatak::gtk
