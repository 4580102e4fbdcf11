/*
 * Runs a conversion on one of the two gateways and reduces its typed response to a ConvertAnswer,
 * so that callers need no generated message types. Each function awaits one gateway call and
 * passes the result to convertAnswerFromWire. A refusal therefore comes back as an answer with its
 * flag and error, while an exception from the gateway passes through, as nothing here catches it.
 */
#include "features/tools/convert/data/services/convert_calls.h"

#include "features/tools/convert/data/services/convert_advanced_grpc_service.h"
#include "features/tools/convert/data/services/convert_answer_wire.h"
#include "features/tools/convert/data/services/media_convert_grpc_service.h"

namespace features::convert_tools {

// The gateway is held by reference across the await, so it must outlive the returned task; the
// strings are the task's own copies.
QCoro::Task<ConvertAnswer> convertHEICFile(ConvertAdvancedGrpcService& gateway, QString inputPath, QString outputPath,
                                           QString targetFormat, int quality) {
  co_return convertAnswerFromWire(co_await gateway.convertHEIC(inputPath, outputPath, targetFormat, quality));
}

QCoro::Task<ConvertAnswer> convertSVGFile(ConvertAdvancedGrpcService& gateway, QString inputPath, QString outputPath,
                                          int width, int height) {
  co_return convertAnswerFromWire(co_await gateway.convertSVG(inputPath, outputPath, width, height));
}

QCoro::Task<ConvertAnswer> convertToICOFile(ConvertAdvancedGrpcService& gateway, QString inputPath, QString outputPath,
                                            QList<int> sizes) {
  co_return convertAnswerFromWire(co_await gateway.convertToICO(inputPath, outputPath, sizes));
}

QCoro::Task<ConvertAnswer> convertDocumentFile(ConvertAdvancedGrpcService& gateway, QString inputPath,
                                               QString outputPath, QString targetFormat) {
  co_return convertAnswerFromWire(co_await gateway.convertDocument(inputPath, outputPath, targetFormat));
}

// The parameters are moved on because this frame has no further use for them; they must not be
// read after the call.
QCoro::Task<ConvertAnswer> convertAudioFile(MediaConvertGrpcService& gateway, AudioConvertParams params) {
  co_return convertAnswerFromWire(co_await gateway.convertAudio(std::move(params)));
}

QCoro::Task<ConvertAnswer> convertVideoFile(MediaConvertGrpcService& gateway, VideoConvertParams params) {
  co_return convertAnswerFromWire(co_await gateway.convertVideo(std::move(params)));
}

QCoro::Task<ConvertAnswer> gifToVideoFile(MediaConvertGrpcService& gateway, QString inputPath, QString outputPath,
                                          QString targetFormat) {
  co_return convertAnswerFromWire(co_await gateway.gifToVideo(inputPath, outputPath, targetFormat));
}

// Takes one parameter struct, where the opposite direction, gifToVideoFile, takes separate
// strings.
QCoro::Task<ConvertAnswer> videoToGIFFile(MediaConvertGrpcService& gateway, VideoToGifParams params) {
  co_return convertAnswerFromWire(co_await gateway.videoToGIF(std::move(params)));
}

}  // namespace features::convert_tools
