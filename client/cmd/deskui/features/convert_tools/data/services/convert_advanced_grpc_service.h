#pragma once

// The node agent's format conversions. So far only the document conversion that the document
// tools call; the answer comes back as it arrived, transport failures are logged in their public
// form and thrown on as GrpcStatusError.

#include "core/services/base_grpc_service.h"
#include "vantrel/facade/convert/convert_document.pb.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace features::convert_tools {

class ConvertAdvancedGrpcService final : public core::services::BaseGrpcService {
 public:
  explicit ConvertAdvancedGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static ConvertAdvancedGrpcService& instance();

  // targetFormat: the extension wanted, such as "pdf" or "html".
  QCoro::Task<vantrel::facade::convert::ConvertDocumentResponse> convertDocument(QString inputPath, QString outputPath,
                                                                                 QString targetFormat);

  static constexpr std::chrono::seconds kConvertDeadline{600};
};

}  // namespace features::convert_tools
