#pragma once

// The node agent's document operations as the pages see them: plain answers, no wire types. Each
// answer keeps what the node agent said (success included); errorMessage is the safe public
// message of the answer's error and is absent when the answer carried none, so that the caller
// can fall back to its own text. Transport failures are thrown (core::services::GrpcStatusError).

#include "core/services/public_failure.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace features::document_tools {

struct DocumentFileAnswer final {
  bool success = false;
  QString outputFile;
  std::optional<QString> errorMessage;
};

struct DocumentFilesAnswer final {
  bool success = false;
  QStringList files;
  std::optional<QString> errorMessage;
};

struct DocumentTextAnswer final {
  bool success = false;
  QString text;
  std::optional<QString> errorMessage;
};

// The wire's numbers; an unknown number is kept as sent.
enum class DocumentType : int {
  unspecified = 0,
  pdf = 1,
  word = 2,
  excel = 3,
  ppt = 4,
  markdown = 5,
  txt = 6,
  rtf = 7,
  html = 8,
  epub = 9,
};

struct DocumentInfo final {
  QString filePath;
  QString fileName;
  DocumentType documentType = DocumentType::unspecified;
  qint64 fileSize = 0;
  int pageCount = 0;
  int wordCount = 0;
  int charCount = 0;
  QString title;
  QString author;
  QString subject;
  QString creator;
  // In no particular order: the wire's map keeps none.
  QList<QPair<QString, QString>> metadata;
};

struct DocumentInfoAnswer final {
  bool success = false;
  DocumentInfo info;
  std::optional<QString> errorMessage;
};

// Pages from 1, both ends included.
struct PdfPageRange final {
  int start = 0;
  int end = 0;
  friend bool operator==(const PdfPageRange&, const PdfPageRange&) = default;
};

// Where the watermark stands, by the wire's numbers.
enum class WatermarkPlace : int { center = 1, topLeft = 2, topRight = 3, bottomLeft = 4, bottomRight = 5, tile = 6 };

struct PdfTextWatermark final {
  QString text;
  int fontSize = 0;
  QString fontColor;
  float opacity = 0;
  float rotation = 0;
  WatermarkPlace position = WatermarkPlace::center;
};

// One signature of a verification; its error is the node agent's plain text for that signature.
struct PdfSignatureCheck final {
  bool valid = false;
  bool cryptographicValid = false;
  bool trustedSpaceCertificate = false;
  QString signerName;
  QString reason;
  QString fingerprintSha256;
  QString error;
};

struct PdfSignatureVerdict final {
  bool success = false;
  bool valid = false;
  int signatureCount = 0;
  QList<PdfSignatureCheck> signatures;
  QString message;
  std::optional<QString> errorMessage;
};

// Who reads the pages, by the wire's numbers.
enum class PDFOCRReader : int { plugin = 1, vlm = 2 };

// The wire's numbers; an unknown number is kept as sent.
enum class PdfOcrEventType : int {
  unspecified = 0,
  started = 1,
  rendering = 2,
  pageStarted = 3,
  pageCompleted = 4,
  completed = 5,
  error = 6,
};

struct PdfOcrEvent final {
  PdfOcrEventType type = PdfOcrEventType::unspecified;
  double progress = 0;
  // From 0.
  int pageIndex = 0;
  QString pageText;
  QString text;
  QString message;
  std::optional<QString> errorMessage;
};

struct PdfOcrHandlers final {
  // Each event in the order sent.
  std::function<void(PdfOcrEvent)> onEvent;
  // Exactly once unless cancelled first: the call's failure, none when it ended well.
  std::function<void(std::optional<core::services::GrpcStatusError>)> onFinished;
};

// A running recognition; dropping it cancels the stream.
class PdfOcrStream {
 public:
  virtual ~PdfOcrStream() = default;
  virtual void cancel() = 0;
  [[nodiscard]] virtual bool isFinished() const = 0;
};

class DocumentOperations {
 public:
  virtual ~DocumentOperations() = default;

  // The call's copy of the passwords is wiped once the call is over; they are never logged.
  virtual QCoro::Task<DocumentFileAnswer> encryptPDF(QString inputPath, QString outputPath, QString userPassword,
                                                     QString ownerPassword) = 0;
  virtual QCoro::Task<DocumentFileAnswer> decryptPDF(QString inputPath, QString outputPath, QString password) = 0;
  virtual QCoro::Task<DocumentFileAnswer> compressPDF(QString inputPath, QString outputPath) = 0;
  // An empty range list asks for every page.
  virtual QCoro::Task<DocumentFilesAnswer> pdfToImages(QString inputPath, QString outputDir, QString format, int dpi,
                                                       QList<PdfPageRange> pages) = 0;
  virtual QCoro::Task<DocumentFileAnswer> addPDFWatermark(QString inputPath, QString outputPath,
                                                          PdfTextWatermark watermark) = 0;
  virtual QCoro::Task<DocumentFileAnswer> signPDFWithSpaceCertificate(QString inputPath, QString outputPath,
                                                                      QString spaceId, QString reason,
                                                                      QString location, QString signerName,
                                                                      QString contactInfo) = 0;
  virtual QCoro::Task<PdfSignatureVerdict> verifyPDFSignature(QString inputPath, QString spaceId) = 0;

  virtual QCoro::Task<DocumentTextAnswer> extractText(QString inputPath) = 0;
  virtual QCoro::Task<DocumentInfoAnswer> getDocumentInfo(QString inputPath) = 0;
  virtual QCoro::Task<DocumentFileAnswer> markdownToWord(QString inputPath, QString outputPath) = 0;
  virtual QCoro::Task<DocumentFileAnswer> markdownToPDF(QString inputPath, QString outputPath) = 0;

  virtual QCoro::Task<DocumentFilesAnswer> pptToImages(QString inputPath, QString outputDir, QString format) = 0;
  virtual QCoro::Task<DocumentFileAnswer> pptToPDF(QString inputPath, QString outputPath) = 0;
  virtual QCoro::Task<DocumentFileAnswer> excelToCSV(QString inputPath, QString outputPath) = 0;
  virtual QCoro::Task<DocumentFileAnswer> excelToPDF(QString inputPath, QString outputPath) = 0;
  virtual QCoro::Task<DocumentFilesAnswer> extractWordImages(QString inputPath, QString outputDir) = 0;
  virtual QCoro::Task<DocumentTextAnswer> extractWordText(QString inputPath) = 0;
  virtual QCoro::Task<DocumentFileAnswer> wordToMarkdown(QString inputPath, QString outputPath) = 0;
  virtual QCoro::Task<DocumentFileAnswer> wordToPDF(QString inputPath, QString outputPath) = 0;

  // Starts the recognition at once; events and the end (a failure, the end of the deadline, a
  // cancel) go to the handlers, unlogged. Throws the missing-channel StateError synchronously.
  [[nodiscard]] virtual std::unique_ptr<PdfOcrStream> streamPdfOCR(QString inputPath, PDFOCRReader mode,
                                                                   QString spaceId, QString vlmProviderId,
                                                                   PdfOcrHandlers handlers) = 0;
};

// The process-wide operations over the node agent.
[[nodiscard]] DocumentOperations& documentOperations();

}  // namespace features::document_tools
