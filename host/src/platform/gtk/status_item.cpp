/*
 * Shows an icon with a menu in the desktop panel by exporting two D-Bus objects. A name watch
 * follows the panel's watcher service: when it appears, the item is registered there and the
 * watcher is asked whether a host is present, and both answers must be good before the item counts
 * as available. update() stores the new look, then sends signals, and hosts read the values back
 * through the property and menu handlers. One State is shared by all of this; the exported objects
 * hold it by raw pointer, pending calls and subscriptions by weak pointer.
 */
#include "platform/gtk/status_item.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <iostream>
#include <vector>

#include "platform/status_pixmap.hpp"
#include "util/glib_handles.hpp"

namespace tremora::platform::gtk {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// Hosts learn this path from the item's Menu property, so the menu object must be exported at the
// same one.
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// Limits each call to the watcher, and so also how long host_present() can block its caller.
constexpr int kBusTimeoutMs = 1000;

// Sizes panels ask for, at 1x and 2x; each takes the nearest.
constexpr std::array<int, 4> kPixmapSizes{22, 32, 48, 64};

// GDBus checks incoming calls against this description and rejects undeclared methods and wrong
// argument types itself. The format strings in menu_call() rely on that, so a signature changed
// here must be changed there too.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
    <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
  </interface>
</node>
)xml";

// The menu: a root (id 0) and these entries, in this order.
enum MenuId : gint32 { kRoot = 0, kShow = 1, kMute = 2, kSeparator = 3, kQuit = 4 };
// The order shown in the menu. The ids run from kShow to kQuit without a gap, which the range test
// in is_menu_id() depends on.
constexpr std::array<gint32, 4> kEntries{kShow, kMute, kSeparator, kQuit};

bool is_menu_id(gint32 id) { return id == kRoot || (id >= kShow && id <= kQuit); }

// One entry's properties, only those named in `wanted` when it is not empty.
GVariant* entry_properties(gint32 id, bool muted, const std::vector<std::string>& wanted) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // Consumes the floating value in both cases: the builder takes a wanted one, and an unwanted one
  // is sunk and released so that it does not leak. With wanted = {"label"}, the separator loses
  // its "type" and ends up with an empty dictionary.
  const auto add = [&](const char* name, GVariant* value) {
    bool take = wanted.empty();
    for (const auto& name_wanted : wanted) take = take || name_wanted == name;
    if (take) g_variant_builder_add(&props, "{sv}", name, value);
    else g_variant_unref(g_variant_ref_sink(value));
  };
  switch (id) {
    case kRoot:
      add("children-display", g_variant_new_string("submenu"));
      break;
    case kShow:
      add("label", g_variant_new_string("表示"));
      break;
    case kMute:
      add("label", g_variant_new_string(muted ? "通知を再開" : "通知を1時間止める"));
      break;
    case kSeparator:
      add("type", g_variant_new_string("separator"));
      break;
    case kQuit:
      add("label", g_variant_new_string("終了"));
      break;
    // An unknown id yields an empty dictionary rather than an error; callers either check the id
    // first or treat the missing property as the error.
    default:
      break;
  }
  return g_variant_builder_end(&props);
}

// Returns a floating (id, properties, children) node. Children are added for the root alone and
// are built with with_children false, so the recursion stops after one level and each entry
// carries an empty child list.
GVariant* layout_node(gint32 id, bool muted, bool with_children, const std::vector<std::string>& wanted) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (id == kRoot && with_children) {
    for (const gint32 entry : kEntries) {
      g_variant_builder_add(&children, "v", layout_node(entry, muted, false, wanted));
    }
  }
  // The builder is handed over by address and g_variant_new() ends it, so it needs no
  // g_variant_builder_end() here.
  return g_variant_new("(i@a{sv}av)", id, entry_properties(id, muted, wanted), &children);
}

// Copies the strings out of an "as" variant. The iterator lends pointers into the variant, so the
// copies are what lets callers release it straight afterwards.
std::vector<std::string> string_list(GVariant* strings) {
  std::vector<std::string> out;
  GVariantIter iter;
  const gchar* text = nullptr;
  g_variant_iter_init(&iter, strings);
  while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
  return out;
}

struct Pixmap {
  int width;
  int height;
  std::vector<std::uint8_t> argb;
};

// The state pictures, drawn once from the icon file.
std::array<std::vector<Pixmap>, 3> draw_pixmaps(const std::string& icon_path) {
  std::array<std::vector<Pixmap>, 3> out;
  // Three empty lists, which later go out as valid but empty picture arrays.
  if (icon_path.empty()) return out;
  for (const int size : kPixmapSizes) {
    // Loading keeps the aspect ratio, so a picture that is not square comes out smaller than size
    // on one side; the real width and height are read back below for that reason.
    util::GObjectPtr<GdkPixbuf> loaded(gdk_pixbuf_new_from_file_at_size(icon_path.c_str(), size, size, nullptr));
    // One size that fails drops the pictures already made, so hosts get the full set or none.
    if (!loaded) return {};
    // Gives four channels per pixel even when the file has no alpha.
    util::GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0));
    if (!rgba) return {};
    const int width = gdk_pixbuf_get_width(rgba.get());
    const int height = gdk_pixbuf_get_height(rgba.get());
    // Rows may be padded, so the stride has to travel with the pixels instead of being taken as
    // width times four.
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba.get()));
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
    for (const StatusIcon icon : {StatusIcon::normal, StatusIcon::offline, StatusIcon::alert}) {
      // The enum value is the array index here and in pixmaps_for(), so the StatusIcon values must
      // stay within 0 to 2.
      out[static_cast<std::size_t>(icon)].push_back(
          {width, height, status_icon_argb(pixels, width, height, stride, icon)});
    }
  }
  return out;
}

// Packs the pictures as (width, height, bytes) entries in a floating array. The bytes are copied,
// so the result does not depend on the Pixmap list staying alive; an empty list gives an empty
// array of the right type.
GVariant* pixmap_variant(const std::vector<Pixmap>& pixmaps) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& pixmap : pixmaps) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), sizeof(std::uint8_t));
    g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
  }
  return g_variant_builder_end(&builder);
}

}  // namespace

// All that the callbacks need, kept apart from StatusItem so that it can be held weakly. The
// StatusItem owns the lasting reference; a callback that locks its weak pointer keeps the State
// alive just until it returns.
struct StatusItem::State {
  util::GObjectPtr<GDBusConnection> bus;
  StatusItemLook look;
  ActionHandler on_action;
  AvailabilityHandler on_availability;
  std::array<std::vector<Pixmap>, 3> pixmaps;
  // The last state given to update(), and the source of what the property and menu handlers
  // answer.
  StatusItemState shown{"Tremora", "", StatusIcon::normal, false, true};
  // The menu's version. It goes up when the mute label flips and is returned by GetLayout, so a
  // host can match a layout to the LayoutUpdated signal that announced it.
  guint32 revision = 1;
  util::Handle<GDBusNodeInfo, g_dbus_node_info_unref> node{nullptr};
  // Zero in this and the four ids below means not set up, and the destructor skips those.
  guint item_object = 0;
  guint menu_object = 0;
  guint watch = 0;
  guint host_registered_subscription = 0;
  guint host_unregistered_subscription = 0;
  // The three conditions behind available(): the watcher owns its bus name, it reports a host, and
  // it accepted our registration. The last two arrive in separate replies, in either order.
  bool watcher_present = false;
  bool host_registered = false;
  bool registered = false;
  // The value last passed to on_availability. It starts false, so nothing is reported until the
  // item first becomes available.
  bool was_available = false;
  // Bumped whenever the watcher comes or goes: answers meant for an earlier one are dropped.
  guint64 watcher_generation = 0;

  bool available() const { return watcher_present && host_registered && registered; }

  // Called after each reply or loss that may change the answer, but passes on just the changes. If
  // the host reply comes first and the registration reply second, the second one makes available()
  // true and triggers the single call.
  void tell_availability() {
    const bool now = available();
    if (now == was_available) return;
    // Stored before the handler runs, so a nested call compares against the new value.
    was_available = now;
    if (on_availability) on_availability(now);
  }

  // The null destination makes the signal a broadcast. A floating parameters value is consumed by
  // the call, and a failure to send is ignored.
  void emit(const char* path, const char* interface, const char* signal, GVariant* parameters = nullptr) {
    if (bus) g_dbus_connection_emit_signal(bus.get(), nullptr, path, interface, signal, parameters, nullptr);
  }

  const std::vector<Pixmap>& pixmaps_for(StatusIcon icon) const { return pixmaps[static_cast<std::size_t>(icon)]; }
};

namespace {

using WeakState = std::weak_ptr<StatusItem::State>;

// Releases the user data of a subscription or name watch. Each of them owns its own heap-allocated
// weak pointer, so removing one leaves the others valid.
void free_weak_state(gpointer data) { delete static_cast<WeakState*>(data); }

// The user data of one asynchronous call, allocated when it is sent and deleted by the reply
// callback. The generation is the watcher's at the time of sending; a call sent at generation 1 is
// ignored once the watcher's departure has made it 2.
struct PendingCall {
  WeakState state;
  guint64 generation;
};

// Answers from the current state as a floating value, or null for an unknown name, which
// get_property() turns into a D-Bus error.
GVariant* item_property(StatusItem::State& state, const gchar* name) {
  const StatusItemState& shown = state.shown;
  const bool alert = shown.icon == StatusIcon::alert;
  const std::string name_text = name;
  if (name_text == "Category") return g_variant_new_string("ApplicationStatus");
  if (name_text == "Id") return g_variant_new_string(state.look.id.c_str());
  // The fixed title of the item; the changing title from update() is shown in the tooltip instead.
  if (name_text == "Title") return g_variant_new_string(state.look.title.c_str());
  // The same mapping is sent with NewStatus in update(); the two must agree, or a host would see
  // one status in the signal and another when it reads the property.
  if (name_text == "Status") return g_variant_new_string(alert ? "NeedsAttention" : "Active");
  if (name_text == "WindowId") return g_variant_new_int32(0);
  if (name_text == "IconThemePath") return g_variant_new_string("");
  if (name_text == "Menu") return g_variant_new_object_path(kMenuPath);
  if (name_text == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  // The themed icon is the plain one; other states come only as pictures.
  if (name_text == "IconName") {
    return g_variant_new_string(shown.icon == StatusIcon::normal ? state.look.icon_name.c_str() : "");
  }
  if (name_text == "IconPixmap") return pixmap_variant(state.pixmaps_for(shown.icon));
  if (name_text == "AttentionIconPixmap") return pixmap_variant(state.pixmaps_for(StatusIcon::alert));
  if (name_text == "OverlayIconPixmap") return pixmap_variant({});
  if (name_text == "OverlayIconName" || name_text == "AttentionIconName" || name_text == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (name_text == "ToolTip") {
    // Hosts may read the text as markup.
    util::GCharPtr body(g_markup_escape_text(shown.body.c_str(), -1));
    // The icon name and pictures of the tooltip stay empty; its text is the title and the escaped
    // body.
    return g_variant_new("(s@a(iiay)ss)", "", pixmap_variant({}), shown.title.c_str(), body.get());
  }
  return nullptr;
}

GVariant* menu_property(const gchar* name) {
  const std::string name_text = name;
  if (name_text == "Version") return g_variant_new_uint32(3);
  if (name_text == "TextDirection") return g_variant_new_string("ltr");
  if (name_text == "Status") return g_variant_new_string("normal");
  if (name_text == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

// One table of handlers serves both objects, so the interface name decides which set of properties
// is meant. GDBus expects either a value or a set error, hence the error whenever the lookup gives
// null.
GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                       GError** error, gpointer data) {
  auto& state = *static_cast<StatusItem::State*>(data);
  GVariant* value = g_strcmp0(interface, kItemInterface) == 0 ? item_property(state, name) : menu_property(name);
  if (value == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return value;
}

// Maps a clicked id to an action. The root, the separator and unknown ids fall through to the
// default and do nothing, so callers need not filter them.
void run_menu_entry(StatusItem::State& state, gint32 id) {
  if (!state.on_action) return;
  switch (id) {
    case kShow:
      state.on_action(StatusItem::MenuAction::show);
      break;
    case kMute:
      // What the menu offered when it was clicked.
      state.on_action(state.shown.muted ? StatusItem::MenuAction::unmute : StatusItem::MenuAction::mute);
      break;
    case kQuit:
      state.on_action(StatusItem::MenuAction::quit);
      break;
    default:
      break;
  }
}

// Serves the menu interface. Each branch must answer the invocation exactly once, since answering
// gives up the reference to it. Labels are built on request from the current mute flag, so no menu
// is stored that could go stale.
void menu_call(StatusItem::State& state, const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  const std::string name = method;
  const bool muted = state.shown.muted;
  if (name == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* wanted_names = nullptr;
    // The @ form returns a new reference, which is released as soon as the names are copied.
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &wanted_names);
    const auto wanted = string_list(wanted_names);
    g_variant_unref(wanted_names);
    if (!is_menu_id(parent)) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d",
                                            parent);
      return;
    }
    // The menu has one level below the root, so a depth of 1 and a depth of -1 give the same full
    // tree, while 0 gives the root alone.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", state.revision, layout_node(parent, muted, depth != 0, wanted)));
  } else if (name == "GetGroupProperties") {
    GVariant* ids = nullptr;
    GVariant* wanted_names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &wanted_names);
    const auto wanted = string_list(wanted_names);
    std::vector<gint32> asked;
    GVariantIter iter;
    gint32 id = 0;
    g_variant_iter_init(&iter, ids);
    while (g_variant_iter_next(&iter, "i", &id)) asked.push_back(id);
    g_variant_unref(ids);
    g_variant_unref(wanted_names);
    // An empty id list asks for the whole menu, root included.
    if (asked.empty()) asked = {kRoot, kShow, kMute, kSeparator, kQuit};
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    for (const gint32 one : asked) {
      // Unknown ids are left out without an error: asking for 2 and 9 returns the properties of 2.
      if (is_menu_id(one)) g_variant_builder_add(&out, "(i@a{sv})", one, entry_properties(one, muted, wanted));
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    // Built with the asked name as the filter, so the dictionary holds at most that one property.
    // It is floating and must be sunk before the handle can own it. An unknown id gives an empty
    // dictionary and so ends in the same error as an unknown name.
    util::Handle<GVariant, g_variant_unref> props(g_variant_ref_sink(entry_properties(id, muted, {property})));
    GVariant* value = g_variant_lookup_value(props.get(), property, nullptr);
    if (value == nullptr) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "no property %s on menu item %d", property, id);
      return;
    }
    // The tuple takes its own reference to the value, so the one from the lookup is released after
    // it.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    GVariant* data = nullptr;
    guint32 timestamp = 0;
    g_variant_get(parameters, "(i&svu)", &id, &event, &data, &timestamp);
    g_variant_unref(data);
    // Compared before the answer is sent, because event points into the parameters held by the
    // invocation that answering gives up.
    const bool clicked = g_strcmp0(event, "clicked") == 0;
    // Answered first: an action may end the process.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (clicked) run_menu_entry(state, id);
  } else if (name == "EventGroup") {
    // Sorts the whole batch first, then answers, then runs the clicks in the order they came.
    // Clicks on 4 and 9 plus another event on 2 give idErrors [9] and run just entry 4.
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    std::vector<gint32> clicked;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    GVariant* data = nullptr;
    guint32 timestamp = 0;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, &data, &timestamp)) {
      if (!is_menu_id(id)) g_variant_builder_add(&errors, "i", id);
      else if (g_strcmp0(event, "clicked") == 0) clicked.push_back(id);
      // Each step of the iterator hands out a new reference to the data, so it is released inside
      // the loop.
      g_variant_unref(data);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    for (const gint32 one : clicked) run_menu_entry(state, one);
  } else if (name == "AboutToShow") {
    // No refresh is needed before the menu opens, since a changed label has already been announced
    // with LayoutUpdated.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    // A null builder stands for an empty array of the given type: no updates and no errors.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", nullptr, nullptr));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          method);
  }
}

// Splits calls by interface. The item's own methods return nothing, so they get one shared empty
// reply, sent before the action for the same reason as in menu_call(). ContextMenu,
// SecondaryActivate and Scroll are accepted and have no effect.
void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                 GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto& state = *static_cast<StatusItem::State*>(data);
  if (g_strcmp0(interface, kMenuInterface) == 0) {
    menu_call(state, method, parameters, invocation);
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // A click on the item itself shows the window; the menu does the rest.
  if (g_strcmp0(method, "Activate") == 0 && state.on_action) state.on_action(StatusItem::MenuAction::show);
}

// There is no setter because the properties are all declared read-only.
const GDBusInterfaceVTable kVTable{method_call, get_property, nullptr, {}};

// Receives the watcher's answer to our registration. The call is finished before the checks so
// that its result is collected even when the State is gone or the watcher has changed. After a
// failure the item stays unavailable; registration is tried again when a watcher next appears.
void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
  util::ErrorSlot error;
  util::Handle<GVariant, g_variant_unref> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  auto state = pending->state.lock();
  if (!state || pending->generation != state->watcher_generation) return;
  if (!reply) {
    std::cerr << "tremora: the status item was not registered: " << error.message() << "\n";
    return;
  }
  state->registered = true;
  state->tell_availability();
}

// Receives the answer to read_host_registered(). A failed read leaves the previous value in place
// instead of counting as a missing host.
void on_host_registered_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
  util::ErrorSlot error;
  util::Handle<GVariant, g_variant_unref> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  auto state = pending->state.lock();
  if (!state || pending->generation != state->watcher_generation || !reply) return;
  GVariant* value = nullptr;
  g_variant_get(reply.get(), "(v)", &value);
  // The reply type promises a variant but not what is inside it, so the content is checked before
  // it is read as a boolean; another type counts as no host.
  state->host_registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  state->tell_availability();
}

// Asks the watcher whether a host is present; on_host_registered_read() stores the answer. The
// flag keeps the question from starting a watcher that is not running.
void read_host_registered(const std::shared_ptr<StatusItem::State>& state) {
  g_dbus_connection_call(state->bus.get(), kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, nullptr,
                         on_host_registered_read, new PendingCall{state, state->watcher_generation});
}

void on_watcher_appeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer data) {
  auto state = static_cast<WeakState*>(data)->lock();
  if (!state) return;
  // Raised before the two calls below, so that both carry the new number and their replies are
  // accepted.
  state->watcher_generation += 1;
  state->watcher_present = true;
  state->registered = false;
  read_host_registered(state);
  // Our unique name: the watcher then finds the item at the standard path.
  g_dbus_connection_call(bus, kWatcherName, kWatcherPath, kWatcherInterface, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", g_dbus_connection_get_unique_name(bus)), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, nullptr, on_registered,
                         new PendingCall{state, state->watcher_generation});
}

// GLib also calls this at the start when nobody owns the name; availability is already false then,
// so the handler is not called. Raising the generation keeps late replies of the old watcher from
// setting the flags again.
void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto state = static_cast<WeakState*>(data)->lock();
  if (!state) return;
  state->watcher_generation += 1;
  state->watcher_present = false;
  state->host_registered = false;
  state->registered = false;
  state->tell_availability();
}

// Serves both host signals and reads the property again rather than trusting the signal's name:
// when one of two hosts leaves, a host is still present.
void on_host_change(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                    gpointer data) {
  auto state = static_cast<WeakState*>(data)->lock();
  if (state && state->watcher_present) read_host_registered(state);
}

}  // namespace

// Exports the objects first and starts the name watch last, because an appearing watcher gets the
// registration at once and hosts then read the item. With a null bus or a failed export it returns
// early; the object stays usable, but available() remains false.
StatusItem::StatusItem(GDBusConnection* bus, StatusItemLook look, ActionHandler on_action,
                       AvailabilityHandler on_availability)
    : state_(std::make_shared<State>()) {
  state_->look = std::move(look);
  state_->on_action = std::move(on_action);
  state_->on_availability = std::move(on_availability);
  if (bus == nullptr) return;
  // A reference of our own keeps the connection alive until the destructor has unregistered from
  // it.
  state_->bus = util::adopt(G_DBUS_CONNECTION(g_object_ref(bus)));
  state_->pixmaps = draw_pixmaps(state_->look.icon_path);

  util::ErrorSlot error;
  state_->node.reset(g_dbus_node_info_new_for_xml(kIntrospection, error.out()));
  if (!state_->node) {
    std::cerr << "tremora: no status item: " << error.message() << "\n";
    return;
  }
  // Both descriptions belong to the node, which the State keeps.
  GDBusInterfaceInfo* item = g_dbus_node_info_lookup_interface(state_->node.get(), kItemInterface);
  GDBusInterfaceInfo* menu = g_dbus_node_info_lookup_interface(state_->node.get(), kMenuInterface);
  // Registered objects call back synchronously and are gone after the destructor.
  state_->item_object =
      g_dbus_connection_register_object(bus, kItemPath, item, &kVTable, state_.get(), nullptr, error.out());
  // Tried only after the first succeeded, so the error slot is filled at most once and the log
  // line shows the failure that mattered.
  if (state_->item_object != 0) {
    state_->menu_object =
        g_dbus_connection_register_object(bus, kMenuPath, menu, &kVTable, state_.get(), nullptr, error.out());
  }
  // If just the menu failed, the item object stays exported until the destructor removes it.
  if (state_->item_object == 0 || state_->menu_object == 0) {
    std::cerr << "tremora: no status item: " << error.message() << "\n";
    return;
  }
  for (auto [signal, id] : {std::pair{"StatusNotifierHostRegistered", &state_->host_registered_subscription},
                            std::pair{"StatusNotifierHostUnregistered", &state_->host_unregistered_subscription}}) {
    *id = g_dbus_connection_signal_subscribe(bus, kWatcherName, kWatcherInterface, signal, kWatcherPath, nullptr,
                                             G_DBUS_SIGNAL_FLAGS_NONE, on_host_change, new WeakState(state_),
                                             free_weak_state);
  }
  // A watcher that appears later (the panel restarted) gets the item again.
  state_->watch = g_bus_watch_name_on_connection(bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, on_watcher_appeared,
                                                 on_watcher_vanished, new WeakState(state_), free_weak_state);
}

// Stops the incoming paths before the State goes away. The exported objects matter most, since
// they hold a raw pointer to it; replies still on their way hold weak pointers and find nothing to
// lock. Zero ids cover a constructor that returned early.
StatusItem::~StatusItem() {
  if (!state_->bus) return;
  GDBusConnection* bus = state_->bus.get();
  if (state_->watch != 0) g_bus_unwatch_name(state_->watch);
  for (const guint id : {state_->host_registered_subscription, state_->host_unregistered_subscription}) {
    if (id != 0) g_dbus_connection_signal_unsubscribe(bus, id);
  }
  for (const guint id : {state_->item_object, state_->menu_object}) {
    if (id != 0) g_dbus_connection_unregister_object(bus, id);
  }
}

// Stores the new state before sending signals, because hosts answer a signal by reading the
// properties, which come from it. Only differences are announced, so repeating the same state
// sends nothing.
void StatusItem::update(const StatusItemState& next) {
  State& state = *state_;
  // A copy, since the next line overwrites the original that the comparisons need.
  const StatusItemState previous = state.shown;
  state.shown = next;
  // Without an exported item the state is just remembered for state().
  if (state.item_object == 0) return;
  if (next.icon != previous.icon) {
    state.emit(kItemPath, kItemInterface, "NewIcon");
    state.emit(kItemPath, kItemInterface, "NewAttentionIcon");
    // Sent on each change of icon, even when the status text stays the same: going from normal to
    // offline repeats "Active".
    state.emit(kItemPath, kItemInterface, "NewStatus",
               g_variant_new("(s)", next.icon == StatusIcon::alert ? "NeedsAttention" : "Active"));
  }
  if (next.title != previous.title || next.body != previous.body) state.emit(kItemPath, kItemInterface, "NewToolTip");
  if (next.muted != previous.muted) {
    // Raised before the signal, so the number announced is the one GetLayout returns. The first
    // mute change takes it from 1 to 2.
    state.revision += 1;
    state.emit(kMenuPath, kMenuInterface, "LayoutUpdated", g_variant_new("(ui)", state.revision, kRoot));
  }
}

// Refers to the stored state itself, so a later update() changes what the caller sees; copy it to
// keep an old value.
const StatusItemState& StatusItem::state() const { return state_->shown; }

bool StatusItem::available() const { return state_->available(); }

// Asks the watcher directly and waits for the answer, without needing an exported item. No bus, no
// watcher, a timeout and a reply that is not a boolean all count as no host.
bool StatusItem::host_present(GDBusConnection* bus) {
  if (bus == nullptr) return false;
  util::ErrorSlot error;
  util::Handle<GVariant, g_variant_unref> reply(g_dbus_connection_call_sync(
      bus, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, nullptr, error.out()));
  if (!reply) return false;
  util::Handle<GVariant, g_variant_unref> value(nullptr);
  GVariant* raw = nullptr;
  g_variant_get(reply.get(), "(v)", &raw);
  // The handle takes over the reference, which lets raw be used in the return expression and still
  // be released afterwards.
  value.reset(raw);
  return g_variant_is_of_type(raw, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(raw);
}

}  // namespace tremora::platform::gtk
