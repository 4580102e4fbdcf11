/*
 * Lists, stores, deletes and reconciles directory watches over gRPC and asks for a storage
 * detection of a path. Each operation builds a request, awaits the reply and runs the success
 * check before it uses the content. Listing walks all pages, while the others make one call each.
 * Put, remove and reconcile carry a new request id; remove and reconcile also pass on an expected
 * version, so the caller needs the watchId and version of a watch it got earlier.
 */
#include "features/knowledge/bases/data/kb_directory_watch_grpc_service.h"

#include "core/connection/rpc_method.h"
#include "core/paging/pager.h"
#include "features/knowledge/bases/data/kb_wire.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/knowledge/kb_watch.pb.h"

#include <QUuid>

#include <algorithm>
#include <climits>

namespace features::knowledge_base {

using protocol::common::fromStd;

namespace {

namespace cn = core::connection;
namespace kbpb = vantrel::facade::knowledge;
using wire::inOrder;
using wire::optionalLocalTime;
// Adjacent string literals join at compile time, so every full method path is still one literal in
// a constexpr object. The macro is undefined after the last of them.
#define KB_WATCH "/vantrel.facade.knowledge.KnowledgeDirectoryWatchService/"

constexpr cn::UnaryMethod<kbpb::ListDirectoryWatchesRequest, kbpb::ListDirectoryWatchesResponse> kListWatches{
    KB_WATCH "ListDirectoryWatches"};
constexpr cn::UnaryMethod<kbpb::PutDirectoryWatchRequest, kbpb::DirectoryWatchResponse> kPut{KB_WATCH "PutDirectoryWatch"};
constexpr cn::UnaryMethod<kbpb::DetectDirectoryStorageRequest, kbpb::DetectDirectoryStorageResponse> kDetect{
    KB_WATCH "DetectDirectoryStorage"};
constexpr cn::UnaryMethod<kbpb::DeleteDirectoryWatchRequest, kbpb::DeleteDirectoryWatchResponse> kDelete{
    KB_WATCH "DeleteDirectoryWatch"};
constexpr cn::UnaryMethod<kbpb::TriggerDirectoryReconciliationRequest, kbpb::DirectoryWatchResponse> kReconcile{
    KB_WATCH "TriggerDirectoryReconciliation"};

#undef KB_WATCH

// A random UUID of 36 characters, new on every call. Repeating put, remove or reconcile therefore
// sends a different id each time.
std::string freshRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

}  // namespace

DirectoryStorageDetection convertStorageDetection(const kbpb::DirectoryStorageDetection& d) {
  DirectoryStorageDetection out;
  out.locationKind = inOrder<StorageLocationKind>(d.location_kind(), 6);
  out.confidence = inOrder<DetectionConfidence>(d.confidence(), 3);
  for (const int capability : d.capabilities()) out.capabilities.append(inOrder<WatchCapability>(capability, 3));
  out.nativeEventReliability = inOrder<WatchReliability>(d.native_event_reliability(), 4);
  // convertDirectoryWatch reads the same enum with the same 6, so the two calls have to change
  // together.
  out.recommendedMode = inOrder<DirectorySyncMode>(d.recommended_mode(), 6);
  return out;
}

KnowledgeDirectoryWatch convertDirectoryWatch(const kbpb::KnowledgeDirectoryWatch& w) {
  KnowledgeDirectoryWatch out;
  out.watchId = QString::fromStdString(w.watch_id());
  out.knowledgeBaseId = QString::fromStdString(w.knowledge_base_id());
  out.directoryPath = QString::fromStdString(w.directory_path());
  // Without a detection in the message the field stays as constructed, instead of being filled
  // from an empty one.
  if (w.has_detection()) out.detection = convertStorageDetection(w.detection());
  out.syncMode = inOrder<DirectorySyncMode>(w.sync_mode(), 6);
  out.health = inOrder<DirectorySyncHealth>(w.health(), 6);
  out.failureReason = inOrder<DirectorySyncFailureReason>(w.failure_reason(), 9);
  // policy() on a message without one yields protobuf's default instance, so the flag then reads
  // false.
  out.deleteMissingFiles = w.policy().delete_missing_files();
  out.version = w.version();
  // The wire count is unsigned 32-bit: 3000000000 is capped to 2147483647 here, where a plain cast
  // to int would come out negative.
  out.pendingEventCount = static_cast<int>(std::min<std::uint32_t>(w.pending_event_count(), INT_MAX));
  // The presence flag goes along with the value, since an unset time also reads as 0.
  out.lastEventAt = optionalLocalTime(w.has_last_event_at(), w.last_event_at());
  out.lastSuccessfulSyncAt = optionalLocalTime(w.has_last_successful_sync_at(), w.last_successful_sync_at());
  return out;
}

KBDirectoryWatchGrpcService::KBDirectoryWatchGrpcService(core::connection::NodeAgentConnector& connector)
    : KnowledgeGrpcServiceBase(QStringLiteral("KBDirectoryWatchGrpcService"), connector) {}

KBDirectoryWatchGrpcService& KBDirectoryWatchGrpcService::instance() {
  static auto* service = new KBDirectoryWatchGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<QList<KnowledgeDirectoryWatch>> KBDirectoryWatchGrpcService::list(QString knowledgeBaseId) {
  QList<KnowledgeDirectoryWatch> all;
  co_await core::paging::walkPages(
      QStringLiteral("listDirectoryWatches"),
      [this, &knowledgeBaseId](QString token) {
        kbpb::ListDirectoryWatchesRequest request;
        request.set_knowledge_base_id(knowledgeBaseId.toStdString());
        request.set_page_size(kDirectoryWatchPageSize);
        request.set_page_token(token.toStdString());
        return call(kListWatches, std::move(request));
      },
      [this](const kbpb::ListDirectoryWatchesResponse& response) {
        requireSuccess(response);
        return QString::fromStdString(response.next_page_token());
      },
      [&all](const kbpb::ListDirectoryWatchesResponse& response) {
        for (const auto& w : response.watches()) all.append(convertDirectoryWatch(w));
      });
  co_return all;
}

QCoro::Task<KnowledgeDirectoryWatch> KBDirectoryWatchGrpcService::put(bool deleteMissingFiles, QString knowledgeBaseId,
                                                                      DirectorySyncMode mode, QString directoryPath) {
  kbpb::PutDirectoryWatchRequest request;
  request.set_request_id(freshRequestId());
  request.set_knowledge_base_id(knowledgeBaseId.toStdString());
  request.set_directory_path(directoryPath.toStdString());
  // The enum's number is sent unchanged, so DirectorySyncMode must keep the same numbering as the
  // protobuf enum.
  request.set_sync_mode(static_cast<kbpb::DirectorySyncMode>(static_cast<int>(mode)));
  // The request owns this submessage, so the pointer is to be used only until the request is moved
  // into the call. The caller decides deleteMissingFiles; the other policy values are fixed.
  auto* policy = request.mutable_policy();
  policy->set_delete_missing_files(deleteMissingFiles);
  policy->set_maximum_file_bytes(kWatchMaximumFileBytes);
  policy->set_maximum_directory_depth(kWatchMaximumDirectoryDepth);
  policy->set_maximum_pending_events(kWatchMaximumPendingEvents);
  policy->set_write_stability_milliseconds(kWatchWriteStabilityMilliseconds);
  policy->set_follow_symbolic_links(false);
  request.set_expected_version(0);
  request.set_user_overrode_detection(true);
  const auto response = co_await call(kPut, std::move(request));
  requireSuccess(response);
  // A reply can pass the success check and still lack a watch. That becomes an exception, built
  // from the reply's error if it has one, rather than a default watch.
  if (!response.has_watch()) throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  co_return convertDirectoryWatch(response.watch());
}

QCoro::Task<DirectoryStorageDetection> KBDirectoryWatchGrpcService::detect(QString directoryPath) {
  kbpb::DetectDirectoryStorageRequest request;
  request.set_directory_path(directoryPath.toStdString());
  const auto response = co_await call(kDetect, std::move(request));
  requireSuccess(response);
  // The same rule as in put: a missing detection is raised as a failure and not returned as
  // default values.
  if (!response.has_detection()) throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  co_return convertStorageDetection(response.detection());
}

QCoro::Task<void> KBDirectoryWatchGrpcService::remove(QString watchId, quint64 expectedVersion) {
  kbpb::DeleteDirectoryWatchRequest request;
  request.set_request_id(freshRequestId());
  request.set_watch_id(watchId.toStdString());
  request.set_expected_version(expectedVersion);
  // Sent as true on every call, so any question to the user has to come before remove is called.
  request.set_confirmed(true);
  const auto response = co_await call(kDelete, std::move(request));
  requireSuccess(response);
}

QCoro::Task<KnowledgeDirectoryWatch> KBDirectoryWatchGrpcService::reconcile(QString watchId, quint64 expectedVersion) {
  kbpb::TriggerDirectoryReconciliationRequest request;
  request.set_request_id(freshRequestId());
  request.set_watch_id(watchId.toStdString());
  request.set_expected_version(expectedVersion);
  // Reconciliation passes its own deadline to the call; the cast to whole milliseconds drops any
  // finer part.
  const auto response = co_await call(kReconcile, std::move(request),
                                      std::chrono::duration_cast<std::chrono::milliseconds>(kReconcileDeadline));
  requireSuccess(response);
  co_return convertDirectoryWatch(response.watch());
}

std::shared_ptr<KBDirectoryWatchGateway> makeGrpcKBDirectoryWatchGateway() {
  // The process-wide wrapper is never destroyed: the pointer does not own it.
  return std::shared_ptr<KBDirectoryWatchGateway>(std::shared_ptr<void>(), &KBDirectoryWatchGrpcService::instance());
}

}  // namespace features::knowledge_base
