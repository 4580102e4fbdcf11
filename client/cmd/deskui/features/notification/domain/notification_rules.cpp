/*
 * Derives what a notice offers and how it reads, working only from the values passed in.
 * isClassifierReview is asked first when the primary action is chosen, so a review outranks
 * whatever action the notice carries. The id from reviewIdOf can then be turned into a client
 * location. Links and routes are judged by separate checks, which primaryActionOf does not call,
 * so a caller has to apply them before following either.
 */
#include "features/notification/domain/notification_rules.h"

#include <QUrlQuery>

#include <variant>

namespace features::notification {

namespace {
constexpr char kReviewIdKey[] = "review_id";
}

bool isClassifierReview(const Notification& n) {
  if (std::holds_alternative<ReviewNotificationPayload>(n.payload)) {
    return true;
  }
  // The action alone is enough, even with no review id anywhere, so reviewIdOf may return empty
  // for a notice accepted here.
  if (n.action == NotificationAction::openClassifierReview) {
    return true;
  }
  return n.type == NotificationType::review && n.metadata.contains(QLatin1String(kReviewIdKey));
}

QString reviewIdOf(const Notification& n) {
  // A review payload settles the answer: when its id is empty, the metadata is not consulted.
  if (const auto* review = std::get_if<ReviewNotificationPayload>(&n.payload)) {
    return review->reviewId;
  }
  return n.metadata.value(QLatin1String(kReviewIdKey));
}

NotificationAction primaryActionOf(const Notification& n) {
  if (isClassifierReview(n)) {
    return NotificationAction::openClassifierReview;
  }
  // An open action without its target falls through to none, so no action is offered that leads
  // nowhere.
  if ((n.action == NotificationAction::openUrl && !n.url.isEmpty()) ||
      (n.action == NotificationAction::openRoute && !n.route.isEmpty())) {
    return n.action;
  }
  if (n.action == NotificationAction::openServerDetail) {
    return n.action;
  }
  return NotificationAction::none;
}

QString classifierReviewLocation(const QString& reviewId) {
  QString location = QStringLiteral("/text-analysis/classifier");
  if (!reviewId.isEmpty()) {
    // Encoding keeps the id a single query value: "a&b" becomes "?review=a%26b" and does not start
    // a second parameter.
    location += QStringLiteral("?review=") + QString::fromLatin1(QUrl::toPercentEncoding(reviewId));
  }
  return location;
}

std::optional<QUrl> launchableUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
    return std::nullopt;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    return std::nullopt;
  }
  return url;
}

bool isClientLocation(const QString& route) {
  if (!route.startsWith(QLatin1Char('/')) || route.startsWith(QStringLiteral("//"))) {
    return false;
  }
  for (const QChar c : route) {
    // A route like "/\host" passes the prefix test above, yet some URL parsers read the backslash
    // as a slash, making it "//host".
    if (c.category() == QChar::Other_Control || c == QLatin1Char('\\')) {
      return false;
    }
  }
  return true;
}

NotificationAge notificationAge(const Notification& n, const QDateTime& now) {
  if (!n.createdAt) {
    return {};
  }
  const QDateTime created = n.createdAt->toLocalTime();
  const qint64 seconds = created.secsTo(now.toLocalTime());
  // A creation time ahead of `now` gives negative seconds and also lands here, so a clock
  // difference never shows a negative age.
  if (seconds < 60) {
    return {QStringLiteral("notification.just_now"), 0, {}};
  }
  // Division drops the remainder: 3599 s reads as 59 minutes, 3600 s as 1 hour.
  if (seconds < 3600) {
    return {QStringLiteral("notification.minutes_ago"), static_cast<int>(seconds / 60), {}};
  }
  if (seconds < 86400) {
    return {QStringLiteral("notification.hours_ago"), static_cast<int>(seconds / 3600), {}};
  }
  if (seconds < 7 * 86400) {
    return {QStringLiteral("notification.days_ago"), static_cast<int>(seconds / 86400), {}};
  }
  // From 7 full days on, the calendar day in local time is shown, with month and day padded to two
  // digits.
  const QDate d = created.date();
  return {QStringLiteral("date"), 0,
          QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10,
                                                                                                   QLatin1Char('0'))};
}

QList<std::pair<QString, QString>> notificationDetailRows(const Notification& n) {
  QList<std::pair<QString, QString>> rows;
  auto add = [&rows](const char* key, const QString& value) {
    if (!value.isEmpty()) {
      rows.append({QString::fromLatin1(key), value});
    }
  };
  add("notification.detail.source", n.source);
  add("notification.detail.notification_id", n.notificationId);
  if (const auto* p = std::get_if<ReviewNotificationPayload>(&n.payload)) {
    add("notification.detail.review_id", p->reviewId);
  } else if (const auto* p = std::get_if<ViolationNotificationPayload>(&n.payload)) {
    add("notification.detail.violation_id", p->violationId);
  } else if (const auto* p = std::get_if<PointsRewardNotificationPayload>(&n.payload)) {
    // Zero points become the text "0", which is not empty, so this row stays.
    add("notification.detail.points_delta", QString::number(p->points));
  } else if (const auto* p = std::get_if<BenefitNotificationPayload>(&n.payload)) {
    add("notification.detail.benefit", p->benefitName);
  } else if (const auto* p = std::get_if<ServerNotificationPayload>(&n.payload)) {
    add("notification.detail.server_notification_id", p->serverNotificationId);
  }
  return rows;
}

const QList<NotificationFilter>& notificationFilters() {
  // Built once on the first call; the returned reference stays valid for later callers.
  // Unspecified stands for no type restriction.
  static const QList<NotificationFilter> filters{
      {"notification.filter.all", NotificationType::unspecified},
      {"notification.filter.review", NotificationType::review},
      {"notification.filter.announcement", NotificationType::announcement},
      {"notification.filter.violation", NotificationType::violation},
      {"notification.filter.points", NotificationType::pointsReward},
      {"notification.filter.benefit_expiring", NotificationType::benefitExpiring},
      {"notification.filter.benefit_changed", NotificationType::benefitChanged},
      {"notification.filter.cert_expiry", NotificationType::certExpiry},
      {"notification.filter.system", NotificationType::system},
  };
  return filters;
}

}  // namespace features::notification
