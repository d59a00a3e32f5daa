/*
 * Shows desktop notifications through libnotify and reports clicks on them by the caller's own id.
 * The id is attached to the notification object, where the signal handlers read it back. A map
 * from id to notification, guarded by the mutex, owns one reference per entry until the
 * notification closes, is replaced or the notifier is destroyed.
 */
#include "gtk/linux_notifier.hpp"

#include "core/error.hpp"
#include "core/log.hpp"
#include "gtk/ui_thread.hpp"

#include <libnotify/notify.h>

namespace korvel::gtk {

LibnotifyNotifier::LibnotifyNotifier() {
  // libnotify's initialisation is process-wide, so it is skipped when already done.
  if (!notify_is_initted()) notify_init("Korvel");
}

LibnotifyNotifier::~LibnotifyNotifier() {
  std::lock_guard l(mutex_);
  for (auto& [id, n] : open_) g_object_unref(n);
  open_.clear();
}

void LibnotifyNotifier::show(int id, const std::string& title, const std::string& body) {
  NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), nullptr);
  g_object_set_data(G_OBJECT(n), "korvel-id", GINT_TO_POINTER(id));
  // The "default" action is what a click on the notification itself reports.
  notify_notification_add_action(n, "default", "Open", NOTIFY_ACTION_CALLBACK(tapped), this, nullptr);
  g_signal_connect(n, "closed", G_CALLBACK(closed), this);
  GError* error = nullptr;
  // The D-Bus call waits for the service; this runs on a worker, never the GTK thread.
  if (!notify_notification_show(n, &error)) {
    std::string text = error ? error->message : "the notification could not be shown";
    if (error) g_error_free(error);
    // Nothing has entered the map yet, so the reference from creation is released here before
    // throwing.
    g_object_unref(n);
    throw Error(text);
  }
  std::lock_guard l(mutex_);
  // Showing an id again drops the reference to its earlier notification; the map keeps just the
  // newest.
  if (auto it = open_.find(id); it != open_.end()) g_object_unref(it->second);
  open_[id] = n;
}

void LibnotifyNotifier::on_tap(std::function<void(int)> callback) {
  std::lock_guard l(mutex_);
  on_tap_ = std::move(callback);
}

unsigned LibnotifyNotifier::server_id(int id) {
  std::lock_guard l(mutex_);
  auto it = open_.find(id);
  // 0 means that no notification is held under this id.
  if (it == open_.end()) return 0;
  gint sid = 0;
  g_object_get(it->second, "id", &sid, nullptr);
  return static_cast<unsigned>(sid);
}

void LibnotifyNotifier::tapped(NotifyNotification* n, char* action, void* self) {
  auto* me = static_cast<LibnotifyNotifier*>(self);
  const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(n), "korvel-id"));
  std::function<void(int)> cb;
  {
    // The callback is copied under the lock and called after it is released, so it can call back
    // into the notifier without finding the mutex held.
    std::lock_guard l(me->mutex_);
    cb = me->on_tap_;
  }
  if (cb && action && std::string_view(action) == "default") cb(id);
}

void LibnotifyNotifier::closed(NotifyNotification* n, void* self) {
  auto* me = static_cast<LibnotifyNotifier*>(self);
  const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(n), "korvel-id"));
  std::lock_guard l(me->mutex_);
  // The pointer check protects a newer notification: if id 5 was shown twice, the first one's
  // closing finds the second under 5 and leaves it alone.
  if (auto it = me->open_.find(id); it != me->open_.end() && it->second == n) {
    me->open_.erase(it);
    g_object_unref(n);
  }
}

} // namespace korvel::gtk
