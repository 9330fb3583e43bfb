/*
 * Exports a tray icon on the session bus and works out whether a panel shows it. create exports
 * the object and then watches for the watcher's name; once that appears, the item subscribes to
 * its signals, registers, and asks whether a host is present. The answers lead to set_shown, which
 * tells the owner of changes. Property reads and change signals both take their values from the
 * owner's appearance, so the owner must update it before calling changed. Pending calls hold a raw
 * pointer to the item, and cancellation keeps their callbacks from using it after destruction.
 */
#include "platform/gtk/tray/status_notifier_item.hpp"
#include "text/failure_texts.hpp"
#include "text/texts.hpp"

#include <string_view>

namespace dorvatak::gtk {

namespace {

constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* watcher_interface = "org.kde.StatusNotifierWatcher";

// XAyatanaLabel is the text that panels (GNOME's AppIndicator extension among them) show
// beside the icon; the KDE protocol itself has no such property.
constexpr const char* introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewMenu"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

// The interface info belongs to the node, so the node must stay alive as long as an item is
// exported.
GDBusInterfaceInfo* interface_info() {
    // Parsed once per process and kept: the description is a constant of the protocol.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    return g_dbus_node_info_lookup_interface(node, item_interface);
}

// An array without elements has none to infer a type from, so the element type is given
// explicitly.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

bool cancelled(const GError* error) { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(GDBusConnection* bus, std::string object_path,
                                                                       std::string menu_path,
                                                                       const TrayAppearance& appearance,
                                                                       Callbacks callbacks) {
    std::unique_ptr<StatusNotifierItem> item(
        new StatusNotifierItem(bus, std::move(object_path), std::move(menu_path), appearance, std::move(callbacks)));
    // There is no property setter because the introspection declares every property as read only.
    static const GDBusInterfaceVTable vtable = {
        &StatusNotifierItem::method, &StatusNotifierItem::property, nullptr, {}};
    GErrorPtr error;
    // The object is exported before the watch starts, so a panel that learns of the item can
    // already read its properties. The item's address is the user data of these registrations; it
    // does not change when the unique_ptr moves.
    item->registration_ = g_dbus_connection_register_object(bus, item->object_path_.c_str(), interface_info(), &vtable,
                                                            item.get(), nullptr, out(error));
    if (item->registration_ == 0) {
        return Result<std::unique_ptr<StatusNotifierItem>>::failure(
            text::filled_text(text::failure_text(text::Failure::tray_not_on_bus),
                              {appearance.id, error ? std::string_view(error->message)
                                                    : text::failure_text(text::Failure::unknown_error)}));
    }
    // GDBus calls one of the two handlers even when no watcher is running, so shown() gets its
    // first answer in that case too. They run from the main loop, after create has returned.
    item->watch_ = g_bus_watch_name_on_connection(bus, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                  &StatusNotifierItem::watcher_appeared,
                                                  &StatusNotifierItem::watcher_vanished, item.get(), nullptr);
    return item;
}

// The connection is retained, but the appearance is held by reference: it must outlive the item.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, std::string object_path, std::string menu_path,
                                       const TrayAppearance& appearance, Callbacks callbacks)
    : bus_(GObjectPtr<GDBusConnection>::retain(bus)),
      object_path_(std::move(object_path)),
      menu_path_(std::move(menu_path)),
      appearance_(appearance),
      callbacks_(std::move(callbacks)),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}

StatusNotifierItem::~StatusNotifierItem() {
    // Calls still in flight end with a cancelled error, and their callbacks return on it before
    // they touch the item, whose memory is gone by then.
    g_cancellable_cancel(cancellable_.get());
    if (watch_) g_bus_unwatch_name(watch_);
    if (watcher_signals_) g_dbus_connection_signal_unsubscribe(bus_.get(), watcher_signals_);
    // Watchers forget an item only when its connection leaves the bus, and every icon of the
    // process shares one connection: a panel is first told the item is passive, which makes
    // it take the icon away, as libappindicator does it too.
    if (registration_) {
        emit("NewStatus", g_variant_new("(s)", "Passive"));
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
        // Written out rather than sent through emit_properties_changed, which would read the
        // appearance and announce "Active" for an icon that is still visible.
        g_variant_builder_add(&changed, "{sv}", "Status", g_variant_new_string("Passive"));
        g_dbus_connection_emit_signal(bus_.get(), nullptr, object_path_.c_str(), "org.freedesktop.DBus.Properties",
                                      "PropertiesChanged",
                                      g_variant_new("(sa{sv}as)", item_interface, &changed, nullptr), nullptr);
        g_dbus_connection_unregister_object(bus_.get(), registration_);
    }
}

// Gives a new floating value for a property; GDBus takes ownership of it, both as a getter's
// result and inside a signal. A name not handled here gets an empty string, which fits only
// properties of type s.
GVariant* StatusNotifierItem::value_of(std::string_view name) const {
    const TrayAppearance& a = appearance_;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(a.id.c_str());
    if (name == "Title") return g_variant_new_string(a.title.c_str());
    if (name == "Status") return g_variant_new_string(a.visible ? "Active" : "Passive");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return a.icon.status_notifier_pixmaps();
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
    // The fields are icon name, pixmaps, title and text; the tooltip goes in as the title. The @
    // makes g_variant_new take the finished array as it is.
    if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), a.tooltip.c_str(), "");
    // While it is set the panel opens the menu on a press of either button; the item has
    // no action of its own for the left one.
    if (name == "ItemIsMenu") return g_variant_new_boolean(a.menu_on_left_click);
    if (name == "Menu") return g_variant_new_object_path(menu_path_.c_str());
    // The label repeats the title, so a title change has to announce both properties.
    if (name == "XAyatanaLabel") return g_variant_new_string(a.title.c_str());
    if (name == "XAyatanaOrderingIndex") return g_variant_new_uint32(0);
    // IconThemePath, IconName, OverlayIconName, AttentionIconName, AttentionMovieName and
    // XAyatanaLabelGuide: the item draws its own pixels and has nothing to say there.
    return g_variant_new_string("");
}

GVariant* StatusNotifierItem::property(GDBusConnection*, const char*, const char*, const char*, const char* name,
                                       GError**, gpointer self) {
    return static_cast<StatusNotifierItem*>(self)->value_of(name);
}

void StatusNotifierItem::method(GDBusConnection*, const char*, const char*, const char*, const char* name, GVariant*,
                                GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    const std::string_view method_name = name;
    // Every call is answered with an empty reply, also those that have no effect such as Scroll,
    // and before the menu opens, so the panel does not wait for it.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // Panels that draw menus themselves never call these; those that cannot (or that ignore
    // ItemIsMenu) ask the item, which shows the same menu under the pointer.
    if (!self->callbacks_.menu_requested) return;
    if (method_name == "Activate") self->callbacks_.menu_requested(MenuButton::left);
    if (method_name == "ContextMenu") self->callbacks_.menu_requested(MenuButton::right);
}

void StatusNotifierItem::emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(bus_.get(), nullptr, object_path_.c_str(), item_interface, signal, parameters,
                                  nullptr);
}

// The signal carries the interface, the changed values and a list of invalidated names. The null
// for the last gives an empty list, and g_variant_new ends the builder, so it needs no clearing.
void StatusNotifierItem::emit_properties_changed(std::initializer_list<const char*> names) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
    for (const char* name : names) g_variant_builder_add(&changed, "{sv}", name, value_of(name));
    g_dbus_connection_emit_signal(bus_.get(), nullptr, object_path_.c_str(), "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged", g_variant_new("(sa{sv}as)", item_interface, &changed, nullptr),
                                  nullptr);
}

void StatusNotifierItem::changed(Change change) {
    // Panels differ in what they listen to: the protocol's own signals, or the standard
    // property change notification. Both are sent.
    switch (change) {
    case Change::title:
        // NewTitle, like NewIcon and NewToolTip, carries no value: a panel has to read the
        // property again. The label signal and NewStatus bring theirs along.
        emit("NewTitle", nullptr);
        emit("XAyatanaNewLabel", g_variant_new("(ss)", appearance_.title.c_str(), ""));
        emit_properties_changed({"Title", "XAyatanaLabel"});
        return;
    case Change::icon:
        emit("NewIcon", nullptr);
        emit_properties_changed({"IconPixmap"});
        return;
    case Change::tooltip:
        emit("NewToolTip", nullptr);
        emit_properties_changed({"ToolTip"});
        return;
    // The introspection has no signal of its own for ItemIsMenu, so the property notification is
    // the only news of it.
    case Change::menu_on_left_click: emit_properties_changed({"ItemIsMenu"}); return;
    case Change::status:
        emit("NewStatus", g_variant_new("(s)", appearance_.visible ? "Active" : "Passive"));
        emit_properties_changed({"Status"});
        return;
    }
}

void StatusNotifierItem::set_shown(bool shown) {
    // Unset shown_ lets the first answer through even when it is false: unset to false is
    // reported, a second false is not.
    if (shown_ && *shown_ == shown) return;
    // Stored before the callback, because GtkTray::refresh_fallback reads shown() from within it.
    shown_ = shown;
    if (callbacks_.shown_changed) callbacks_.shown_changed(shown);
}

void StatusNotifierItem::watcher_appeared(GDBusConnection*, const char*, const char* owner, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    self->watcher_owner_ = owner;
    // An earlier subscription is dropped first; otherwise its id would be lost and its signals
    // would go on arriving.
    if (self->watcher_signals_) g_dbus_connection_signal_unsubscribe(self->bus_.get(), self->watcher_signals_);
    self->watcher_signals_ = g_dbus_connection_signal_subscribe(self->bus_.get(), owner, watcher_interface, nullptr,
                                                                watcher_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                &StatusNotifierItem::watcher_signal, self, nullptr);
    self->register_with_watcher();
}

void StatusNotifierItem::watcher_vanished(GDBusConnection*, const char*, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    self->watcher_owner_.clear();
    // Cleared so that a host answer still on its way cannot turn shown back on; see host_answered.
    self->registered_ = false;
    if (self->watcher_signals_) g_dbus_connection_signal_unsubscribe(self->bus_.get(), self->watcher_signals_);
    self->watcher_signals_ = 0;
    self->set_shown(false);
}

void StatusNotifierItem::watcher_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                                        GVariant*, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    const std::string_view name = signal;
    // Until registration is confirmed a host says nothing about this item. A signal ignored here
    // is not lost, as registered() asks for the host's state afterwards.
    if (!self->registered_) return;
    if (name == "StatusNotifierHostRegistered") self->set_shown(true);
    // Another host may remain, so the watcher is asked instead of taking this as false. A newly
    // registered host needs no question, since one is enough.
    if (name == "StatusNotifierHostUnregistered") self->ask_for_host();
}

void StatusNotifierItem::register_with_watcher() {
    // The item names itself by its object path, as libappindicator does: every watcher
    // takes the caller's bus name with it, and several items can share one connection.
    g_dbus_connection_call(bus_.get(), watcher_owner_.c_str(), watcher_path, watcher_interface,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", object_path_.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &StatusNotifierItem::registered, this);
}

void StatusNotifierItem::registered(GObject* source, GAsyncResult* result, gpointer data) {
    GErrorPtr error;
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error)));
    // This check has to come before `data` is used: after a cancellation it may point to a
    // destroyed item.
    if (cancelled(error.get())) return;
    auto* self = static_cast<StatusNotifierItem*>(data);
    self->registered_ = reply != nullptr;
    if (!self->registered_) return self->set_shown(false);
    self->ask_for_host();
}

// Reads the watcher's property through the standard Properties interface. The reply is a variant
// in a tuple, such as (<true>,), which host_answered unpacks.
void StatusNotifierItem::ask_for_host() {
    g_dbus_connection_call(bus_.get(), watcher_owner_.c_str(), watcher_path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", watcher_interface, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                           &StatusNotifierItem::host_answered, this);
}

void StatusNotifierItem::host_answered(GObject* source, GAsyncResult* result, gpointer data) {
    GErrorPtr error;
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error)));
    if (cancelled(error.get())) return;
    auto* self = static_cast<StatusNotifierItem*>(data);
    bool host = false;
    if (reply) {
        GVariant* boxed = nullptr;
        g_variant_get(reply.get(), "(v)", &boxed);
        GVariantPtr value(boxed);
        // A watcher that does not tell is taken at its word that it shows items.
        host = !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(value.get());
    } else {
        // A failed read, for example from a watcher without this property, does not count against
        // it.
        host = true;
    }
    // If watcher_vanished ran while the question was pending, a failed call leaves host true, but
    // registered_ is false, so true && false reports false.
    self->set_shown(host && self->registered_);
}

}  // namespace dorvatak::gtk
