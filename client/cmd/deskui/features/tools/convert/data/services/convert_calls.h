#pragma once

// The conversion calls that the pages make, each answer read into a ConvertAnswer so that the
// pages see no wire type. Transport failures are thrown as the gateways throw them.

#include "features/tools/convert/domain/convert_answer.h"
#include "features/tools/convert/domain/media_convert_params.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace features::convert_tools {

class ConvertAdvancedGrpcService;
class MediaConvertGrpcService;

QCoro::Task<ConvertAnswer> convertHEICFile(ConvertAdvancedGrpcService& gateway, QString inputPath, QString outputPath,
                                           QString targetFormat, int quality);
QCoro::Task<ConvertAnswer> convertSVGFile(ConvertAdvancedGrpcService& gateway, QString inputPath, QString outputPath,
                                          int width, int height);
QCoro::Task<ConvertAnswer> convertToICOFile(ConvertAdvancedGrpcService& gateway, QString inputPath, QString outputPath,
                                            QList<int> sizes);
QCoro::Task<ConvertAnswer> convertDocumentFile(ConvertAdvancedGrpcService& gateway, QString inputPath,
                                               QString outputPath, QString targetFormat);
QCoro::Task<ConvertAnswer> convertAudioFile(MediaConvertGrpcService& gateway, AudioConvertParams params);
QCoro::Task<ConvertAnswer> convertVideoFile(MediaConvertGrpcService& gateway, VideoConvertParams params);
QCoro::Task<ConvertAnswer> gifToVideoFile(MediaConvertGrpcService& gateway, QString inputPath, QString outputPath,
                                          QString targetFormat);
QCoro::Task<ConvertAnswer> videoToGIFFile(MediaConvertGrpcService& gateway, VideoToGifParams params);

}  // namespace features::convert_tools
