#include "features/notification/domain/notification_rules.h"

#include <QUrlQuery>

namespace features::notification {

namespace {
constexpr char kReviewIdKey[] = "review_id";
}

bool isClassifierReview(const pb::Notification& n) {
  if (n.has_payload() && n.payload().has_review()) {
    return true;
  }
  if (n.action() == pb::NOTIFICATION_ACTION_OPEN_CLASSIFIER_REVIEW) {
    return true;
  }
  return n.type() == pb::NOTIFICATION_TYPE_REVIEW && n.metadata().contains(kReviewIdKey);
}

QString reviewIdOf(const pb::Notification& n) {
  if (n.has_payload() && n.payload().has_review()) {
    return QString::fromStdString(n.payload().review().review_id());
  }
  const auto it = n.metadata().find(kReviewIdKey);
  return it != n.metadata().end() ? QString::fromStdString(it->second) : QString();
}

pb::NotificationAction primaryActionOf(const pb::Notification& n) {
  if (isClassifierReview(n)) {
    return pb::NOTIFICATION_ACTION_OPEN_CLASSIFIER_REVIEW;
  }
  if ((n.action() == pb::NOTIFICATION_ACTION_OPEN_URL && !n.url().empty()) ||
      (n.action() == pb::NOTIFICATION_ACTION_OPEN_ROUTE && !n.route().empty())) {
    return n.action();
  }
  if (n.action() == pb::NOTIFICATION_ACTION_OPEN_SERVER_DETAIL) {
    return n.action();
  }
  return pb::NOTIFICATION_ACTION_NONE;
}

QString classifierReviewLocation(const QString& reviewId) {
  QString location = QStringLiteral("/text-analysis/classifier");
  if (!reviewId.isEmpty()) {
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
    if (c.category() == QChar::Other_Control || c == QLatin1Char('\\')) {
      return false;
    }
  }
  return true;
}

NotificationAge notificationAge(const pb::Notification& n, const QDateTime& now) {
  if (!n.has_created_at()) {
    return {};
  }
  const qint64 ms = n.created_at().seconds() * 1000 + n.created_at().nanos() / 1000000;
  const QDateTime created = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
  const qint64 seconds = created.secsTo(now.toLocalTime());
  if (seconds < 60) {
    return {QStringLiteral("notification.just_now"), 0, {}};
  }
  if (seconds < 3600) {
    return {QStringLiteral("notification.minutes_ago"), static_cast<int>(seconds / 60), {}};
  }
  if (seconds < 86400) {
    return {QStringLiteral("notification.hours_ago"), static_cast<int>(seconds / 3600), {}};
  }
  if (seconds < 7 * 86400) {
    return {QStringLiteral("notification.days_ago"), static_cast<int>(seconds / 86400), {}};
  }
  const QDate d = created.date();
  return {QStringLiteral("date"), 0,
          QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10,
                                                                                                   QLatin1Char('0'))};
}

QList<std::pair<QString, QString>> notificationDetailRows(const pb::Notification& n) {
  QList<std::pair<QString, QString>> rows;
  auto add = [&rows](const char* key, const QString& value) {
    if (!value.isEmpty()) {
      rows.append({QString::fromLatin1(key), value});
    }
  };
  add("notification.detail.source", QString::fromStdString(n.source()));
  add("notification.detail.notification_id", QString::fromStdString(n.notification_id()));
  if (n.has_payload()) {
    const auto& p = n.payload();
    switch (p.kind_case()) {
      case pb::NotificationPayload::kReview:
        add("notification.detail.review_id", QString::fromStdString(p.review().review_id()));
        break;
      case pb::NotificationPayload::kViolation:
        add("notification.detail.violation_id", QString::fromStdString(p.violation().violation_id()));
        break;
      case pb::NotificationPayload::kPointsReward:
        add("notification.detail.points_delta", QString::number(p.points_reward().points()));
        break;
      case pb::NotificationPayload::kBenefit:
        add("notification.detail.benefit", QString::fromStdString(p.benefit().benefit_name()));
        break;
      case pb::NotificationPayload::kServer:
        add("notification.detail.server_notification_id",
            QString::fromStdString(p.server().server_notification_id()));
        break;
      default:
        break;
    }
  }
  return rows;
}

const QList<NotificationFilter>& notificationFilters() {
  static const QList<NotificationFilter> filters{
      {"notification.filter.all", pb::NOTIFICATION_TYPE_UNSPECIFIED},
      {"notification.filter.review", pb::NOTIFICATION_TYPE_REVIEW},
      {"notification.filter.announcement", pb::NOTIFICATION_TYPE_ANNOUNCEMENT},
      {"notification.filter.violation", pb::NOTIFICATION_TYPE_VIOLATION},
      {"notification.filter.points", pb::NOTIFICATION_TYPE_POINTS_REWARD},
      {"notification.filter.benefit_expiring", pb::NOTIFICATION_TYPE_BENEFIT_EXPIRING},
      {"notification.filter.benefit_changed", pb::NOTIFICATION_TYPE_BENEFIT_CHANGED},
      {"notification.filter.cert_expiry", pb::NOTIFICATION_TYPE_CERT_EXPIRY},
      {"notification.filter.system", pb::NOTIFICATION_TYPE_SYSTEM},
  };
  return filters;
}

}  // namespace features::notification
