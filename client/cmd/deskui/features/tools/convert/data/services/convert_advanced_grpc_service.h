#pragma once

// The node agent's image and document conversions: the picture formats the client cannot encode
// itself (WebP, HEIC, SVG rendering, ICO files) and documents. Every call is unary on the
// connector's current channel with a 600 s deadline; the answer comes back as it arrived (a
// refusal is an answer, not an error), transport failures are logged in their public form and
// thrown on as GrpcStatusError.

#include "features/tools/convert/data/services/convert_grpc_call.h"
#include "vantrel/facade/convert/convert_document.pb.h"
#include "vantrel/facade/convert/convert_image_advanced.pb.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>


namespace features::convert_tools {

class ConvertAdvancedGrpcService final : public ConvertGrpcServiceBase {
 public:
  explicit ConvertAdvancedGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static ConvertAdvancedGrpcService& instance();

  // targetFormat: the lower-case extension wanted ("webp", "jpg", "pdf").
  QCoro::Task<vantrel::facade::convert::ConvertImageResponse> convertImage(QString inputPath, QString outputPath,
                                                                           QString targetFormat, int quality);
  QCoro::Task<vantrel::facade::convert::ConvertHEICResponse> convertHEIC(QString inputPath, QString outputPath,
                                                                         QString targetFormat, int quality);
  // The sizes go as given, in their order.
  QCoro::Task<vantrel::facade::convert::ConvertToICOResponse> convertToICO(QString inputPath, QString outputPath,
                                                                           QList<int> sizes);
  // height 0 asks for the height that keeps the drawing's aspect ratio.
  QCoro::Task<vantrel::facade::convert::ConvertSVGResponse> convertSVG(QString inputPath, QString outputPath, int width,
                                                                       int height);
  QCoro::Task<vantrel::facade::convert::ConvertDocumentResponse> convertDocument(QString inputPath, QString outputPath,
                                                                                 QString targetFormat);
};

}  // namespace features::convert_tools
