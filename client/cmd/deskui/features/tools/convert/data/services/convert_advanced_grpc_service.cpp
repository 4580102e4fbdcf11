/*
 * Turns each conversion into one request message, filled from the caller's values, and sends it
 * through the base class's call template, then hands back the typed response untouched. The
 * methods keep no state between calls, so they share only the connector given to the constructor.
 * Image calls and document calls go to two different services on the node agent, named in each
 * method's path. Nothing is checked or caught here: ranges are not tested, and a failure thrown by
 * call passes on to whoever awaits the task.
 */
#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"

#include "core/connection/node_agent_connector.h"

namespace features::convert_tools {

namespace advancedpb = vantrel::facade::convert;

ConvertAdvancedGrpcService::ConvertAdvancedGrpcService(core::connection::NodeAgentConnector& connector)
    : ConvertGrpcServiceBase(QStringLiteral("ConvertAdvancedGrpcService"), QStringLiteral("ConvertAdvancedGrpc"), connector) {}

// Created on first use, which C++ makes thread-safe for a local static. The object is never
// deleted, so it stays usable for code that runs late in shutdown, when other statics are already
// being destroyed.
ConvertAdvancedGrpcService& ConvertAdvancedGrpcService::instance() {
  static auto* service = new ConvertAdvancedGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The arguments are taken by value because this is a coroutine: copies live in its frame, whereas
// references could dangle once it suspends.
QCoro::Task<advancedpb::ConvertImageResponse> ConvertAdvancedGrpcService::convertImage(QString inputPath,
                                                                                      QString outputPath,
                                                                                      QString targetFormat,
                                                                                      int quality) {
  advancedpb::ConvertImageRequest request;
  request.set_input_file(inputPath.toStdString());
  request.set_output_file(outputPath.toStdString());
  request.set_target_format(targetFormat.toStdString());
  request.set_quality(quality);
  // The request and response types are spelled out and have to match the method path, since the
  // path is only a string and a mismatch would still compile.
  co_return co_await call<advancedpb::ConvertImageRequest, advancedpb::ConvertImageResponse>(
      "/vantrel.facade.convert.ConvertImageAdvancedService/ConvertImage", std::move(request),
      QStringLiteral("图片转换失败: "));
}

// Has its own request and response types and its own method, although the fields are the same as
// for convertImage.
QCoro::Task<advancedpb::ConvertHEICResponse> ConvertAdvancedGrpcService::convertHEIC(QString inputPath,
                                                                                    QString outputPath,
                                                                                    QString targetFormat, int quality) {
  advancedpb::ConvertHEICRequest request;
  request.set_input_file(inputPath.toStdString());
  request.set_output_file(outputPath.toStdString());
  request.set_target_format(targetFormat.toStdString());
  request.set_quality(quality);
  co_return co_await call<advancedpb::ConvertHEICRequest, advancedpb::ConvertHEICResponse>(
      "/vantrel.facade.convert.ConvertImageAdvancedService/ConvertHEIC", std::move(request),
      QStringLiteral("HEIC 转换失败: "));
}

QCoro::Task<advancedpb::ConvertToICOResponse> ConvertAdvancedGrpcService::convertToICO(QString inputPath,
                                                                                      QString outputPath,
                                                                                      QList<int> sizes) {
  advancedpb::ConvertToICORequest request;
  request.set_input_file(inputPath.toStdString());
  request.set_output_file(outputPath.toStdString());
  // Fills a repeated field one entry at a time. Duplicates are kept, and an empty list sends a
  // request without sizes.
  for (const int size : sizes) request.add_sizes(size);
  co_return co_await call<advancedpb::ConvertToICORequest, advancedpb::ConvertToICOResponse>(
      "/vantrel.facade.convert.ConvertImageAdvancedService/ConvertToICO", std::move(request),
      QStringLiteral("ICO 生成失败: "));
}

QCoro::Task<advancedpb::ConvertSVGResponse> ConvertAdvancedGrpcService::convertSVG(QString inputPath, QString outputPath,
                                                                                  int width, int height) {
  advancedpb::ConvertSVGRequest request;
  request.set_input_file(inputPath.toStdString());
  request.set_output_file(outputPath.toStdString());
  // Both go out unchanged, including a height of 0, which has its own meaning and must not be
  // replaced or rejected on the way.
  request.set_width(width);
  request.set_height(height);
  co_return co_await call<advancedpb::ConvertSVGRequest, advancedpb::ConvertSVGResponse>(
      "/vantrel.facade.convert.ConvertImageAdvancedService/ConvertSVG", std::move(request),
      QStringLiteral("SVG 转换失败: "));
}

// The one method here that calls ConvertDocumentService instead of ConvertImageAdvancedService.
QCoro::Task<advancedpb::ConvertDocumentResponse> ConvertAdvancedGrpcService::convertDocument(QString inputPath,
                                                                                            QString outputPath,
                                                                                            QString targetFormat) {
  advancedpb::ConvertDocumentRequest request;
  request.set_input_file(inputPath.toStdString());
  request.set_output_file(outputPath.toStdString());
  request.set_target_format(targetFormat.toStdString());
  co_return co_await call<advancedpb::ConvertDocumentRequest, advancedpb::ConvertDocumentResponse>(
      "/vantrel.facade.convert.ConvertDocumentService/ConvertDocument", std::move(request),
      QStringLiteral("文档转换失败: "));
}

}  // namespace features::convert_tools
