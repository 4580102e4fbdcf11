/*
 * Answers the notification service from one in-memory list of notices kept as JSON. A unary call
 * is decoded from protobuf to JSON, passed to answer, and the JSON that comes back is encoded as
 * the method's reply type. The first request whose options carry a seed fills the list, the
 * details and the page limit; these and the watching streams share one mutex. When a request
 * changes the list, answer lets go of the lock and publishCount sends the new unread count to the
 * open streams.
 */
#include "live_notifications.h"

#include "scenario.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/time_util.h>

#include <algorithm>

namespace fake_node_agent {
namespace {

namespace pb = google::protobuf;
constexpr const char* kNoticeService = "/vantrel.facade.notification.NotificationService/";

// Cuts the service prefix off a full gRPC path, leaving for example "ListNotifications". A path of
// another service gives an empty string, which matches no method in answer.
std::string noticeMethodName(const std::string& path) {
  const std::string prefix = kNoticeService;
  return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
}

// Goes through the generated message type, so the keys come in protobuf's JSON spelling
// (notificationIds, pageSize). Plain fields at their default value are left out of that JSON,
// which is why answer reads its fields with a fallback.
nlohmann::json decodeNoticeRequest(const pb::Descriptor* type, const std::string& bytes) {
  std::unique_ptr<pb::Message> message(pb::MessageFactory::generated_factory()->GetPrototype(type)->New());
  if (!message->ParseFromString(bytes)) {
    // Bytes that do not parse count as a request with no fields set.
    return nlohmann::json::object();
  }
  std::string json;
  (void)pb::util::MessageToJsonString(*message, &json);
  return nlohmann::json::parse(json, nullptr, false);
}

grpc::Status encodeNoticeReply(const pb::Descriptor* type, const nlohmann::json& value, std::string* bytes) {
  std::unique_ptr<pb::Message> message(pb::MessageFactory::generated_factory()->GetPrototype(type)->New());
  pb::util::JsonParseOptions options;
  // A seeded notice may carry keys the reply type does not have; they are dropped here instead of
  // failing the whole answer.
  options.ignore_unknown_fields = true;
  const auto status = pb::util::JsonStringToMessage(value.dump(), message.get(), options);
  if (!status.ok()) {
    return {grpc::INTERNAL, "fake node agent: a notification answer is not a " + type->full_name() + ": " +
                                std::string(status.message())};
  }
  message->SerializeToString(bytes);
  return grpc::Status::OK;
}

// A notice without "isRead" counts as unread.
bool noticeIsRead(const nlohmann::json& notice) { return notice.value("isRead", false); }

std::vector<std::string> noticeIdsOf(const nlohmann::json& request) {
  std::vector<std::string> ids;
  for (const auto& id : request.value("notificationIds", nlohmann::json::array())) {
    // Entries that are not strings are skipped. With no ids left, MarkAsRead and
    // DeleteNotifications affect nothing.
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  return ids;
}

// "createdMinutesAgo" stands for a creation time that far before now, so that a demo's dates and
// the texts that count from them ("in 3 days") read true on any day.
nlohmann::json datedNow(nlohmann::json notice) {
  // A notice with its own "createdAt" passes through as it is. With 90 minutes at 12:00 UTC, the
  // notice gets a "createdAt" of 10:30 UTC.
  if (notice.is_object() && notice.contains("createdMinutesAgo")) {
    const auto minutes = notice.at("createdMinutesAgo").get<long long>();
    notice.erase("createdMinutesAgo");
    notice["createdAt"] =
        pb::util::TimeUtil::ToString(pb::util::TimeUtil::GetCurrentTime() - pb::util::TimeUtil::MinutesToDuration(minutes));
  }
  return notice;
}

}  // namespace

void LiveNotifications::seedOnce(const nlohmann::json& options) {
  // Needs mutex_ held. Options without a seed leave seeded_ false, so a later request can still
  // fill the list; once filled, further seeds are ignored, or they would bring back deleted and
  // unread notices.
  if (seeded_ || !options.contains("seed")) return;
  seeded_ = true;
  for (const auto& notice : options.at("seed")) notices_.push_back(datedNow(notice));
  details_ = nlohmann::json::object();
  const auto details = options.value("details", nlohmann::json::object());
  for (const auto& [id, notice] : details.items()) details_[id] = datedNow(notice);
  // A given limit is raised to at least 1, because 0 in pageLimit_ means that no limit applies.
  if (options.contains("pageLimit")) pageLimit_ = std::max(1, options.at("pageLimit").get<int>());
}

// Needs mutex_ held, since it walks notices_ without locking. It counts the whole list, whatever
// filter a listing uses.
int LiveNotifications::unreadLocked() const {
  return static_cast<int>(std::count_if(notices_.begin(), notices_.end(), [](const auto& n) { return !noticeIsRead(n); }));
}

int LiveNotifications::unreadCount() {
  std::lock_guard lock(mutex_);
  return unreadLocked();
}

nlohmann::json LiveNotifications::answer(const std::string& method, const nlohmann::json& request,
                                         const nlohmann::json& options) {
  bool changed = false;
  nlohmann::json reply;
  {
    std::lock_guard lock(mutex_);
    seedOnce(options);
    if (method == "ListNotifications") {
      const bool unreadOnly = request.value("unreadOnly", false);
      const std::string type = request.value("typeFilter", std::string());
      std::vector<nlohmann::json> shown;
      for (const auto& notice : notices_) {
        if (unreadOnly && noticeIsRead(notice)) continue;
        if (!type.empty() && type != "NOTIFICATION_TYPE_UNSPECIFIED" && notice.value("type", std::string()) != type) continue;
        shown.push_back(notice);
      }
      // Pages count from 1; a missing, zero or negative page is read as the first.
      const int page = std::max(1, request.value("page", 1));
      int size = request.value("pageSize", 20);
      if (size <= 0) size = 20;
      if (pageLimit_ > 0) size = std::min(size, pageLimit_);
      // Both ends are capped at the number of matches, so a page past the end is empty. With 3
      // matches and size 2, page 2 runs from 2 to 3 and hasMore is false.
      const auto from = std::min(shown.size(), static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(size));
      const auto to = std::min(shown.size(), from + static_cast<std::size_t>(size));
      reply = {{"notifications", nlohmann::json::array()},
               {"totalCount", static_cast<int>(shown.size())},
               {"unreadCount", unreadLocked()},
               {"page", page},
               {"pageSize", size},
               {"hasMore", to < shown.size()}};
      for (auto i = from; i < to; ++i) reply["notifications"].push_back(shown[i]);
    } else if (method == "GetNotificationDetail") {
      const std::string id = request.value("notificationId", std::string());
      const auto found = std::find_if(notices_.begin(), notices_.end(),
                                      [&id](const auto& n) { return n.value("notificationId", std::string()) == id; });
      if (found == notices_.end()) {
        reply = {{"found", false}};
      } else {
        // The fuller text of the detail, with the read state the list holds now.
        auto notice = *found;
        if (details_.contains(id)) {
          notice = details_.at(id);
          notice["isRead"] = noticeIsRead(*found);
          if (found->contains("readAt")) notice["readAt"] = found->at("readAt");
        }
        reply = {{"found", true}, {"notification", notice}};
      }
    } else if (method == "MarkAsRead" || method == "MarkAllAsRead") {
      const auto ids = noticeIdsOf(request);
      const auto now = pb::util::TimeUtil::ToString(pb::util::TimeUtil::GetCurrentTime());
      int affected = 0;
      for (auto& notice : notices_) {
        const bool named = method == "MarkAllAsRead" ||
                           std::find(ids.begin(), ids.end(), notice.value("notificationId", std::string())) != ids.end();
        // Notices already read keep their first "readAt" and are not counted as affected.
        if (named && !noticeIsRead(notice)) {
          notice["isRead"] = true;
          notice["readAt"] = now;
          ++affected;
        }
      }
      changed = affected > 0;
      reply = {{"success", true}, {"affectedCount", affected}};
    } else if (method == "DeleteNotifications") {
      const auto ids = noticeIdsOf(request);
      const auto before = notices_.size();
      notices_.erase(std::remove_if(notices_.begin(), notices_.end(),
                                    [&ids](const auto& n) {
                                      return std::find(ids.begin(), ids.end(), n.value("notificationId", std::string())) !=
                                             ids.end();
                                    }),
                     notices_.end());
      // The count is the drop in size, so unknown or repeated ids add nothing to it.
      const int affected = static_cast<int>(before - notices_.size());
      changed = affected > 0;
      reply = {{"success", true}, {"affectedCount", affected}};
    }
  }
  // Must come after the locked block: publishCount takes mutex_ itself, and a std::mutex cannot be
  // locked twice by one thread. For a method not handled above, reply is still null here.
  if (changed) publishCount();
  return reply;
}

void LiveNotifications::publishCount() {
  std::vector<std::shared_ptr<LiveStreamSink>> watchers;
  int count = 0;
  {
    std::lock_guard lock(mutex_);
    // Streams whose client has left are dropped here, at the next change, rather than when they
    // close.
    watchers_.erase(std::remove_if(watchers_.begin(), watchers_.end(), [](const auto& sink) { return !sink->open(); }),
                    watchers_.end());
    // Copied so that the sends below run without the lock.
    watchers = watchers_;
    count = unreadLocked();
  }
  const auto* method = findMethod(std::string(kNoticeService) + "WatchUnreadCount");
  std::string bytes;
  if (method == nullptr || !encodeNoticeReply(method->output_type(), {{"count", count}}, &bytes).ok()) return;
  for (const auto& sink : watchers) sink->send(bytes);
}

grpc::Status LiveNotifications::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                                      std::string* reply) {
  const auto* method = findMethod(path);
  if (method == nullptr) {
    return {grpc::UNIMPLEMENTED, "fake node agent: unknown method " + path};
  }
  const auto answered = answer(noticeMethodName(path), decodeNoticeRequest(method->input_type(), request), options);
  // Null is how answer reports a method it does not serve.
  if (answered.is_null()) {
    return {grpc::UNIMPLEMENTED, "fake node agent: the notification list does not answer " + path};
  }
  return encodeNoticeReply(method->output_type(), answered, reply);
}

void LiveNotifications::stream(const std::string& path, const std::string&, const nlohmann::json& options,
                               std::shared_ptr<LiveStreamSink> sink) {
  const auto* method = findMethod(path);
  if (method == nullptr || noticeMethodName(path) != "WatchUnreadCount") {
    sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the notification list does not stream " + path));
    return;
  }
  int count = 0;
  {
    // The count is read and the stream registered under one lock, so a change made after this
    // block finds the stream among the watchers.
    std::lock_guard lock(mutex_);
    seedOnce(options);
    count = unreadLocked();
    watchers_.push_back(sink);
  }
  std::string bytes;
  const auto status = encodeNoticeReply(method->output_type(), {{"count", count}}, &bytes);
  if (!status.ok()) {
    sink->finish(status);
    return;
  }
  // Held open: later counts follow every change.
  sink->send(bytes);
}

}  // namespace fake_node_agent
