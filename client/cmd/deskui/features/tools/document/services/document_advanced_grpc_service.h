/*
 * Declares the gRPC implementation of DocumentOperations, built on BaseGrpcService for the
 * channel, call options and error handling. The unary operations run through the private call()
 * template, which applies the deadline and turns a failed status into an exception. streamPdfOCR
 * bypasses it and hands back a stream object that the caller owns, with events and the final
 * status going to the handlers.
 */
#pragma once

// The one gateway to the node agent's document operations. Files travel by path: each call names
// the input and the output and the node agent reads and writes them itself. The answer comes back
// as it arrived, whatever its success, read into the plain answers; only transport failures are
// logged (in their public form) and thrown on as GrpcStatusError.

#include "core/connection/rpc_stream.h"
#include "core/services/base_grpc_service.h"
#include "features/tools/document/services/document_operations.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace features::document_tools {

// Adds no data members of its own, so overlapping calls share only what the base class holds.
class DocumentAdvancedGrpcService final : public core::services::BaseGrpcService, public DocumentOperations {
 public:
  // The connector must outlive the service, which asks it for a channel on each call. It need not
  // be initialized yet.
  explicit DocumentAdvancedGrpcService(core::connection::NodeAgentConnector& connector);
  // Created on first use with the process-wide connector.
  [[nodiscard]] static DocumentAdvancedGrpcService& instance();

  // Parameters are taken by value because a coroutine can outlive the caller's arguments. Both
  // passwords are wiped from the request message.
  QCoro::Task<DocumentFileAnswer> encryptPDF(QString inputPath, QString outputPath, QString userPassword,
                                             QString ownerPassword) override;
  QCoro::Task<DocumentFileAnswer> decryptPDF(QString inputPath, QString outputPath, QString password) override;
  QCoro::Task<DocumentFileAnswer> compressPDF(QString inputPath, QString outputPath) override;
  // Ranges are forwarded in the given order; no ranges means that no page field is sent.
  QCoro::Task<DocumentFilesAnswer> pdfToImages(QString inputPath, QString outputDir, QString format, int dpi,
                                               QList<PdfPageRange> pages) override;
  QCoro::Task<DocumentFileAnswer> addPDFWatermark(QString inputPath, QString outputPath,
                                                  PdfTextWatermark watermark) override;
  QCoro::Task<DocumentFileAnswer> signPDFWithSpaceCertificate(QString inputPath, QString outputPath, QString spaceId,
                                                              QString reason, QString location, QString signerName,
                                                              QString contactInfo) override;
  // An invalid signature comes back in the verdict and is not thrown.
  QCoro::Task<PdfSignatureVerdict> verifyPDFSignature(QString inputPath, QString spaceId) override;

  QCoro::Task<DocumentTextAnswer> extractText(QString inputPath) override;
  QCoro::Task<DocumentInfoAnswer> getDocumentInfo(QString inputPath) override;
  QCoro::Task<DocumentFileAnswer> markdownToWord(QString inputPath, QString outputPath) override;
  QCoro::Task<DocumentFileAnswer> markdownToPDF(QString inputPath, QString outputPath) override;

  QCoro::Task<DocumentFilesAnswer> pptToImages(QString inputPath, QString outputDir, QString format) override;
  QCoro::Task<DocumentFileAnswer> pptToPDF(QString inputPath, QString outputPath) override;
  QCoro::Task<DocumentFileAnswer> excelToCSV(QString inputPath, QString outputPath) override;
  QCoro::Task<DocumentFileAnswer> excelToPDF(QString inputPath, QString outputPath) override;
  QCoro::Task<DocumentFilesAnswer> extractWordImages(QString inputPath, QString outputDir) override;
  QCoro::Task<DocumentTextAnswer> extractWordText(QString inputPath) override;
  QCoro::Task<DocumentFileAnswer> wordToMarkdown(QString inputPath, QString outputPath) override;
  QCoro::Task<DocumentFileAnswer> wordToPDF(QString inputPath, QString outputPath) override;

  // Ends after 1800 s at the latest.
  [[nodiscard]] std::unique_ptr<PdfOcrStream> streamPdfOCR(QString inputPath, PDFOCRReader mode, QString spaceId,
                                                           QString vlmProviderId, PdfOcrHandlers handlers) override;

  // Despite its name, this also covers text extraction, Word image extraction and Word to
  // Markdown.
  static constexpr std::chrono::seconds kPdfOperationDeadline{600};
  // For rendering to images, the remaining format conversions and the OCR stream.
  static constexpr std::chrono::seconds kLongOperationDeadline{1800};
  // For the calls that write no output file and only report: signature verification and document
  // info.
  static constexpr std::chrono::seconds kInspectionDeadline{300};

 private:
  // Defined in the .cpp file, so it can be instantiated only there. Leaving wipe empty selects the
  // plain send path; a request that holds secrets must pass one.
  template <class Req, class Resp>
  QCoro::Task<Resp> call(const char* failureLogText, const core::connection::UnaryMethod<Req, Resp>& method,
                         Req request, std::chrono::seconds deadline, std::function<void(Req&)> wipe = {});
};

}  // namespace features::document_tools
