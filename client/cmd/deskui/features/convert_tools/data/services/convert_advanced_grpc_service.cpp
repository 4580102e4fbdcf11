/*
 * Packs two paths and a format into one unary request on the connector's channel, then hands the
 * response back or logs and throws the transport failure.
 */
#include "features/convert_tools/data/services/convert_advanced_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"

namespace features::convert_tools {

namespace {

namespace convertpb = vantrel::facade::convert;

constexpr core::connection::UnaryMethod<convertpb::ConvertDocumentRequest, convertpb::ConvertDocumentResponse>
    kConvertDocument{"/vantrel.facade.convert.ConvertDocumentService/ConvertDocument"};

// The logger is built at the first call, not during static initialisation, when other globals may
// not be ready.
const core::log::TaggedLogger& convertAdvancedLog() {
  static const core::log::TaggedLogger logger(QStringLiteral("ConvertAdvancedService"));
  return logger;
}

}  // namespace

ConvertAdvancedGrpcService::ConvertAdvancedGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("ConvertAdvancedGrpcService"), connector) {}

ConvertAdvancedGrpcService& ConvertAdvancedGrpcService::instance() {
  // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
  static auto* service = new ConvertAdvancedGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The strings are taken by value so that they live in the coroutine's frame; toStdString encodes
// them as UTF-8.
QCoro::Task<convertpb::ConvertDocumentResponse> ConvertAdvancedGrpcService::convertDocument(QString inputPath,
                                                                                           QString outputPath,
                                                                                           QString targetFormat) {
  convertpb::ConvertDocumentRequest request;
  request.set_input_file(inputPath.toStdString());
  request.set_output_file(outputPath.toStdString());
  request.set_target_format(targetFormat.toStdString());
  // The connector's current channel, taken per call; no channel throws its StateError unlogged.
  const auto stub = client();
  // The 600 second deadline becomes 600000 milliseconds, leaving a long conversion ten minutes.
  auto result = co_await stub.unary(
      kConvertDocument, std::move(request),
      createCallOptions(std::chrono::duration_cast<std::chrono::milliseconds>(kConvertDeadline)));
  // Only the transport status is judged here; whatever the response itself reports is left to the
  // caller.
  if (!result.ok()) {
    const auto failure = handleGrpcError(result.status);
    convertAdvancedLog().e(QStringLiteral("文档转换失败: ") + failure.safeFallbackMessage());
    throw core::services::GrpcStatusError(result.status);
  }
  co_return std::move(result.response);
}

}  // namespace features::convert_tools
