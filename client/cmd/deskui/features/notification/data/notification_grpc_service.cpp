/*
 * Turns the gateway's calls into gRPC requests and the answers back into domain values, with the
 * conversions left to the wire functions. Unary methods build a request, hand it to call(), which
 * awaits the answer and turns a bad status into a thrown failure, and then map the response. The
 * two watches go through openWatch() instead, inside a SharedWatch that is built on first use and
 * kept in the service for later listeners. Approvals tie both paths together: the watch stamps
 * each event with the node agent it came from, and respondToApproval() compares that stamp before
 * it sends.
 */
#include "features/notification/data/notification_grpc_service.h"
#include "core/connection/node_agent_gone.h"

#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "features/notification/data/notification_wire.h"

#include <chrono>
#include <type_traits>
#include <typeinfo>

namespace features::notification {

namespace {

namespace pb = wire::pb;
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

// Joins two adjacent string literals at compile time, so name has to be a literal: "MarkAsRead"
// gives the service prefix followed by MarkAsRead. The macro is undefined again once the table
// ends.
#define NOTIFICATION_METHOD(name) "/vantrel.facade.notification.NotificationService/" name
// Each constant binds a path to its request and response types. call() deduces both from it, so a
// request of the wrong type does not compile.
constexpr UnaryMethod<pb::ListNotificationsRequest, pb::ListNotificationsResponse> kListNotifications{
    NOTIFICATION_METHOD("ListNotifications")};
constexpr UnaryMethod<pb::GetNotificationDetailRequest, pb::GetNotificationDetailResponse> kGetNotificationDetail{
    NOTIFICATION_METHOD("GetNotificationDetail")};
constexpr UnaryMethod<pb::MarkAsReadRequest, pb::MarkAsReadResponse> kMarkAsRead{NOTIFICATION_METHOD("MarkAsRead")};
constexpr UnaryMethod<pb::DeleteNotificationsRequest, pb::DeleteNotificationsResponse> kDeleteNotifications{
    NOTIFICATION_METHOD("DeleteNotifications")};
constexpr UnaryMethod<pb::RespondToApprovalRequest, pb::RespondToApprovalResponse> kRespondToApproval{
    NOTIFICATION_METHOD("RespondToApproval")};
// The streaming methods have a type of their own: they fit openWatch() and cannot be passed to
// call().
constexpr ServerStreamMethod<pb::WatchUnreadCountRequest, pb::UnreadCountEvent> kWatchUnreadCount{
    NOTIFICATION_METHOD("WatchUnreadCount")};
constexpr ServerStreamMethod<pb::WatchApprovalsRequest, pb::ApprovalEvent> kWatchApprovals{
    NOTIFICATION_METHOD("WatchApprovals")};
#undef NOTIFICATION_METHOD

// Each message reaches the listeners as `map` reads it.
template <class Req, class Resp, class Map>
core::async::Subscription openWatch(const core::connection::StreamKey& key, const core::connection::RpcStub& stub,
                                    ServerStreamMethod<Req, Resp> rpc, Req request, Map map,
                                    WatchCallbacks<std::invoke_result_t<Map, const Resp&>> callbacks) {
  // The listener's value type follows from what map returns: int for the unread count,
  // ApprovalEvent for approvals. The callbacks are taken apart here so that each handler below
  // copies just the ones it uses.
  auto onEvent = std::move(callbacks.onEvent);
  auto onError = std::move(callbacks.onError);
  auto onDone = std::move(callbacks.onDone);
  auto stream = stub.serverStream(
      key, rpc, std::move(request),
      core::connection::StreamHandlers<Resp>{[onEvent, map](Resp event) { onEvent(map(event)); },
                                             [onError, onDone](const core::connection::RpcStatus& status) {
                                               // The end of a stream reports one of two things: an
                                               // OK status is a normal end and calls onDone, any
                                               // other status reaches onError as a GrpcStatusError.
                                               // The two are not both called.
                                               if (status.ok()) {
                                                 onDone();
                                               } else {
                                                 onError(std::make_exception_ptr(
                                                     core::services::GrpcStatusError(status.status)));
                                               }
                                             }},
      // Watches run until the node agent ends them or the client cancels: no deadline.
      core::connection::CallOptions{});
  // Shared ownership lets the cancel function be copied, and the captured pointer keeps the stream
  // object alive for as long as the subscription holds that function.
  auto held = std::shared_ptr<core::connection::ServerStream>(std::move(stream));
  return core::async::Subscription([held] { held->cancel(); });
}

}  // namespace

// Gives a short text for a failed watch, such as "code=UNAVAILABLE" for a gRPC status. error must
// hold an exception, since rethrowing a null exception_ptr is undefined.
QString describeWatchFailure(const std::exception_ptr& error) {
  try {
    // The type inside an exception_ptr can be told apart by throwing it again. The catch clauses
    // are tried from top to bottom, so the specific types have to stand before std::exception.
    std::rethrow_exception(error);
  } catch (const core::services::GrpcStatusError& e) {
    return QStringLiteral("code=") + QString::fromLatin1(core::connection::statusCodeName(e.code()));
  } catch (const core::services::StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    // Names the dynamic type instead of quoting what(). The spelling of that name depends on the
    // compiler, so it suits a log and not a comparison.
    return QString::fromLatin1(typeid(e).name());
  } catch (...) {
    return QStringLiteral("unknown");
  }
}

NotificationGrpcService::NotificationGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("NotificationGrpcService"), connector),
      logger_(QStringLiteral("NotificationGrpc")) {}

NotificationGrpcService& NotificationGrpcService::instance() {
  // Made once, on the first call, and not deleted, so no destructor runs at process exit while
  // other code might still use the service.
  static auto* service = new NotificationGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The shared path of the unary calls. The request is taken by value because the coroutine may
// outlive the caller's arguments. operation is kept as a bare pointer and read after the await, so
// it has to stay valid until then, as the string literals passed here do.
template <class Req, class Resp>
QCoro::Task<Resp> NotificationGrpcService::call(UnaryMethod<Req, Resp> rpc, const char* operation,
                                                Req request) const {
  // Taken before the call: a missing channel throws the state error here.
  const auto stub = client();
  auto result = co_await stub.unary(rpc, std::move(request), createCallOptions());
  if (!result.ok()) {
    // The log line holds the operation and the code name, not the status message.
    logger_.e(QString::fromLatin1(operation) + QStringLiteral(" 失败: code=") +
                  QString::fromLatin1(core::connection::statusCodeName(result.status.error_code())),
              core::log::LogError{QStringLiteral("GrpcError")});
    throw handleGrpcError(result.status);
  }
  co_return std::move(result.response);
}

QCoro::Task<NotificationPage> NotificationGrpcService::listNotifications(int page, int pageSize,
                                                                        NotificationType typeFilter,
                                                                        bool unreadOnly) {
  // Only the request is built before the await; a failed status leaves as an exception from
  // call(), so the mapping below sees a response that arrived with an OK status.
  const auto response = co_await call(kListNotifications, "listNotifications",
                                      wire::listRequest(page, pageSize, typeFilter, unreadOnly));
  co_return wire::pageOf(response);
}

QCoro::Task<std::optional<Notification>> NotificationGrpcService::getNotificationDetail(QString notificationId) {
  const auto response =
      co_await call(kGetNotificationDetail, "getNotificationDetail", wire::detailRequest(notificationId));
  // An error, or a notice found without its content, is no answer: shown as "not found" the
  // dialog would pass off the listed text as the detail.
  if (core::services::hasFailure(response)) throw handleCommonError(&response.error());
  // There is no error message to pass on in this case, hence the null. It still ends as a thrown
  // failure. With found false this check is skipped and detailOf() returns an empty optional.
  if (response.found() && !response.has_notification()) throw handleCommonError(nullptr);
  co_return wire::detailOf(response);
}

QCoro::Task<NotificationChangeAnswer> NotificationGrpcService::markAsRead(QStringList notificationIds) {
  const auto response = co_await call(kMarkAsRead, "markAsRead", wire::markAsReadRequest(notificationIds));
  // success false is handed back as an answer, not thrown. An answer without a count gives {false,
  // 0}.
  co_return NotificationChangeAnswer{response.success(), response.affected_count()};
}

QCoro::Task<NotificationChangeAnswer> NotificationGrpcService::deleteNotifications(QStringList notificationIds) {
  const auto response =
      co_await call(kDeleteNotifications, "deleteNotifications", wire::deleteRequest(notificationIds));
  // Same rule as markAsRead(): the caller has to look at success, since an exception stands for a
  // failed call and not for a refused change.
  co_return NotificationChangeAnswer{response.success(), response.affected_count()};
}

QCoro::Task<bool> NotificationGrpcService::respondToApproval(QString approvalId, bool approved, bool remember,
                                                             QString spaceId, std::optional<std::uint64_t> nodeAgent) {
  // Checked as the call goes out: a node agent that never asked gets no answer.
  if (!core::connection::stillAnswerable(nodeAgent, connector().nodeAgentInstance())) {
    logger_.w(QStringLiteral("respondToApproval: 提出请求的本地服务已不在，未发送"));
    throw core::connection::NodeAgentGone();
  }
  const auto response = co_await call(kRespondToApproval, "respondToApproval",
                                      wire::respondRequest(approvalId, approved, remember, spaceId));
  // False means that the node agent received the answer and did not accept it; a failed call
  // throws.
  co_return response.success();
}

// Each shared watch is made by its first listener, so that what opens it is who listens.
core::async::Stream<int> NotificationGrpcService::watchUnreadCount() {
  // The watch is built once and no method here resets it, so later callers share it.
  if (!unread_) {
    unread_ = std::make_unique<SharedWatch<int>>(
        QStringLiteral("WatchUnreadCount"), QStringLiteral("NotificationGrpc"),
        [this](const core::connection::StreamKey& key, const QString&, WatchCallbacks<int> callbacks) {
          // client() is asked each time the watch opens a stream, so a reopened stream uses the
          // channel of that moment. The unread count has no key, which is why the key argument is
          // ignored and an empty one is passed below.
          return openWatch(key, client(), kWatchUnreadCount, pb::WatchUnreadCountRequest(), wire::unreadCountOf,
                           std::move(callbacks));
        },
        QString(), connector().returnStream(), [this] { return connector().returnHeld(); });
  }
  return unread_->stream();
}

void NotificationGrpcService::refreshUnreadCountWatch() {
  // Before the first watch there is nothing to restart, and a refresh does not create one.
  if (unread_) unread_->restart();
}

// Trims the space and falls back to the public one when nothing is left: " space-b " becomes
// "space-b", while a text of blanks and tabs becomes "public". Doing this before setKey() makes
// different spellings of one space the same key.
QString NotificationGrpcService::approvalSpaceFor(const QString& spaceId) {
  const QString trimmed = spaceId.trimmed();
  return trimmed.isEmpty() ? QString::fromLatin1(kPublicSpaceId) : trimmed;
}

core::async::Stream<ApprovalEvent> NotificationGrpcService::watchApprovals(QString spaceId) {
  if (!approvals_) {
    approvals_ = std::make_unique<SharedWatch<ApprovalEvent>>(
        QStringLiteral("WatchApprovals"), QStringLiteral("NotificationGrpc"),
        [this](const core::connection::StreamKey& key, const QString& space, WatchCallbacks<ApprovalEvent> callbacks) {
          // Each approval carries the node agent that raised it: the one that answers now.
          return openWatch(
              key, client(), kWatchApprovals, wire::approvalsRequest(space),
              [this](const pb::ApprovalEvent& event) {
                // The wire message does not fill nodeAgent, so it is set here, as the event
                // arrives. Reading it later, when the user answers, could name a node agent that
                // replaced the asking one, and the check in respondToApproval() would then prove
                // nothing.
                auto approval = wire::approvalEventOf(event);
                approval.nodeAgent = this->connector().nodeAgentInstance();
                return approval;
              },
              std::move(callbacks));
        },
        QString::fromLatin1(kPublicSpaceId), connector().returnStream(), [this] { return connector().returnHeld(); });
  }
  // There is one approvals watch for all listeners, so the last space asked for applies to
  // everyone: after a call for "space-b", a listener that came for "public" receives the events of
  // "space-b". The key is set on the call itself, even when the returned stream is not listened
  // to.
  approvals_->setKey(approvalSpaceFor(spaceId));
  return approvals_->stream();
}

void NotificationGrpcService::refreshApprovalWatch() {
  // Restarts with the key last set; with no watch yet it does nothing.
  if (approvals_) approvals_->restart();
}

// Builds a service of its own for the connector in use, separate from instance(). Watches belong
// to a service object, so listeners of the two do not share a stream. Because the connector is
// watched, a change of it leads to a new service.
const core::state::Provider<std::shared_ptr<NotificationGateway>> notificationGatewayProvider(
    [](core::state::Ref& ref) -> std::shared_ptr<NotificationGateway> {
      return std::make_shared<NotificationGrpcService>(*ref.watch(core::connection::nodeAgentConnectorProvider));
    },
    {.name = "notificationGatewayProvider"});

}  // namespace features::notification
