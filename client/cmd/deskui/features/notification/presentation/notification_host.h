#pragma once

// What the notification screens need of the application around them: opening a client location
// and handing a web address to the system. The bell fills it from the router and the desktop.

#include <QString>
#include <QUrl>

#include <functional>

namespace features::notification {

struct NotificationHost {
  std::function<void(const QString& location)> go;
  // Whether the system took the address.
  std::function<bool(const QUrl& url)> openUrl;
};

}  // namespace features::notification
