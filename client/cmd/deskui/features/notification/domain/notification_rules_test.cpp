#include "features/notification/domain/notification_rules.h"

#include <gtest/gtest.h>

#include <google/protobuf/util/time_util.h>

namespace features::notification {
namespace {

pb::Notification with(pb::NotificationType type, pb::NotificationAction action) {
  pb::Notification n;
  n.set_notification_id("n1");
  n.set_type(type);
  n.set_action(action);
  return n;
}

TEST(NotificationRules, PrimaryActionFirstMatchWins) {
  struct Case {
    const char* name;
    pb::Notification notice;
    pb::NotificationAction expected;
  };
  auto url = with(pb::NOTIFICATION_TYPE_LINK, pb::NOTIFICATION_ACTION_OPEN_URL);
  url.set_url("https://example.com/a");
  auto route = with(pb::NOTIFICATION_TYPE_SYSTEM, pb::NOTIFICATION_ACTION_OPEN_ROUTE);
  route.set_route("/settings");
  auto reviewByMetadata = with(pb::NOTIFICATION_TYPE_REVIEW, pb::NOTIFICATION_ACTION_OPEN_URL);
  reviewByMetadata.set_url("https://example.com");
  (*reviewByMetadata.mutable_metadata())["review_id"] = "";
  auto reviewByPayload = with(pb::NOTIFICATION_TYPE_SYSTEM, pb::NOTIFICATION_ACTION_NONE);
  reviewByPayload.mutable_payload()->mutable_review()->set_review_id("r-9");
  auto metadataWithoutReviewType = with(pb::NOTIFICATION_TYPE_SYSTEM, pb::NOTIFICATION_ACTION_NONE);
  (*metadataWithoutReviewType.mutable_metadata())["review_id"] = "r-1";
  const Case cases[] = {
      {"open url", url, pb::NOTIFICATION_ACTION_OPEN_URL},
      {"open url without url", with(pb::NOTIFICATION_TYPE_LINK, pb::NOTIFICATION_ACTION_OPEN_URL),
       pb::NOTIFICATION_ACTION_NONE},
      {"open route", route, pb::NOTIFICATION_ACTION_OPEN_ROUTE},
      {"open route without route", with(pb::NOTIFICATION_TYPE_SYSTEM, pb::NOTIFICATION_ACTION_OPEN_ROUTE),
       pb::NOTIFICATION_ACTION_NONE},
      {"server detail", with(pb::NOTIFICATION_TYPE_SYSTEM, pb::NOTIFICATION_ACTION_OPEN_SERVER_DETAIL),
       pb::NOTIFICATION_ACTION_OPEN_SERVER_DETAIL},
      {"respond approval", with(pb::NOTIFICATION_TYPE_APPROVAL, pb::NOTIFICATION_ACTION_RESPOND_APPROVAL),
       pb::NOTIFICATION_ACTION_NONE},
      {"unspecified", with(pb::NOTIFICATION_TYPE_SYSTEM, pb::NOTIFICATION_ACTION_UNSPECIFIED),
       pb::NOTIFICATION_ACTION_NONE},
      {"review metadata beats the url", reviewByMetadata, pb::NOTIFICATION_ACTION_OPEN_CLASSIFIER_REVIEW},
      {"review payload", reviewByPayload, pb::NOTIFICATION_ACTION_OPEN_CLASSIFIER_REVIEW},
      {"review action", with(pb::NOTIFICATION_TYPE_SYSTEM, pb::NOTIFICATION_ACTION_OPEN_CLASSIFIER_REVIEW),
       pb::NOTIFICATION_ACTION_OPEN_CLASSIFIER_REVIEW},
      {"review id outside a review", metadataWithoutReviewType, pb::NOTIFICATION_ACTION_NONE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(primaryActionOf(c.notice), c.expected) << c.name;
  }
}

TEST(NotificationRules, TheReviewIdReachesTheClassifierLocation) {
  auto byPayload = with(pb::NOTIFICATION_TYPE_REVIEW, pb::NOTIFICATION_ACTION_NONE);
  byPayload.mutable_payload()->mutable_review()->set_review_id("r 1/&x");
  (*byPayload.mutable_metadata())["review_id"] = "ignored";
  EXPECT_EQ(reviewIdOf(byPayload), "r 1/&x");
  EXPECT_EQ(classifierReviewLocation(reviewIdOf(byPayload)), "/text-analysis/classifier?review=r%201%2F%26x");

  auto emptyId = with(pb::NOTIFICATION_TYPE_REVIEW, pb::NOTIFICATION_ACTION_NONE);
  (*emptyId.mutable_metadata())["review_id"] = "";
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
  auto at = [&](qint64 secondsAgo) {
    pb::Notification n;
    *n.mutable_created_at() =
        google::protobuf::util::TimeUtil::SecondsToTimestamp(now.toSecsSinceEpoch() - secondsAgo);
    return notificationAge(n, now);
  };
  struct Case {
    qint64 secondsAgo;
    const char* key;
    int count;
  };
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
  EXPECT_EQ(week.date, QDateTime(QDate(2026, 3, 3), QTime(12, 0), Qt::UTC).toLocalTime().date().toString("yyyy-MM-dd"));
  EXPECT_TRUE(notificationAge(pb::Notification(), now).key.isEmpty());
}

TEST(NotificationRules, DetailRowsDropEmptyValuesAndKeepZeroPoints) {
  pb::Notification n;
  n.set_notification_id("n1");
  n.mutable_payload()->mutable_points_reward()->set_points(0);
  auto rows = notificationDetailRows(n);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].first, "notification.detail.notification_id");
  EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("notification.detail.points_delta"), QStringLiteral("0")));

  n.mutable_payload()->mutable_points_reward()->set_points(-15);
  EXPECT_EQ(notificationDetailRows(n).last().second, "-15");

  pb::Notification benefit;
  benefit.set_source("billing");
  benefit.mutable_payload()->mutable_benefit()->set_benefit_name("");
  rows = notificationDetailRows(benefit);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].first, "notification.detail.source");
  EXPECT_TRUE(notificationDetailRows(pb::Notification()).isEmpty());
}

TEST(NotificationRules, TheLastPayloadMemberOnTheWireWins) {
  pb::NotificationPayload review;
  review.mutable_review()->set_review_id("r");
  pb::NotificationPayload violation;
  violation.mutable_violation()->set_violation_id("v");
  const std::string wire = review.SerializeAsString() + violation.SerializeAsString();
  pb::NotificationPayload decoded;
  ASSERT_TRUE(decoded.ParseFromString(wire));
  EXPECT_EQ(decoded.kind_case(), pb::NotificationPayload::kViolation);
  EXPECT_FALSE(decoded.has_review());
}

}  // namespace
}  // namespace features::notification
