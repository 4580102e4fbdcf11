/*
 * Implements the file gateway as unary gRPC calls to the knowledge base admin service. Each method
 * fills a request from Qt values, awaits the shared call helper, checks the answer for success and
 * only then converts it to domain types or a plain count. A refused answer therefore leaves as an
 * exception and not as an empty result. List methods hand the server's next page token back to the
 * caller, who passes it in again to continue.
 */
#include "features/knowledge/bases/data/kb_file_grpc_service.h"

#include "core/connection/rpc_method.h"
#include "features/knowledge/bases/data/kb_file_proto_converters.h"

namespace features::knowledge_base {

namespace {

namespace cn = core::connection;
// A macro and not a constant, because adjacent string literals are joined at compile time and each
// method then holds one complete path. It is undefined after the last use so that it does not leak
// into later code.
#define KB_ADMIN "/vantrel.facade.knowledge.KnowledgeBaseAdminService/"

// The method constant ties the path to its request and response types, so passing another method's
// request to it does not compile.
constexpr cn::UnaryMethod<kbpb::ListKnowledgeBaseFilesRequest, kbpb::ListKnowledgeBaseFilesResponse> kListFiles{
    KB_ADMIN "ListKnowledgeBaseFiles"};
constexpr cn::UnaryMethod<kbpb::ListKBFileRecordsRequest, kbpb::ListKBFileRecordsResponse> kListRecords{
    KB_ADMIN "ListKBFileRecords"};
constexpr cn::UnaryMethod<kbpb::ListFileChunksRequest, kbpb::ListFileChunksResponse> kListChunks{
    KB_ADMIN "ListFileChunks"};
constexpr cn::UnaryMethod<kbpb::GetFileProcessingDetailRequest, kbpb::GetFileProcessingDetailResponse> kDetail{
    KB_ADMIN "GetFileProcessingDetail"};
constexpr cn::UnaryMethod<kbpb::DeleteKnowledgeBaseFilesRequest, kbpb::DeleteKnowledgeBaseFilesResponse> kDeleteFiles{
    KB_ADMIN "DeleteKnowledgeBaseFiles"};
constexpr cn::UnaryMethod<kbpb::DeleteKBFileRecordsRequest, kbpb::DeleteKBFileRecordsResponse> kDeleteRecords{
    KB_ADMIN "DeleteKBFileRecords"};
constexpr cn::UnaryMethod<kbpb::SubmitKGQualityFeedbackRequest, kbpb::SubmitKGQualityFeedbackResponse> kFeedback{
    KB_ADMIN "SubmitKGQualityFeedback"};

#undef KB_ADMIN

}  // namespace

KBFileGrpcService::KBFileGrpcService(core::connection::NodeAgentConnector& connector)
    : KnowledgeGrpcServiceBase(QStringLiteral("KBFileGrpcService"), connector) {}

// The function-local static makes the first call create the wrapper, and C++ guarantees that this
// happens once even with several threads. The object is on the heap and is not deleted, so calls
// made late in shutdown do not meet a destroyed service.
KBFileGrpcService& KBFileGrpcService::instance() {
  static auto* service = new KBFileGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The parameters are taken by value because a coroutine keeps its own copies in its frame; a
// reference to a caller's temporary could dangle after the first suspension.
QCoro::Task<FileListResult> KBFileGrpcService::listKnowledgeBaseFiles(QString knowledgeBaseId,
                                                                      std::optional<QString> pageToken) {
  kbpb::ListKnowledgeBaseFilesRequest request;
  request.set_knowledge_base_id(knowledgeBaseId.toStdString());
  request.set_page_size(kKnowledgeBaseFilePageSize);
  // The first page is asked for by leaving the token out, not by sending an empty one.
  if (pageToken) request.set_page_token(pageToken->toStdString());
  const auto response = co_await call(kListFiles, std::move(request));
  // This has to come before the response is read: an answer with success set to false would
  // otherwise look like a valid empty page.
  requireSuccess(response);
  FileListResult result;
  result.files.reserve(response.files_size());
  for (const auto& info : response.files()) result.files.append(convertToKBFile(info));
  result.stats = convertFileListStats(response);
  result.nextPageToken = pageTokenOf(response.next_page_token());
  co_return result;
}

// Lists records across knowledge bases, so no knowledge base id is sent. The query is trimmed
// first, so "  report  " is sent as "report". The filter is cast by number, so the client enum and
// the wire enum have to change together.
QCoro::Task<FileListResult> KBFileGrpcService::listKBFileRecords(int pageSize, std::optional<QString> pageToken,
                                                                 QString query, KBFileReferenceFilter referenceFilter) {
  kbpb::ListKBFileRecordsRequest request;
  request.set_page_size(pageSize);
  request.set_query(query.trimmed().toStdString());
  // The client's filters list the wire values in order; "all" is the unspecified value.
  request.set_reference_filter(static_cast<kbpb::FileReferenceFilter>(static_cast<int>(referenceFilter)));
  if (pageToken) request.set_page_token(pageToken->toStdString());
  const auto response = co_await call(kListRecords, std::move(request));
  requireSuccess(response);
  FileListResult result;
  result.files.reserve(response.files_size());
  for (const auto& info : response.files()) result.files.append(convertToKBFile(info));
  // Only the total is filled in here; the other statistics keep their default values.
  result.stats.totalCount = response.total_count();
  result.nextPageToken = pageTokenOf(response.next_page_token());
  co_return result;
}

// The page size comes from the caller, unlike listKnowledgeBaseFiles, which uses a fixed one.
QCoro::Task<ChunkListResult> KBFileGrpcService::listFileChunks(QString knowledgeBaseId, QString fileRecordId,
                                                               int pageSize, std::optional<QString> pageToken) {
  kbpb::ListFileChunksRequest request;
  request.set_knowledge_base_id(knowledgeBaseId.toStdString());
  request.set_file_record_id(fileRecordId.toStdString());
  request.set_page_size(pageSize);
  if (pageToken) request.set_page_token(pageToken->toStdString());
  const auto response = co_await call(kListChunks, std::move(request));
  requireSuccess(response);
  co_return convertChunkList(response);
}

// There are two kinds of "nothing": a refused call throws, while a successful answer without a
// file gives nullopt.
QCoro::Task<std::optional<FileProcessingDetailResult>> KBFileGrpcService::getFileProcessingDetail(
    QString fileRecordId, QString knowledgeBaseId) {
  kbpb::GetFileProcessingDetailRequest request;
  request.set_knowledge_base_id(knowledgeBaseId.toStdString());
  request.set_file_record_id(fileRecordId.toStdString());
  const auto response = co_await call(kDetail, std::move(request));
  requireSuccess(response);
  co_return convertFileProcessingDetail(response);
}

// The result is the count reported by the server and may be lower than the number of ids passed
// in: asking for two files can return 1.
QCoro::Task<int> KBFileGrpcService::deleteKnowledgeBaseFiles(QList<QString> fileRecordIds, QString knowledgeBaseId) {
  kbpb::DeleteKnowledgeBaseFilesRequest request;
  request.set_knowledge_base_id(knowledgeBaseId.toStdString());
  for (const auto& id : fileRecordIds) request.add_file_record_ids(id.toStdString());
  const auto response = co_await call(kDeleteFiles, std::move(request));
  requireSuccess(response);
  co_return response.deleted_count();
}

// The records are named by their ids alone, with no knowledge base to limit the removal to.
QCoro::Task<int> KBFileGrpcService::deleteKBFileRecords(QList<QString> fileRecordIds) {
  kbpb::DeleteKBFileRecordsRequest request;
  for (const auto& id : fileRecordIds) request.add_file_record_ids(id.toStdString());
  const auto response = co_await call(kDeleteRecords, std::move(request));
  requireSuccess(response);
  co_return response.deleted_count();
}

// Any kind other than entity is sent as a relation, so a third kind would need a branch of its
// own. The score is passed on unchanged, negative values included. There is no result to return,
// so an exception is the only sign of failure.
QCoro::Task<void> KBFileGrpcService::submitKGQualityFeedback(KGQualityFeedbackTargetKind kind, QString targetId,
                                                             double score, QString reason) {
  kbpb::SubmitKGQualityFeedbackRequest request;
  request.set_target_kind(kind == KGQualityFeedbackTargetKind::entity ? kbpb::KG_QUALITY_FEEDBACK_TARGET_KIND_ENTITY
                                                                      : kbpb::KG_QUALITY_FEEDBACK_TARGET_KIND_RELATION);
  request.set_target_id(targetId.toStdString());
  request.set_score(score);
  request.set_reason(reason.toStdString());
  const auto response = co_await call(kFeedback, std::move(request));
  requireSuccess(response);
}

// The aliasing constructor of shared_ptr is given an empty owner and a bare address, so copies
// share no reference count and no deleter runs when the last one goes.
std::shared_ptr<KBFileGateway> makeGrpcKBFileGateway() {
  // The process-wide wrapper is never destroyed: the pointer does not own it.
  return std::shared_ptr<KBFileGateway>(std::shared_ptr<void>(), &KBFileGrpcService::instance());
}

}  // namespace features::knowledge_base
