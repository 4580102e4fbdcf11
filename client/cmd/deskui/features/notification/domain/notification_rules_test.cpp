/*
 * Table-driven tests for the notification rules: the action a notice offers, the review location
 * it leads to, the addresses and routes that are accepted, the wording of its age and the rows of
 * its details. A small builder makes a notice with an id, a type and an action, and each case adds
 * just the fields it is about. The expectations pin precedence and boundaries, so reordering the
 * checks inside a rule can fail a case even when each check still works alone.
 */
#include "features/notification/domain/notification_rules.h"

#include <gtest/gtest.h>

namespace features::notification {
namespace {

// Url, route, metadata and payload stay at their defaults, so a notice taken straight from here
// stands for an action whose target is missing.
Notification with(NotificationType type, NotificationAction action) {
  Notification n;
  n.notificationId = QStringLiteral("n1");
  n.type = type;
  n.action = action;
  return n;
}

TEST(NotificationRules, PrimaryActionFirstMatchWins) {
  struct Case {
    const char* name;
    Notification notice;
    NotificationAction expected;
  };
  auto url = with(NotificationType::link, NotificationAction::openUrl);
  url.url = QStringLiteral("https://example.com/a");
  auto route = with(NotificationType::system, NotificationAction::openRoute);
  route.route = QStringLiteral("/settings");
  // The review_id key is present with an empty value, and the url would be usable. The expected
  // result is still the review, so an empty id must not make the rule fall through to the url.
  auto reviewByMetadata = with(NotificationType::review, NotificationAction::openUrl);
  reviewByMetadata.url = QStringLiteral("https://example.com");
  reviewByMetadata.metadata.insert(QStringLiteral("review_id"), QString());
  // The payload alone is enough: neither the type nor the action mentions a review.
  auto reviewByPayload = with(NotificationType::system, NotificationAction::none);
  reviewByPayload.payload = ReviewNotificationPayload{QStringLiteral("r-9")};
  // The counterpart of the metadata case: the same key on a system notice must not turn it into a
  // review.
  auto metadataWithoutReviewType = with(NotificationType::system, NotificationAction::none);
  metadataWithoutReviewType.metadata.insert(QStringLiteral("review_id"), QStringLiteral("r-1"));
  const Case cases[] = {
      {"open url", url, NotificationAction::openUrl},
      {"open url without url", with(NotificationType::link, NotificationAction::openUrl),
       NotificationAction::none},
      {"open route", route, NotificationAction::openRoute},
      {"open route without route", with(NotificationType::system, NotificationAction::openRoute),
       NotificationAction::none},
      {"server detail", with(NotificationType::system, NotificationAction::openServerDetail),
       NotificationAction::openServerDetail},
      {"respond approval", with(NotificationType::approval, NotificationAction::respondApproval),
       NotificationAction::none},
      {"unspecified", with(NotificationType::system, NotificationAction::unspecified),
       NotificationAction::none},
      {"review metadata beats the url", reviewByMetadata, NotificationAction::openClassifierReview},
      {"review payload", reviewByPayload, NotificationAction::openClassifierReview},
      {"review action", with(NotificationType::system, NotificationAction::openClassifierReview),
       NotificationAction::openClassifierReview},
      {"review id outside a review", metadataWithoutReviewType, NotificationAction::none},
  };
  // The row's name is streamed into the failure message, and EXPECT lets the remaining rows run
  // after a mismatch.
  for (const auto& c : cases) {
    EXPECT_EQ(primaryActionOf(c.notice), c.expected) << c.name;
  }
}

TEST(NotificationRules, TheReviewIdReachesTheClassifierLocation) {
  // Both sources carry an id here, and the payload's must win over the metadata's.
  auto byPayload = with(NotificationType::review, NotificationAction::none);
  byPayload.payload = ReviewNotificationPayload{QStringLiteral("r 1/&x")};
  byPayload.metadata.insert(QStringLiteral("review_id"), QStringLiteral("ignored"));
  EXPECT_EQ(reviewIdOf(byPayload), "r 1/&x");
  // The id is percent-encoded as one query value: the space becomes %20, the slash %2F and the
  // ampersand %26. Left raw, the ampersand would end the review parameter and start another.
  EXPECT_EQ(classifierReviewLocation(reviewIdOf(byPayload)), "/text-analysis/classifier?review=r%201%2F%26x");

  // With an empty id the query is left out altogether, so the page opens without a chosen review.
  auto emptyId = with(NotificationType::review, NotificationAction::none);
  emptyId.metadata.insert(QStringLiteral("review_id"), QString());
  EXPECT_EQ(classifierReviewLocation(reviewIdOf(emptyId)), "/text-analysis/classifier");
}

TEST(NotificationRules, OnlyWebAddressesLeaveTheClient) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/path?q=1", true},
      {"http://example.com", true},
      {"HTTPS://Example.com", true},
      {"  https://example.com  ", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:ann@example.com", false},
      {"vantrel://open", false},
      {"smb://host/share", false},
      {"https://", false},
      {"/relative/path", false},
      {"not a url at all", false},
      {"", false},
  };
  for (const auto& [text, launchable] : cases) {
    EXPECT_EQ(launchableUrl(QString::fromUtf8(text)).has_value(), launchable) << text;
  }
}

TEST(NotificationRules, OnlyClientLocationsAreFollowed) {
  // A leading slash is necessary but not sufficient: "//evil.example/x" has one, yet a URL parser
  // reads what follows the two slashes as a host. The last two rows hold one real backslash and
  // one real newline.
  const std::pair<const char*, bool> cases[] = {
      {"/settings", true},
      {"/text-analysis/classifier?review=r%201", true},
      {"//evil.example/x", false},
      {"https://example.com", false},
      {"settings", false},
      {"", false},
      {"/a\\b", false},
      {"/a\nb", false},
  };
  for (const auto& [route, followed] : cases) {
    EXPECT_EQ(isClientLocation(QString::fromUtf8(route)), followed) << route;
  }
}

TEST(NotificationRules, AgeBoundaries) {
  const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
  // Ages are counted back from the fixed time above, so the results don't depend on the clock. A
  // negative argument puts the creation time in the future.
  auto at = [&](qint64 secondsAgo) {
    Notification n;
    n.createdAt = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - secondsAgo, Qt::UTC);
    return notificationAge(n, now);
  };
  struct Case {
    qint64 secondsAgo;
    const char* key;
    int count;
  };
  // Each unit begins exactly on its boundary and counts are rounded down: 3599 seconds are 59
  // whole minutes, 86399 are 23 whole hours, and six days and 23 hours are still 6 days. A future
  // time reads as just now.
  const Case cases[] = {
      {-3600, "notification.just_now", 0},     {59, "notification.just_now", 0},
      {60, "notification.minutes_ago", 1},     {3599, "notification.minutes_ago", 59},
      {61 * 60, "notification.hours_ago", 1},  {86399, "notification.hours_ago", 23},
      {86400, "notification.days_ago", 1},     {6 * 86400 + 23 * 3600, "notification.days_ago", 6},
  };
  for (const auto& c : cases) {
    const auto age = at(c.secondsAgo);
    EXPECT_EQ(age.key, QString::fromLatin1(c.key)) << c.secondsAgo;
    EXPECT_EQ(age.count, c.count) << c.secondsAgo;
  }
  const auto week = at(7 * 86400);
  EXPECT_EQ(week.key, "date");
  // The expected day goes through local time as well, since noon UTC on 3 March is already 4 March
  // in a zone twelve hours ahead.
  EXPECT_EQ(week.date, QDateTime(QDate(2026, 3, 3), QTime(12, 0), Qt::UTC).toLocalTime().date().toString("yyyy-MM-dd"));
  // A notice that has no creation time gets an empty key rather than an age.
  EXPECT_TRUE(notificationAge(Notification(), now).key.isEmpty());
}

TEST(NotificationRules, DetailRowsDropEmptyValuesAndKeepZeroPoints) {
  Notification n;
  n.notificationId = QStringLiteral("n1");
  n.payload = PointsRewardNotificationPayload{0};
  auto rows = notificationDetailRows(n);
  // ASSERT stops the test here on a wrong size, before the indexing below could read past the end.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].first, "notification.detail.notification_id");
  EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("notification.detail.points_delta"), QStringLiteral("0")));

  n.payload = PointsRewardNotificationPayload{-15};
  EXPECT_EQ(notificationDetailRows(n).last().second, "-15");

  // Neither the missing notification id nor the empty benefit value yields a row, which leaves the
  // source alone.
  Notification benefit;
  benefit.source = QStringLiteral("billing");
  benefit.payload = BenefitNotificationPayload{QString()};
  rows = notificationDetailRows(benefit);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].first, "notification.detail.source");
  EXPECT_TRUE(notificationDetailRows(Notification()).isEmpty());
}

}  // namespace
}  // namespace features::notification
