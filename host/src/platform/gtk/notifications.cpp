#include "platform/gtk/notifications.hpp"

namespace tremora::platform::gtk {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDefaultAction = "default";
// The label of the one action; most daemons show the default action as a
// click on the popup and never print it.
constexpr const char* kDefaultActionLabel = "表示";

}  // namespace

std::string notify_failure_text(const GError* error) {
  if (error == nullptr) return "the notification failed";
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return std::string(kName) + " is not available";
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return std::string(kName) + " did not answer within " + std::to_string(kNotifyTimeoutMs / 1000) + " s";
  }
  // "GDBus.Error:<name>: " says nothing the user can act on.
  util::GErrorPtr copy(g_error_copy(error));
  g_dbus_error_strip_remote_error(copy.get());
  return copy->message;
}

GVariant* notify_parameters(const NotificationLook& look, const NotificationRequest& request) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultAction);
  g_variant_builder_add(&actions, "s", kDefaultActionLabel);

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(request.urgency == Urgency::critical ? 2 : 1));
  // The desktop files notifications and the window under one application.
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(look.desktop_entry.c_str()));
  if (!look.icon_path.empty()) {
    g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(look.icon_path.c_str()));
  }
  // Replaces id 0: every bulletin is a notification of its own. Timeout -1:
  // the daemon's own choice (critical ones stay until dismissed).
  return g_variant_new("(susssasa{sv}i)", look.app_name.c_str(), 0u, look.icon_path.c_str(), request.title.c_str(),
                       request.body.c_str(), &actions, &hints, -1);
}

// Shared with the calls and signal subscriptions in flight, which may end
// after the notifier itself: they hold it weakly.
struct DesktopNotifications::State {
  util::GObjectPtr<GDBusConnection> bus;
  NotificationLook look;
  Activated on_activated;
  RecentNotifications ours;
  guint action_subscription = 0;
  guint closed_subscription = 0;
};

namespace {

using WeakState = std::weak_ptr<DesktopNotifications::State>;

struct PendingNotify {
  WeakState state;
  NotifyDone done;
  std::string event_id;
};

void free_weak_state(gpointer data) { delete static_cast<WeakState*>(data); }

}  // namespace

DesktopNotifications::DesktopNotifications(GDBusConnection* bus, NotificationLook look, Activated on_activated)
    : state_(std::make_shared<State>()) {
  state_->look = std::move(look);
  state_->on_activated = std::move(on_activated);
  if (bus == nullptr) return;
  state_->bus = util::adopt(G_DBUS_CONNECTION(g_object_ref(bus)));
  // Only the daemon's signals, and only about our ids (checked on arrival):
  // another program's notification never raises our window.
  state_->action_subscription =
      g_dbus_connection_signal_subscribe(bus, kName, kInterface, "ActionInvoked", kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_signal, new WeakState(state_), free_weak_state);
  state_->closed_subscription =
      g_dbus_connection_signal_subscribe(bus, kName, kInterface, "NotificationClosed", kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_signal, new WeakState(state_), free_weak_state);
}

DesktopNotifications::~DesktopNotifications() {
  if (!state_->bus) return;
  g_dbus_connection_signal_unsubscribe(state_->bus.get(), state_->action_subscription);
  g_dbus_connection_signal_unsubscribe(state_->bus.get(), state_->closed_subscription);
}

void DesktopNotifications::send(const NotificationRequest& request, NotifyDone done) {
  if (!state_->bus) {
    done("no session bus: " + std::string(kName) + " is not available");
    return;
  }
  auto* pending = new PendingNotify{state_, std::move(done), request.event_id};
  // Not NO_AUTO_START: a desktop may start its daemon on the first call.
  g_dbus_connection_call(state_->bus.get(), kName, kPath, kInterface, "Notify",
                         notify_parameters(state_->look, request), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                         kNotifyTimeoutMs, nullptr, on_notify_reply, pending);
}

void DesktopNotifications::on_notify_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingNotify> pending(static_cast<PendingNotify*>(data));
  util::ErrorSlot error;
  util::Handle<GVariant, g_variant_unref> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (!reply) {
    pending->done(notify_failure_text(*error.out()));
    return;
  }
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  if (auto state = pending->state.lock()) state->ours.remember(id, pending->event_id);
  pending->done(std::nullopt);
}

void DesktopNotifications::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                     GVariant* parameters, gpointer data) {
  auto state = static_cast<WeakState*>(data)->lock();
  if (!state) return;
  guint32 id = 0;
  if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    const auto event_id = state->ours.find(id);
    // Kept until closed: a daemon that leaves the popup up may see it clicked again.
    if (event_id && g_strcmp0(action, kDefaultAction) == 0 && state->on_activated) state->on_activated(*event_id);
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    state->ours.forget(id);
  }
}

}  // namespace tremora::platform::gtk
