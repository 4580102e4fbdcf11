/*
 * Drives LiveNotifications through answer with plain JSON, without gRPC streams. The first call in
 * each test passes the seed options and so fills the list; later calls pass empty options and work
 * on what earlier calls left behind, so their order matters.
 */
#include "live_notifications.h"

#include <gtest/gtest.h>

#include <google/protobuf/util/time_util.h>

namespace fake_node_agent {
namespace {

using nlohmann::json;

// One list is taken through listing, marking and deleting. It starts with "a" and "b" unread and
// "c" read.
TEST(LiveNotifications, ReadAndDeletedNoticesStayAndEveryListFollows) {
  LiveNotifications list;
  const json options = {
      {"seed", json::array({{{"notificationId", "a"}, {"type", "NOTIFICATION_TYPE_SYSTEM"}, {"isRead", false}},
                            {{"notificationId", "b"}, {"type", "NOTIFICATION_TYPE_REVIEW"}, {"isRead", false}},
                            {{"notificationId", "c"}, {"type", "NOTIFICATION_TYPE_SYSTEM"}, {"isRead", true}}})},
      {"details", {{"a", {{"notificationId", "a"}, {"content", "the whole text"}, {"isRead", false}}}}},
      {"pageLimit", 2}};
  auto first = list.answer("ListNotifications", {{"page", 1}, {"pageSize", 20}}, options);
  EXPECT_EQ(first["notifications"].size(), 2u);  // the page limit holds
  EXPECT_TRUE(first["hasMore"]);
  EXPECT_EQ(first["totalCount"], 3);
  // Size falls back to 20 and is cut to the limit of 2, so page 2 starts at index 2, which is "c".
  EXPECT_EQ(list.answer("ListNotifications", {{"page", 2}}, {})["notifications"][0]["notificationId"], "c");
  EXPECT_EQ(list.answer("ListNotifications", {{"typeFilter", "NOTIFICATION_TYPE_REVIEW"}}, {})["totalCount"], 1);

  // Both ids are named, but "c" was read from the start, so "a" alone is affected and "b" stays
  // unread.
  EXPECT_EQ(list.answer("MarkAsRead", {{"notificationIds", {"a", "c"}}}, {})["affectedCount"], 1);
  EXPECT_EQ(list.unreadCount(), 1);
  const auto unread = list.answer("ListNotifications", {{"unreadOnly", true}}, {});
  ASSERT_EQ(unread["notifications"].size(), 1u);
  EXPECT_EQ(unread["notifications"][0]["notificationId"], "b");
  const auto detail = list.answer("GetNotificationDetail", {{"notificationId", "a"}}, {});
  EXPECT_EQ(detail["notification"]["content"], "the whole text");
  EXPECT_TRUE(detail["notification"]["isRead"]);  // the list's state, not the detail's

  // "b" is the last unread notice, hence one affected and a count of zero.
  EXPECT_EQ(list.answer("MarkAllAsRead", json::object(), {})["affectedCount"], 1);
  EXPECT_EQ(list.unreadCount(), 0);
  EXPECT_EQ(list.answer("DeleteNotifications", {{"notificationIds", {"b"}}}, {})["affectedCount"], 1);
  // The id is looked up in the list first, so a deleted notice has no detail either.
  EXPECT_FALSE(list.answer("GetNotificationDetail", {{"notificationId", "b"}}, {})["found"]);
  EXPECT_EQ(list.answer("ListNotifications", json::object(), {})["totalCount"], 2);
}

// A demo notice dated relative to now reads true on any day ("expires in 3 days" was a week old).
TEST(LiveNotifications, NoticesDatedInMinutesBeforeNowGetThatCreationTime) {
  namespace pbu = google::protobuf::util;
  LiveNotifications list;
  const json options = {{"seed", json::array({{{"notificationId", "a"}, {"createdMinutesAgo", 90}},
                                              {{"notificationId", "b"}, {"createdAt", "2026-01-02T03:04:05Z"}}})},
                        {"details", {{"a", {{"notificationId", "a"}, {"createdMinutesAgo", 90}}}}}};
  const auto page = list.answer("ListNotifications", json::object(), options);
  // Gives the age in whole minutes, cut towards zero, so the seconds that pass between seeding and
  // checking do not turn 90 into 91.
  const auto ageOf = [](const json& notice) {
    google::protobuf::Timestamp at;
    EXPECT_TRUE(pbu::TimeUtil::FromString(notice.value("createdAt", std::string()), &at)) << notice.dump();
    return pbu::TimeUtil::DurationToMinutes(pbu::TimeUtil::GetCurrentTime() - at);
  };
  EXPECT_EQ(ageOf(page["notifications"][0]), 90);
  EXPECT_FALSE(page["notifications"][0].contains("createdMinutesAgo"));
  EXPECT_EQ(page["notifications"][1]["createdAt"], "2026-01-02T03:04:05Z");
  // The details are dated by the same rule as the list, at the moment of seeding.
  EXPECT_EQ(ageOf(list.answer("GetNotificationDetail", {{"notificationId", "a"}}, {})["notification"]), 90);
}

}  // namespace
}  // namespace fake_node_agent
