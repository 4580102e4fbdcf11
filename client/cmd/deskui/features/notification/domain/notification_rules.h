#pragma once

// What a notice offers and how it reads: its primary action, the classifier review it points
// at, its age, the rows of its detail, and which links may leave the client.

#include "features/notification/domain/notification_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace features::notification {

[[nodiscard]] bool isClassifierReview(const Notification& n);
// The payload's review id, else the metadata's "review_id", else empty.
[[nodiscard]] QString reviewIdOf(const Notification& n);
// The first of: classifier review; open URL with a url / open route with a route; server
// detail; else none.
[[nodiscard]] NotificationAction primaryActionOf(const Notification& n);
[[nodiscard]] inline bool hasPrimaryAction(const Notification& n) {
  return primaryActionOf(n) != NotificationAction::none;
}

// The client location of the classifier review; the id rides as the "review" query parameter.
[[nodiscard]] QString classifierReviewLocation(const QString& reviewId);

// A link handed to the system's opener: only absolute http and https addresses with a host. Any
// other scheme (file, a custom handler, javascript, mailto) is shown, not launched.
[[nodiscard]] std::optional<QUrl> launchableUrl(const QString& text);

// A route sent with a notice is followed only when it is a location of the client ("/…"), never an
// address of another kind ("//host", "https://…", a bare word).
[[nodiscard]] bool isClientLocation(const QString& route);

// The age of a notice as a text key and its count (none for "just now" and a date).
struct NotificationAge {
  QString key;       // empty: no age; "date": `date` holds the text
  int count = 0;
  QString date;
};
[[nodiscard]] NotificationAge notificationAge(const Notification& n, const QDateTime& now);

// (label key, value) rows of the detail view, empty values dropped.
[[nodiscard]] QList<std::pair<QString, QString>> notificationDetailRows(const Notification& n);

// The text key and type of each filter chip, in the order shown.
struct NotificationFilter {
  const char* key;
  NotificationType type;
};
[[nodiscard]] const QList<NotificationFilter>& notificationFilters();

}  // namespace features::notification
