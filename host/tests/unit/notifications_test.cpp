#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bridge/page_event.hpp"
#include "platform/gtk/notifications.hpp"
#include "platform/recent_notifications.hpp"

namespace {

using tremora::platform::NotificationRequest;
using tremora::platform::RecentNotifications;
using tremora::platform::Urgency;
namespace gtk = tremora::platform::gtk;

TEST(RecentNotifications, FindsOnlyOursUntilClosed) {
  RecentNotifications ours;
  ours.remember(7, "quake-1");
  ours.remember(8, "");
  EXPECT_EQ(ours.find(7), "quake-1");
  EXPECT_EQ(ours.find(8), "");  // ours, announcing nothing in particular
  EXPECT_EQ(ours.find(9), std::nullopt);
  ours.forget(7);
  EXPECT_EQ(ours.find(7), std::nullopt);
  EXPECT_EQ(ours.find(8), "");
}

TEST(RecentNotifications, DropsTheOldestAtCapacityAndTakesAReusedIdAsNew) {
  RecentNotifications ours(3);
  ours.remember(1, "a");
  ours.remember(2, "b");
  ours.remember(1, "a2");  // the daemon reused id 1: now the newest
  ours.remember(3, "c");
  ours.remember(4, "d");
  EXPECT_EQ(ours.size(), 3u);
  EXPECT_EQ(ours.find(2), std::nullopt);
  EXPECT_EQ(ours.find(1), "a2");
  EXPECT_EQ(ours.find(4), "d");
}

TEST(PageEventScript, CarriesAnyTextAsAnInertLiteral) {
  const std::string hostile = "\"); alert(1); (\"\u2028</script>";
  const auto script = tremora::bridge::page_event_script("notification-activated", {{"eventId", hostile}});
  EXPECT_EQ(script.find("alert(1); (\""), std::string::npos);
  EXPECT_EQ(script.find("\u2028"), std::string::npos);
  EXPECT_NE(script.find(R"(host.emit("notification-activated", {"eventId":"\"); alert(1); (\"\u2028</script>"}))"),
            std::string::npos)
      << script;
}

TEST(NotifyParameters, CarryNameIconUrgencyEntryAndTheDefaultAction) {
  const gtk::NotificationLook look{"Tremora", "dev.vellum.tremora", "/cache/tremora.png"};
  struct Case {
    Urgency urgency;
    const char* expected;
  };
  for (const auto& c : {Case{Urgency::critical, "2"}, Case{Urgency::normal, "1"}}) {
    tremora::util::Handle<GVariant, g_variant_unref> params(
        g_variant_ref_sink(gtk::notify_parameters(look, NotificationRequest{"大津波警報", "岩手県", c.urgency, "t1"})));
    tremora::util::GCharPtr text(g_variant_print(params.get(), FALSE));
    EXPECT_EQ(std::string(text.get()),
              std::string("('Tremora', 0, '/cache/tremora.png', '大津波警報', '岩手県', ['default', '表示'], "
                          "{'urgency': <byte 0x0") +
                  c.expected +
                  ">, 'desktop-entry': <'dev.vellum.tremora'>, 'image-path': <'/cache/tremora.png'>}, -1)");
  }
}

TEST(NotifyParameters, LeaveTheImageOutWithoutAnIcon) {
  tremora::util::Handle<GVariant, g_variant_unref> params(g_variant_ref_sink(gtk::notify_parameters(
      {"Tremora", "dev.vellum.tremora", ""}, NotificationRequest{"t", "b", Urgency::normal, ""})));
  tremora::util::GCharPtr text(g_variant_print(params.get(), FALSE));
  EXPECT_EQ(std::string(text.get()).find("image-path"), std::string::npos) << text.get();
}

TEST(NotifyFailureText, NamesTheMissingServiceTheSilenceOrTheDaemonsReason) {
  struct Case {
    GError* error;
    const char* expected;
  };
  const Case cases[] = {
      {g_dbus_error_new_for_dbus_error("org.freedesktop.DBus.Error.ServiceUnknown", "The name is not activatable"),
       "org.freedesktop.Notifications is not available"},
      {g_error_new_literal(G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, "no owner"),
       "org.freedesktop.Notifications is not available"},
      {g_error_new_literal(G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "Timeout was reached"),
       "org.freedesktop.Notifications did not answer within 5 s"},
      {g_dbus_error_new_for_dbus_error("org.example.Daemon.Error.Full", "too many notifications"),
       "too many notifications"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gtk::notify_failure_text(c.error), c.expected);
    g_error_free(c.error);
  }
}

}  // namespace
