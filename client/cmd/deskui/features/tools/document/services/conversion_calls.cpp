/*
 * Forwards two kinds of file conversion to their gRPC gateways and decodes each response into a
 * DocumentFileAnswer.
 */
#include "features/tools/document/services/conversion_calls.h"

#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"
#include "features/tools/document/services/document_wire.h"
#include "features/tools/video/data/services/video_grpc_service.h"

namespace features::document_tools {

QCoro::Task<DocumentFileAnswer> convertDocumentFile(convert_tools::ConvertAdvancedGrpcService* conversions,
                                                    QString inputPath, QString outputPath, QString targetFormat) {
  // A gateway passed in must outlive the task, since only the pointer is kept across the wait.
  auto& service = conversions != nullptr ? *conversions : convert_tools::ConvertAdvancedGrpcService::instance();
  co_return documentFileAnswerFromWire(co_await service.convertDocument(inputPath, outputPath, targetFormat));
}

// The paths are taken by value, so they live in the coroutine frame while the call is pending.
QCoro::Task<DocumentFileAnswer> transcodeVideoFile(QString inputPath, QString outputPath) {
  co_return documentFileAnswerFromWire(co_await video_tools::VideoGrpcService::instance().transcode(inputPath, outputPath));
}

}  // namespace features::document_tools
