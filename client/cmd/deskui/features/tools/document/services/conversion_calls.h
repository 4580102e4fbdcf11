#pragma once

// The conversion and video calls that document pages make, read into the document answers so
// that the pages see no wire type. Transport failures are thrown as the gateways throw them.

#include "features/tools/document/services/document_operations.h"

namespace features::convert_tools {
class ConvertAdvancedGrpcService;
}

namespace features::document_tools {

// Null: the process-wide conversion gateway.
QCoro::Task<DocumentFileAnswer> convertDocumentFile(convert_tools::ConvertAdvancedGrpcService* conversions,
                                                    QString inputPath, QString outputPath, QString targetFormat);
// A plain transcode by the process-wide video gateway, no bit rates given.
QCoro::Task<DocumentFileAnswer> transcodeVideoFile(QString inputPath, QString outputPath);

}  // namespace features::document_tools
