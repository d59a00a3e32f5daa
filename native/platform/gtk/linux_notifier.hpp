#pragma once
// System notifications through libnotify (the desktop's notification service on the
// session bus). A tap on a notification ("default" action) reaches the tap callback
// on the GTK thread with our notification id.
#include "core/ports.hpp"

#include <map>
#include <mutex>

typedef struct _NotifyNotification NotifyNotification;

namespace korvel::gtk {

class LibnotifyNotifier : public Notifier {
public:
  // GTK thread: connects to the service so taps are delivered to the GTK loop.
  LibnotifyNotifier();
  ~LibnotifyNotifier() override;

  // Any thread but the GTK thread (it waits for the service's answer). Throws
  // korvel::Error with the service's error text when the notification is not shown.
  void show(int id, const std::string& title, const std::string& body) override;
  void on_tap(std::function<void(int id)> callback) override;

  // The service's id of our notification `id` (0 when unknown); for tests.
  unsigned server_id(int id);

private:
  static void tapped(NotifyNotification*, char* action, void* self);
  static void closed(NotifyNotification*, void* self);

  std::mutex mutex_;
  std::function<void(int)> on_tap_;
  std::map<int, NotifyNotification*> open_;
};

} // namespace korvel::gtk
