#pragma once

// The one gateway to the node agent's document operations. Files travel by path: each call names
// the input and the output and the node agent reads and writes them itself. The answer comes back
// as it arrived, whatever its success; only transport failures are logged (in their public form)
// and thrown on as GrpcStatusError.

#include "core/connection/rpc_stream.h"
#include "core/services/base_grpc_service.h"
#include "vantrel/facade/document/markdown_and_general.pb.h"
#include "vantrel/facade/document/office_convert.pb.h"
#include "vantrel/facade/document/pdf_advanced.pb.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace features::document_tools {

namespace docpb = vantrel::facade::document;

class DocumentAdvancedGrpcService final : public core::services::BaseGrpcService {
 public:
  explicit DocumentAdvancedGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static DocumentAdvancedGrpcService& instance();

  // The call's copy of the passwords is wiped once the call is over; they are never logged.
  QCoro::Task<docpb::EncryptPDFResponse> encryptPDF(QString inputPath, QString outputPath, QString userPassword,
                                                    QString ownerPassword);
  QCoro::Task<docpb::DecryptPDFResponse> decryptPDF(QString inputPath, QString outputPath, QString password);
  QCoro::Task<docpb::CompressPDFResponse> compressPDF(QString inputPath, QString outputPath);
  // An empty range list asks for every page.
  QCoro::Task<docpb::PDFToImagesResponse> pdfToImages(QString inputPath, QString outputDir, QString format, int dpi,
                                                      QList<docpb::PageRange> pages);
  QCoro::Task<docpb::AddPDFWatermarkResponse> addPDFWatermark(QString inputPath, QString outputPath,
                                                              docpb::WatermarkConfig watermark);
  QCoro::Task<docpb::SignPDFResponse> signPDFWithSpaceCertificate(QString inputPath, QString outputPath,
                                                                  QString spaceId, QString reason, QString location,
                                                                  QString signerName, QString contactInfo);
  QCoro::Task<docpb::VerifyPDFSignatureResponse> verifyPDFSignature(QString inputPath, QString spaceId);

  QCoro::Task<docpb::ExtractTextResponse> extractText(QString inputPath);
  QCoro::Task<docpb::GetDocumentInfoResponse> getDocumentInfo(QString inputPath);
  QCoro::Task<docpb::MarkdownToWordResponse> markdownToWord(QString inputPath, QString outputPath);
  QCoro::Task<docpb::MarkdownToPDFResponse> markdownToPDF(QString inputPath, QString outputPath);

  QCoro::Task<docpb::PPTToImagesResponse> pptToImages(QString inputPath, QString outputDir, QString format);
  QCoro::Task<docpb::PPTToPDFResponse> pptToPDF(QString inputPath, QString outputPath);
  QCoro::Task<docpb::ExcelToCSVResponse> excelToCSV(QString inputPath, QString outputPath);
  QCoro::Task<docpb::ExcelToPDFResponse> excelToPDF(QString inputPath, QString outputPath);
  QCoro::Task<docpb::ExtractWordImagesResponse> extractWordImages(QString inputPath, QString outputDir);
  QCoro::Task<docpb::ExtractWordTextResponse> extractWordText(QString inputPath);
  QCoro::Task<docpb::WordToMarkdownResponse> wordToMarkdown(QString inputPath, QString outputPath);
  QCoro::Task<docpb::WordToPDFResponse> wordToPDF(QString inputPath, QString outputPath);

  // Starts the recognition at once; events and the final status (a failure, the end of the 1800 s
  // deadline, a cancel) go to the handlers, unlogged. Throws the missing-channel StateError
  // synchronously. Dropping the handle cancels the stream.
  [[nodiscard]] std::unique_ptr<core::connection::ServerStream> streamPdfOCR(
      QString inputPath, docpb::PDFOCRMode mode, QString spaceId, QString vlmProviderId,
      core::connection::StreamHandlers<docpb::PDFOCREvent> handlers);

  static constexpr std::chrono::seconds kPdfOperationDeadline{600};
  static constexpr std::chrono::seconds kLongOperationDeadline{1800};
  static constexpr std::chrono::seconds kInspectionDeadline{300};

 private:
  template <class Req, class Resp>
  QCoro::Task<Resp> call(const char* failureLogText, const core::connection::UnaryMethod<Req, Resp>& method,
                         Req request, std::chrono::seconds deadline, std::function<void(Req&)> wipe = {});
};

}  // namespace features::document_tools
