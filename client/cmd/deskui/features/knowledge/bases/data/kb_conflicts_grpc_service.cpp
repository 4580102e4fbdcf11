/*
 * Reads analysis-result conflicts page by page over gRPC and sends back a decision on one
 * candidate. Each listed response goes through the success check, and its summaries are converted
 * from protobuf strings and seconds into Qt types and appended to one result. A decision travels
 * the other way, from the domain action and candidate to a request whose reply is only checked.
 * The gateway factory hands out the shared instance, which uses the process-wide connector.
 */
#include "features/knowledge/bases/data/kb_conflicts_grpc_service.h"

#include "core/connection/rpc_method.h"
#include "core/paging/pager.h"
#include "features/knowledge/bases/data/kb_wire.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/knowledge/kb_admin.pb.h"

namespace features::knowledge_base {

namespace {

namespace cn = core::connection;
namespace kbpb = vantrel::facade::knowledge;
using protocol::common::fromStd;

constexpr cn::UnaryMethod<kbpb::ListAnalysisResultConflictsRequest, kbpb::ListAnalysisResultConflictsResponse> kList{
    "/vantrel.facade.knowledge.KnowledgeBaseAdminService/ListAnalysisResultConflicts"};
constexpr cn::UnaryMethod<kbpb::UpdateAnalysisResultConflictCandidateRequest,
                          kbpb::UpdateAnalysisResultConflictCandidateResponse>
    kUpdate{"/vantrel.facade.knowledge.KnowledgeBaseAdminService/UpdateAnalysisResultConflictCandidate"};

}  // namespace

QDateTime dateTimeFromUnixSeconds(qint64 seconds) {
  // The sign is tested before scaling to milliseconds: 5 gives 5000 ms after the epoch, while -5
  // and 0 both give 0.
  return QDateTime::fromMSecsSinceEpoch(seconds > 0 ? seconds * 1000 : 0).toLocalTime();
}

AnalysisResultConflictSummary convertToAnalysisResultConflictSummary(const kbpb::AnalysisResultConflictSummary& s) {
  AnalysisResultConflictSummary out;
  out.resultKey = fromStd(s.result_key());
  out.contentHash = fromStd(s.content_hash());
  out.schemaVersion = fromStd(s.schema_version());
  out.distinctShaCount = s.distinct_sha_count();
  out.lastSeenAt = dateTimeFromUnixSeconds(s.last_seen_at());
  // The fields are filled by position, and most are strings, so two swapped entries would still
  // compile.
  for (const auto& c : s.candidates()) {
    out.candidates.append(AnalysisResultConflictCandidate{
        fromStd(c.result_sha()), fromStd(c.source_channel()), fromStd(c.producer_node_id()),
        fromStd(c.producer_peer_id()), fromStd(c.engine()), fromStd(c.provider()), fromStd(c.model_id()),
        fromStd(c.model_name()), c.confidence(), fromStd(c.status()), fromStd(c.reason())});
  }
  return out;
}

KBConflictGrpcService::KBConflictGrpcService(core::connection::NodeAgentConnector& connector)
    : KnowledgeGrpcServiceBase(QStringLiteral("KnowledgeBaseGrpcService"), connector) {}

KBConflictGrpcService& KBConflictGrpcService::instance() {
  static auto* service = new KBConflictGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<AnalysisResultConflictPage> KBConflictGrpcService::listAnalysisResultConflicts(QString knowledgeBaseId) {
  AnalysisResultConflictPage page;
  bool first = true;
  // The lambdas borrow knowledgeBaseId, page and first by reference. All three live in this
  // coroutine's frame, which lasts until the awaited walk is over.
  co_await core::paging::walkPages(
      QStringLiteral("listAnalysisResultConflicts"),
      [this, &knowledgeBaseId](QString token) {
        kbpb::ListAnalysisResultConflictsRequest request;
        // With an empty id the field is never set, so the request names no knowledge base.
        if (!knowledgeBaseId.isEmpty()) request.set_knowledge_base_id(knowledgeBaseId.toStdString());
        request.set_page_size(kConflictPageSize);
        request.set_page_token(token.toStdString());
        return call(kList, std::move(request));
      },
      [this](const kbpb::ListAnalysisResultConflictsResponse& response) {
        requireSuccess(response);
        return QString::fromStdString(response.next_page_token());
      },
      [&page, &first](const kbpb::ListAnalysisResultConflictsResponse& response) {
        // Only the first response sets the total. With 7 on page one and no count on page two, a
        // later assignment would put 0 over the 7.
        if (std::exchange(first, false)) page.totalCount = response.total_count();
        for (const auto& s : response.conflicts()) page.conflicts.append(convertToAnalysisResultConflictSummary(s));
      });
  co_return page;
}

QCoro::Task<void> KBConflictGrpcService::updateAnalysisResultConflictCandidate(
    AnalysisResultConflictCandidateAction action, AnalysisResultConflictCandidate candidate, QString resultKey,
    QString userFeedback) {
  kbpb::UpdateAnalysisResultConflictCandidateRequest request;
  request.set_result_key(resultKey.toStdString());
  // The digest alone may match several candidates, so channel, node and peer go along to single
  // one out.
  request.set_result_sha(candidate.resultSha.toStdString());
  request.set_source_channel(candidate.sourceChannel.toStdString());
  request.set_producer_node_id(candidate.producerNodeId.toStdString());
  request.set_producer_peer_id(candidate.producerPeerId.toStdString());
  // accept, reject, keepConflict are the wire values 1, 2, 3: the unspecified value is never sent.
  request.set_action(static_cast<kbpb::AnalysisResultConflictCandidateAction>(static_cast<int>(action) + 1));
  request.set_user_feedback(userFeedback.toStdString());
  const auto response = co_await call(kUpdate, std::move(request));
  requireSuccess(response);
}

// An empty owner with a non-null pointer: get() works, but use_count() is 0 and a weak_ptr made
// from it counts as expired.
std::shared_ptr<AnalysisResultConflictGateway> makeGrpcAnalysisResultConflictGateway() {
  // The process-wide wrapper is never destroyed: the pointer does not own it.
  return std::shared_ptr<AnalysisResultConflictGateway>(std::shared_ptr<void>(), &KBConflictGrpcService::instance());
}

}  // namespace features::knowledge_base
