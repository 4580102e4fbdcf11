#pragma once

// The notification centre's node agent side for the demo: one list of notices that remembers what
// was read and deleted, so that marking read shows on screen and in the unread count.
//
// Scenario rules name it per method of NotificationService: {"live": "notifications", "options": {...}}.
// Options (the first rule that carries a seed fills the list and sets its paging; every rule of the
// process shares them, so each rule carries the same seed):
//   "seed"       the notices, newest first, in their JSON form; "createdMinutesAgo" in place of
//                "createdAt" dates one relative to the moment the list is first read
//   "details"    by notice id, the fuller form GetNotificationDetail answers (its read state from the list)
//   "pageLimit"  at most this many notices per page, whatever size the client asks for
// ListNotifications filters by unreadOnly and typeFilter and pages; GetNotificationDetail finds a
// notice by id; MarkAsRead, MarkAllAsRead and DeleteNotifications change the list; WatchUnreadCount
// sends the count at once and again after every change, until the client cancels.

#include "generic_service.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fake_node_agent {

class LiveNotifications final : public LiveMethods {
 public:
  static constexpr const char* kName = "notifications";

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

  // One request as JSON: the answer, or null for a method it does not serve.
  [[nodiscard]] nlohmann::json answer(const std::string& method, const nlohmann::json& request,
                                      const nlohmann::json& options);
  [[nodiscard]] int unreadCount();

 private:
  void seedOnce(const nlohmann::json& options);
  [[nodiscard]] int unreadLocked() const;
  void publishCount();

  std::mutex mutex_;
  bool seeded_ = false;
  std::vector<nlohmann::json> notices_;
  nlohmann::json details_ = nlohmann::json::object();
  int pageLimit_ = 0;
  std::vector<std::shared_ptr<LiveStreamSink>> watchers_;
};

}  // namespace fake_node_agent
