/*
 * Performs a rerank call and hands the pages their own types back. The client method builds the
 * message with rerankRequestToWire, awaits localPluginUnary on the inherited client_, and reads
 * the reply with rerankOutcomeFromWire. The two mappings hold no state, so they can be tested
 * without a connection. Compile-time checks tie the model enums to the protocol's.
 */
#include "features/plugins/data/embedding_plugins/rerank_client.h"

#include "features/plugins/data/embedding_plugins/rerank_wire.h"
#include "vantrel/client/plugins/common/model.pb.h"

namespace features::plugin_manager {

namespace {

namespace rerank_model_pb = ::vantrel::client::plugins::common;

// The model list names these by the protocol's enumerators.
static_assert(static_cast<int>(ModelPrecision::MODEL_PRECISION_MIXED) == rerank_model_pb::MODEL_PRECISION_MIXED);
// With the check above, this pins MIXED as the protocol's last precision: a new enumerator there
// raises the MAX and stops the build until the domain enum follows.
static_assert(static_cast<int>(ModelPrecision::MODEL_PRECISION_MIXED) == rerank_model_pb::ModelPrecision_MAX);
static_assert(static_cast<int>(ModelQuantization::MODEL_QUANTIZATION_OTHER) == rerank_model_pb::ModelQuantization_MAX);
static_assert(static_cast<int>(ModelDevice::MODEL_DEVICE_DIRECTML) == rerank_model_pb::ModelDevice_MAX);

constexpr core::connection::UnaryMethod<rerank_pb::RerankRequest, rerank_pb::RerankResponse> kRerankRerank{
    "/vantrel.client.plugins.rerank.RerankService/Rerank"};

}  // namespace

rerank_pb::RerankRequest rerankRequestToWire(const RerankInput& input) {
  rerank_pb::RerankRequest request;
  request.set_request_id(input.requestId.toStdString());
  request.set_query(input.query.toStdString());
  for (const QString& document : input.documents) {
    request.add_documents(document.toStdString());
  }
  request.mutable_config()->set_instruction(input.instruction.toStdString());
  request.mutable_config()->set_max_length(input.maxLength);
  request.set_top_k(input.topK);
  request.set_return_documents(input.returnDocuments);
  return request;
}

RerankOutcome rerankOutcomeFromWire(const rerank_pb::RerankResponse& response) {
  RerankOutcome outcome;
  for (const auto& result : response.results()) {
    // Results keep the order of the answer, with no sorting by score; an index of -1 passes
    // through unchanged.
    outcome.results.push_back({result.index(), QString::fromStdString(result.document()), result.score()});
  }
  outcome.processingTimeMs = response.processing_time_ms();
  outcome.modelId = QString::fromStdString(response.model_id());
  return outcome;
}

// The input is taken by value, so the coroutine owns it across the suspension.
QCoro::Task<RerankOutcome> RerankServiceClient::rerank(RerankInput input) const {
  co_return rerankOutcomeFromWire(
      co_await localPluginUnary(client_, kRerankRerank, rerankRequestToWire(input), kRerankTimeout));
}

}  // namespace features::plugin_manager
