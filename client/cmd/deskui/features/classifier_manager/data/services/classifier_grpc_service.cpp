/*
 * Turns the classifier's records into protobuf requests and the answers back into records, one
 * coroutine per remote operation. An operation fills its request first, then runs the shared call
 * macro, and then converts the answer or checks its outcome flag. Failures leave a coroutine as
 * exceptions, so a caller meets them when it awaits the task. One process-wide instance is handed
 * out as the gateway.
 */
#include "features/classifier_manager/data/services/classifier_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/services/state_error.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/classifier/classifier.pb.h"

namespace features::classifier_manager {

namespace {

namespace clpb = ::vantrel::facade::classifier;
namespace clcn = ::core::connection;
// Adjacent string literals are joined at compile time, so the first method below gets the path
// /vantrel.facade.classifier.ClassifierService/ListMyCategories. The trailing slash belongs to the
// prefix.
#define CLASSIFIER_SERVICE "/vantrel.facade.classifier.ClassifierService/"
constexpr clcn::UnaryMethod<clpb::ListMyCategoriesRequest, clpb::ListMyCategoriesResponse> kListMyCategories{
    CLASSIFIER_SERVICE "ListMyCategories"};
constexpr clcn::UnaryMethod<clpb::SubmitCategoryRequest, clpb::SubmitCategoryResponse> kSubmitCategory{
    CLASSIFIER_SERVICE "SubmitCategory"};
constexpr clcn::UnaryMethod<clpb::RemoveCategoryRequest, clpb::RemoveCategoryResponse> kRemoveCategory{
    CLASSIFIER_SERVICE "RemoveCategory"};
constexpr clcn::UnaryMethod<clpb::ListReviewItemsRequest, clpb::ListReviewItemsResponse> kListReviewItems{
    CLASSIFIER_SERVICE "ListReviewItems"};
constexpr clcn::UnaryMethod<clpb::GetReviewItemRequest, clpb::GetReviewItemResponse> kGetReviewItem{
    CLASSIFIER_SERVICE "GetReviewItem"};
constexpr clcn::UnaryMethod<clpb::VoteReviewRequest, clpb::VoteReviewResponse> kVoteReview{CLASSIFIER_SERVICE
                                                                                           "VoteReview"};
#undef CLASSIFIER_SERVICE

using protocol::common::fromStd;

// The braces fill LabelNode by position: code, name, parentCode, level. Three of these are
// QString, so reordering the struct's fields would still compile and put values in the wrong
// place.
LabelNode labelFromProto(const clpb::LabelNode& pb) {
  return {fromStd(pb.code()), fromStd(pb.name()), fromStd(pb.parent_code()), pb.level()};
}
void labelToProto(const LabelNode& label, clpb::LabelNode* pb) {
  pb->set_code(label.code.toStdString());
  pb->set_name(label.name.toStdString());
  pb->set_parent_code(label.parentCode.toStdString());
  pb->set_level(label.level);
}
EmbeddingModelRef modelFromProto(const clpb::EmbeddingModelRef& pb) {
  return {fromStd(pb.provider_id()), fromStd(pb.model_id()), fromStd(pb.display_name()), pb.dimension()};
}
void modelToProto(const EmbeddingModelRef& model, clpb::EmbeddingModelRef* pb) {
  pb->set_provider_id(model.providerId.toStdString());
  pb->set_model_id(model.modelId.toStdString());
  pb->set_display_name(model.displayName.toStdString());
  pb->set_dimension(model.dimension);
}

template <class Labels>
QList<LabelNode> labelsFromProto(const Labels& labels) {
  QList<LabelNode> list;
  for (const auto& label : labels) {
    list.append(labelFromProto(label));
  }
  return list;
}
template <class Texts>
QStringList textsFromProto(const Texts& texts) {
  QStringList list;
  for (const auto& text : texts) {
    list.append(fromStd(text));
  }
  return list;
}

ReviewItem reviewFromProto(const clpb::ReviewItemInfo& pb) {
  ReviewItem item;
  item.reviewId = fromStd(pb.review_id());
  item.submitterName = fromStd(pb.submitter_name());
  item.labels = labelsFromProto(pb.labels());
  item.sampleTexts = textsFromProto(pb.sample_texts());
  // Without a model in the message the default EmbeddingModelRef stays: empty ids, dimension 0,
  // isValid() false.
  if (pb.has_embedding_model()) {
    item.embeddingModel = modelFromProto(pb.embedding_model());
  }
  // Seconds and nanoseconds merge into whole milliseconds: 1700 s and 250000000 ns give 1700000 +
  // 250 = 1700250 ms. A message without a time gives the epoch, not an invalid QDateTime, so
  // isValid() does not reveal that it was absent.
  item.createdAt = pb.has_created_at()
                       ? QDateTime::fromMSecsSinceEpoch(pb.created_at().seconds() * 1000 + pb.created_at().nanos() / 1000000,
                                                        Qt::UTC)
                       : QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime);
  return item;
}

}  // namespace

ClassifierGrpcService::ClassifierGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("ClassifierGrpcService"), connector) {}

ClassifierGrpcService& ClassifierGrpcService::instance() {
  // Built on the first call and never deleted, so no destructor runs at exit and the reference
  // holds for the rest of the process.
  static auto* service = new ClassifierGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

ClassifierGateway& nodeAgentClassifierGateway() { return ClassifierGrpcService::instance(); }

// Runs inside the coroutine before a stub is made, so without a channel nothing is sent.
void ClassifierGrpcService::requireChannel() const {
  if (!connector().hasChannel()) {
    throw core::services::StateError(QStringLiteral("gRPC service unavailable"));
  }
}

// Every operation: the channel check, one call, the transport mapping, the answer's error, then the
// operation's own flag.
#define CLASSIFIER_CALL(method, request, timeout)                                          \
  requireChannel();                                                                        \
  const auto stub = client();                                                              \
  auto result = co_await stub.unary(method, std::move(request), createCallOptions(timeout)); \
  if (!result.ok()) {                                                                      \
    throw handleGrpcError(result.status);                                                  \
  }                                                                                        \
  const auto& answer = result.response;                                                    \
  if (core::services::hasFailure(answer)) {                                                \
    throw core::services::commonPublicFailureFromError(answer.error());                    \
  }

QCoro::Task<QList<CategoryEntry>> ClassifierGrpcService::listMyCategories() {
  clpb::ListMyCategoriesRequest request;
  // The macro moves the request away, so it must not be read afterwards, and it declares stub,
  // result and answer, so it fits only once in a function. answer refers into result, which lives
  // in the coroutine's frame until the function ends.
  CLASSIFIER_CALL(kListMyCategories, request, std::nullopt)
  QList<CategoryEntry> entries;
  for (const auto& info : answer.categories()) {
    CategoryEntry entry;
    entry.labels = labelsFromProto(info.labels());
    entry.sampleTexts = textsFromProto(info.sample_texts());
    if (info.has_embedding_model()) {
      entry.embeddingModel = modelFromProto(info.embedding_model());
    }
    entry.shared = info.shared();
    entries.append(entry);
  }
  co_return entries;
}

QCoro::Task<> ClassifierGrpcService::submitCategory(EmbeddingModelRef model, QList<LabelNode> labels,
                                                     QStringList sampleTexts, bool share) {
  clpb::SubmitCategoryRequest request;
  for (const auto& label : labels) {
    labelToProto(label, request.add_labels());
  }
  for (const auto& text : sampleTexts) {
    request.add_sample_texts(text.toStdString());
  }
  // Taking the mutable pointer marks the field as present, even if the values written to it are
  // empty or zero.
  modelToProto(model, request.mutable_embedding_model());
  request.set_share_to_network(share);
  // The one call here with its own deadline: 120 s becomes 120000 ms. The others pass no value.
  CLASSIFIER_CALL(kSubmitCategory, request, std::chrono::milliseconds(kClassifierSubmitDeadline))
  if (!answer.success()) {
    // A refusal arrives as an ordinary answer without the success flag, so it passes the macro's
    // checks and has to be caught here. The agent's own message wins; the fixed sentence stands in
    // for an empty one.
    throw ClassifierRefusal(answer.message().empty() ? QStringLiteral("分类提交失败") : fromStd(answer.message()));
  }
}

QCoro::Task<> ClassifierGrpcService::removeCategory(EmbeddingModelRef model, QStringList labelCodes) {
  clpb::RemoveCategoryRequest request;
  for (const auto& code : labelCodes) {
    request.add_label_codes(code.toStdString());
  }
  modelToProto(model, request.mutable_embedding_model());
  CLASSIFIER_CALL(kRemoveCategory, request, std::nullopt)
  if (!answer.success()) {
    throw ClassifierRefusal(QStringLiteral("分类删除失败"));
  }
}

QCoro::Task<QList<ReviewItem>> ClassifierGrpcService::listReviewItems() {
  clpb::ListReviewItemsRequest request;
  // One request per call: page 1 with a page size of 50, and no loop over later pages.
  request.set_page(1);
  request.set_page_size(50);
  CLASSIFIER_CALL(kListReviewItems, request, std::nullopt)
  QList<ReviewItem> items;
  for (const auto& item : answer.items()) {
    items.append(reviewFromProto(item));
  }
  co_return items;
}

QCoro::Task<ReviewItem> ClassifierGrpcService::getReviewItem(QString reviewId) {
  clpb::GetReviewItemRequest request;
  request.set_review_id(reviewId.toStdString());
  CLASSIFIER_CALL(kGetReviewItem, request, std::nullopt)
  if (!answer.has_item()) {
    // An answer can pass both macro checks and still carry no item. Without this throw the caller
    // would get a record made of default values, since a protobuf getter returns the default
    // instance for an unset message.
    throw ClassifierRefusal(QStringLiteral("审核条目不存在"));
  }
  co_return reviewFromProto(answer.item());
}

QCoro::Task<> ClassifierGrpcService::voteReview(bool approve, QString reviewId) {
  clpb::VoteReviewRequest request;
  request.set_review_id(reviewId.toStdString());
  request.set_vote(approve ? clpb::REVIEW_VOTE_APPROVE : clpb::REVIEW_VOTE_REJECT);
  request.set_reason("");
  CLASSIFIER_CALL(kVoteReview, request, std::nullopt)
  if (!answer.accepted()) {
    throw ClassifierRefusal(answer.message().empty() ? QStringLiteral("审核投票失败") : fromStd(answer.message()));
  }
}

#undef CLASSIFIER_CALL

}  // namespace features::classifier_manager
