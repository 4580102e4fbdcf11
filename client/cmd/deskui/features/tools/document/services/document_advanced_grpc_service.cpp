/*
 * Turns each document operation into one gRPC request to the node agent. A unary operation fills a
 * protobuf message, passes it to call() with its method constant and a deadline, and decodes the
 * response with a helper from document_wire. OCR goes another way: it opens a server stream and
 * translates each event for the caller's handlers. Both ways take the channel from the connector
 * at the moment of the call, so a service may be built before the connector is initialized.
 */
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "core/connection/watch_reopener.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "features/tools/document/services/document_wire.h"
#include "protocol/common/wire.h"

#include <algorithm>
#include <string>
#include <utility>

namespace features::document_tools {

namespace {

namespace docpb = vantrel::facade::document;

using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

// Adjacent string literals are joined by the compiler, so DOC_PDF_METHOD("EncryptPDF") is the
// constant "/vantrel.facade.document.PDFAdvancedService/EncryptPDF". The argument must be a
// literal, not a variable.
#define DOC_PDF_METHOD(name) "/vantrel.facade.document.PDFAdvancedService/" name
#define DOC_OFFICE_METHOD(name) "/vantrel.facade.document.OfficeConvertService/" name
#define DOC_GENERAL_METHOD(name) "/vantrel.facade.document.DocumentGeneralService/" name

// Each constant ties a path to its request and response types, and call() deduces both from it.
// The compiler checks the types but not the path: a misspelled name still builds and fails only
// when the call is made.
constexpr UnaryMethod<docpb::EncryptPDFRequest, docpb::EncryptPDFResponse> kEncryptPdf{DOC_PDF_METHOD("EncryptPDF")};
constexpr UnaryMethod<docpb::DecryptPDFRequest, docpb::DecryptPDFResponse> kDecryptPdf{DOC_PDF_METHOD("DecryptPDF")};
constexpr UnaryMethod<docpb::CompressPDFRequest, docpb::CompressPDFResponse> kCompressPdf{DOC_PDF_METHOD("CompressPDF")};
constexpr UnaryMethod<docpb::PDFToImagesRequest, docpb::PDFToImagesResponse> kPdfToImages{DOC_PDF_METHOD("PDFToImages")};
// The one streaming method: a single request is answered by a series of PDFOCREvent messages, so
// it goes through serverStream() and not through call().
constexpr ServerStreamMethod<docpb::PDFOCRRequest, docpb::PDFOCREvent> kStreamPdfOcr{DOC_PDF_METHOD("StreamPDFOCR")};
constexpr UnaryMethod<docpb::AddPDFWatermarkRequest, docpb::AddPDFWatermarkResponse> kAddPdfWatermark{
    DOC_PDF_METHOD("AddPDFWatermark")};
constexpr UnaryMethod<docpb::SignPDFRequest, docpb::SignPDFResponse> kSignPdf{DOC_PDF_METHOD("SignPDF")};
constexpr UnaryMethod<docpb::VerifyPDFSignatureRequest, docpb::VerifyPDFSignatureResponse> kVerifyPdfSignature{
    DOC_PDF_METHOD("VerifyPDFSignature")};

constexpr UnaryMethod<docpb::WordToPDFRequest, docpb::WordToPDFResponse> kWordToPdf{DOC_OFFICE_METHOD("WordToPDF")};
constexpr UnaryMethod<docpb::WordToMarkdownRequest, docpb::WordToMarkdownResponse> kWordToMarkdown{
    DOC_OFFICE_METHOD("WordToMarkdown")};
constexpr UnaryMethod<docpb::ExtractWordTextRequest, docpb::ExtractWordTextResponse> kExtractWordText{
    DOC_OFFICE_METHOD("ExtractWordText")};
constexpr UnaryMethod<docpb::ExtractWordImagesRequest, docpb::ExtractWordImagesResponse> kExtractWordImages{
    DOC_OFFICE_METHOD("ExtractWordImages")};
constexpr UnaryMethod<docpb::ExcelToPDFRequest, docpb::ExcelToPDFResponse> kExcelToPdf{DOC_OFFICE_METHOD("ExcelToPDF")};
constexpr UnaryMethod<docpb::ExcelToCSVRequest, docpb::ExcelToCSVResponse> kExcelToCsv{DOC_OFFICE_METHOD("ExcelToCSV")};
constexpr UnaryMethod<docpb::PPTToPDFRequest, docpb::PPTToPDFResponse> kPptToPdf{DOC_OFFICE_METHOD("PPTToPDF")};
constexpr UnaryMethod<docpb::PPTToImagesRequest, docpb::PPTToImagesResponse> kPptToImages{
    DOC_OFFICE_METHOD("PPTToImages")};

// The Markdown conversions belong to the general service, not to the Office one, even where the
// result is a Word file.
constexpr UnaryMethod<docpb::MarkdownToWordRequest, docpb::MarkdownToWordResponse> kMarkdownToWord{
    DOC_GENERAL_METHOD("MarkdownToWord")};
constexpr UnaryMethod<docpb::MarkdownToPDFRequest, docpb::MarkdownToPDFResponse> kMarkdownToPdf{
    DOC_GENERAL_METHOD("MarkdownToPDF")};
constexpr UnaryMethod<docpb::ExtractTextRequest, docpb::ExtractTextResponse> kExtractText{
    DOC_GENERAL_METHOD("ExtractText")};
constexpr UnaryMethod<docpb::GetDocumentInfoRequest, docpb::GetDocumentInfoResponse> kGetDocumentInfo{
    DOC_GENERAL_METHOD("GetDocumentInfo")};

#undef DOC_PDF_METHOD
#undef DOC_OFFICE_METHOD
#undef DOC_GENERAL_METHOD

// Built on first use, so that the logger does not depend on the order in which static objects of
// different translation units are constructed.
const core::log::TaggedLogger& docAdvancedLog() {
  static const core::log::TaggedLogger logger(QStringLiteral("DocAdvancedService"));
  return logger;
}

using protocol::common::toStd;

// Overwrites a secret field of the call's own request before it is released.
void wipeDocSecret(std::string* secret) {
  // The fill has to come before clear(), which only sets the length to zero and leaves the old
  // characters in the buffer.
  std::fill(secret->begin(), secret->end(), '\0');
  secret->clear();
}

}  // namespace

// The connector is handed to the base class, and connector() and client() reach it from there on
// each call.
DocumentAdvancedGrpcService::DocumentAdvancedGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("DocumentAdvancedGrpcService"), connector) {}

// The shared service is allocated once and not deleted, so code that runs during static
// destruction can still reach it.
DocumentAdvancedGrpcService& DocumentAdvancedGrpcService::instance() {
  static auto* service = new DocumentAdvancedGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The shared path of the unary operations: check the channel, send, then either return the
// response or log and throw. A response whose success is false counts as a result here, because
// only the gRPC status is tested. The method and the log text are held by reference and pointer
// across the suspension, so they must outlive the call; the constants above and string literals
// do.
template <class Req, class Resp>
QCoro::Task<Resp> DocumentAdvancedGrpcService::call(const char* failureLogText, const UnaryMethod<Req, Resp>& method,
                                                    Req request, std::chrono::seconds deadline,
                                                    std::function<void(Req&)> wipe) {
  // Without a channel the request dies unsent; its secrets are wiped first all the same.
  if (!connector().hasChannel() && wipe) wipe(request);
  // The connector's current channel, taken now; throws the missing-channel StateError unlogged.
  const auto stub = client();
  // The options take milliseconds: 600 s becomes 600000 ms.
  const auto options = createCallOptions(std::chrono::duration_cast<std::chrono::milliseconds>(deadline));
  // Just one branch runs, so the request is moved once. With a wipe function the request goes
  // through unaryWiping(), which receives that function along with it.
  auto result = wipe ? co_await stub.unaryWiping(method, std::move(request), options, std::move(wipe))
                     : co_await stub.unary(method, std::move(request), options);
  // The log gets the public fallback text of the failure, while the thrown error carries the full
  // status so that callers can test its code.
  if (!result.ok()) {
    const auto failure = handleGrpcError(result.status);
    docAdvancedLog().e(QString::fromUtf8(failureLogText) + failure.safeFallbackMessage());
    throw core::services::GrpcStatusError(result.status);
  }
  // The explicit move is needed because response is a member of result; co_return moves implicitly
  // from a whole local variable, not from a part of one.
  co_return std::move(result.response);
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::encryptPDF(QString inputPath, QString outputPath,
                                                                               QString userPassword,
                                                                               QString ownerPassword) {
  docpb::EncryptPDFRequest request;
  request.set_input_file(toStd(inputPath));
  request.set_output_file(toStd(outputPath));
  request.set_user_password(toStd(userPassword));
  request.set_owner_password(toStd(ownerPassword));
  // The template arguments are spelled out because a lambda cannot be deduced against
  // std::function<void(Req&)>. Calls without a wipe function leave them to deduction.
  co_return documentFileAnswerFromWire(co_await call<docpb::EncryptPDFRequest, docpb::EncryptPDFResponse>(
      "PDF 加密失败: ", kEncryptPdf, std::move(request), kPdfOperationDeadline, [](docpb::EncryptPDFRequest& r) {
        // The mutable accessors point into the request itself, so the password bytes are
        // overwritten in place and not in a copy. A new secret field in this message needs its own
        // line here.
        wipeDocSecret(r.mutable_user_password());
        wipeDocSecret(r.mutable_owner_password());
      }));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::decryptPDF(QString inputPath, QString outputPath,
                                                                               QString password) {
  docpb::DecryptPDFRequest request;
  request.set_input_file(toStd(inputPath));
  request.set_output_file(toStd(outputPath));
  request.set_password(toStd(password));
  // The single password is wiped the same way as the two of encryptPDF, again with explicit
  // template arguments because of the lambda.
  co_return documentFileAnswerFromWire(co_await call<docpb::DecryptPDFRequest, docpb::DecryptPDFResponse>(
      "PDF 解密失败: ", kDecryptPdf, std::move(request), kPdfOperationDeadline,
      [](docpb::DecryptPDFRequest& r) { wipeDocSecret(r.mutable_password()); }));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::compressPDF(QString inputPath, QString outputPath) {
  docpb::CompressPDFRequest request;
  request.set_input_file(toStd(inputPath));
  request.set_output_file(toStd(outputPath));
  // The quality is fixed at 80; the interface gives callers no way to choose another.
  request.set_quality(80);
  co_return documentFileAnswerFromWire(co_await call("PDF 压缩失败: ", kCompressPdf, std::move(request), kPdfOperationDeadline));
}

QCoro::Task<DocumentFilesAnswer> DocumentAdvancedGrpcService::pdfToImages(QString inputPath, QString outputDir,
                                                                                 QString format, int dpi,
                                                                                 QList<PdfPageRange> pages) {
  docpb::PDFToImagesRequest request;
  request.set_input_file(toStd(inputPath));
  request.set_output_dir(toStd(outputDir));
  request.set_format(toStd(format));
  request.set_dpi(dpi);
  // Ranges are sent in the order given, without sorting, merging or a bounds check: {3, 5} and {1,
  // 1} travel as two entries in that order. An empty list adds no entry.
  for (const auto& range : pages) *request.add_pages() = pageRangeToWire(range);
  // The response can name several files, so it is decoded into a DocumentFilesAnswer. Rendering
  // gets the 1800 s deadline, three times that of the other PDF calls that write files.
  co_return documentFilesAnswerFromWire(co_await call("PDF 转图片失败: ", kPdfToImages, std::move(request), kLongOperationDeadline));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::addPDFWatermark(
    QString inputPath, QString outputPath, PdfTextWatermark watermark) {
  // The paths are plain fields, while the watermark is a nested message; assigning through its
  // mutable accessor also marks it as present in the request.
  docpb::AddPDFWatermarkRequest request;
  request.set_input_file(toStd(inputPath));
  request.set_output_file(toStd(outputPath));
  *request.mutable_watermark() = watermarkToWire(watermark);
  co_return documentFileAnswerFromWire(co_await call("PDF 添加水印失败: ", kAddPdfWatermark, std::move(request), kPdfOperationDeadline));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::signPDFWithSpaceCertificate(
    QString inputPath, QString outputPath, QString spaceId, QString reason, QString location, QString signerName,
    QString contactInfo) {
  docpb::SignPDFRequest request;
  request.set_input_file(toStd(inputPath));
  request.set_output_file(toStd(outputPath));
  request.set_space_id(toStd(spaceId));
  request.set_reason(toStd(reason));
  request.set_location(toStd(location));
  request.set_signer_name(toStd(signerName));
  request.set_contact_info(toStd(contactInfo));
  // The source is set here and not by the caller, so the request names a space and carries no
  // certificate or password of its own.
  request.set_signature_source(docpb::PDF_SIGNATURE_SOURCE_SPACE_CERT);
  co_return documentFileAnswerFromWire(co_await call("PDF Space 内部签名失败: ", kSignPdf, std::move(request), kPdfOperationDeadline));
}

QCoro::Task<PdfSignatureVerdict> DocumentAdvancedGrpcService::verifyPDFSignature(QString inputPath,
                                                                                               QString spaceId) {
  docpb::VerifyPDFSignatureRequest request;
  request.set_input_file(toStd(inputPath));
  request.set_space_id(toStd(spaceId));
  // The verdict keeps the success of the call apart from the validity of the signatures. A
  // document with an invalid signature is therefore an ordinary answer and does not throw.
  co_return pdfSignatureVerdictFromWire(co_await call("PDF Space 内部验签失败: ", kVerifyPdfSignature, std::move(request), kInspectionDeadline));
}

QCoro::Task<DocumentTextAnswer> DocumentAdvancedGrpcService::extractText(QString inputPath) {
  docpb::ExtractTextRequest request;
  // This message names its input file_path, as GetDocumentInfoRequest does, where the other
  // requests use input_file.
  request.set_file_path(toStd(inputPath));
  co_return documentTextAnswerFromWire(co_await call("提取文档文本失败: ", kExtractText, std::move(request), kPdfOperationDeadline));
}

QCoro::Task<DocumentInfoAnswer> DocumentAdvancedGrpcService::getDocumentInfo(QString inputPath) {
  docpb::GetDocumentInfoRequest request;
  request.set_file_path(toStd(inputPath));
  // Like signature checking, this uses the 300 s inspection deadline, the shortest of the three.
  co_return documentInfoAnswerFromWire(co_await call("获取文档信息失败: ", kGetDocumentInfo, std::move(request), kInspectionDeadline));
}

namespace {
// The conversions that take one input and one output path only.
template <class Req>
Req docInOut(const QString& inputPath, const QString& outputPath) {
  // Req cannot be deduced from two strings, so the caller names it, as in
  // docInOut<docpb::WordToPDFRequest>(in, out). A message without both setters fails to compile.
  Req request;
  request.set_input_file(toStd(inputPath));
  request.set_output_file(toStd(outputPath));
  return request;
}
}  // namespace

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::markdownToWord(QString inputPath,
                                                                                       QString outputPath) {
  // The request is built in the argument list, and Req and Resp follow from the method constant.
  co_return documentFileAnswerFromWire(co_await call("Markdown 转 Word 失败: ", kMarkdownToWord,
                          docInOut<docpb::MarkdownToWordRequest>(inputPath, outputPath), kLongOperationDeadline));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::markdownToPDF(QString inputPath,
                                                                                     QString outputPath) {
  co_return documentFileAnswerFromWire(co_await call("Markdown 转 PDF 失败: ", kMarkdownToPdf,
                          docInOut<docpb::MarkdownToPDFRequest>(inputPath, outputPath), kLongOperationDeadline));
}

QCoro::Task<DocumentFilesAnswer> DocumentAdvancedGrpcService::pptToImages(QString inputPath, QString outputDir,
                                                                                 QString format) {
  // Unlike pdfToImages, this has no resolution or page selection to send; the caller chooses just
  // the format and the directory.
  docpb::PPTToImagesRequest request;
  request.set_input_file(toStd(inputPath));
  request.set_output_dir(toStd(outputDir));
  request.set_format(toStd(format));
  co_return documentFilesAnswerFromWire(co_await call("PPT 转图片失败: ", kPptToImages, std::move(request), kLongOperationDeadline));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::pptToPDF(QString inputPath, QString outputPath) {
  co_return documentFileAnswerFromWire(co_await call("PPT 转 PDF 失败: ", kPptToPdf, docInOut<docpb::PPTToPDFRequest>(inputPath, outputPath),
                          kLongOperationDeadline));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::excelToCSV(QString inputPath, QString outputPath) {
  // Kept in a local variable because this message has one more field to set than docInOut fills.
  auto request = docInOut<docpb::ExcelToCSVRequest>(inputPath, outputPath);
  request.set_sheet_name("");
  co_return documentFileAnswerFromWire(co_await call("Excel 转 CSV 失败: ", kExcelToCsv, std::move(request), kLongOperationDeadline));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::excelToPDF(QString inputPath, QString outputPath) {
  co_return documentFileAnswerFromWire(co_await call("Excel 转 PDF 失败: ", kExcelToPdf, docInOut<docpb::ExcelToPDFRequest>(inputPath, outputPath),
                          kLongOperationDeadline));
}

QCoro::Task<DocumentFilesAnswer> DocumentAdvancedGrpcService::extractWordImages(QString inputPath,
                                                                                             QString outputDir) {
  docpb::ExtractWordImagesRequest request;
  request.set_input_file(toStd(inputPath));
  request.set_output_dir(toStd(outputDir));
  // Although it yields several files, this runs under the 600 s deadline, not the 1800 s one used
  // for rendering pages or slides.
  co_return documentFilesAnswerFromWire(co_await call("提取 Word 图片失败: ", kExtractWordImages, std::move(request), kPdfOperationDeadline));
}

QCoro::Task<DocumentTextAnswer> DocumentAdvancedGrpcService::extractWordText(QString inputPath) {
  docpb::ExtractWordTextRequest request;
  // The Word request takes input_file, while the general extractText fills file_path; the answers
  // are decoded alike.
  request.set_input_file(toStd(inputPath));
  co_return documentTextAnswerFromWire(co_await call("提取 Word 文本失败: ", kExtractWordText, std::move(request), kPdfOperationDeadline));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::wordToMarkdown(QString inputPath,
                                                                                       QString outputPath) {
  // Uses the 600 s deadline, in contrast to wordToPDF below, which gets 1800 s.
  co_return documentFileAnswerFromWire(co_await call("Word 转 Markdown 失败: ", kWordToMarkdown,
                          docInOut<docpb::WordToMarkdownRequest>(inputPath, outputPath), kPdfOperationDeadline));
}

QCoro::Task<DocumentFileAnswer> DocumentAdvancedGrpcService::wordToPDF(QString inputPath, QString outputPath) {
  co_return documentFileAnswerFromWire(co_await call("Word 转 PDF 失败: ", kWordToPdf, docInOut<docpb::WordToPDFRequest>(inputPath, outputPath),
                          kLongOperationDeadline));
}

namespace {

// Adapts the transport stream to the PdfOcrStream interface, so that holders can cancel and poll
// without seeing a connection type. It adds no state: both methods forward to the stream it owns,
// which must not be null.
class GrpcPdfOcrStream final : public PdfOcrStream {
 public:
  explicit GrpcPdfOcrStream(std::unique_ptr<core::connection::ServerStream> stream) : stream_(std::move(stream)) {}
  void cancel() override { stream_->cancel(); }
  [[nodiscard]] bool isFinished() const override { return stream_->isFinished(); }

 private:
  // Sole owner of the transport stream, which is destroyed together with this wrapper.
  std::unique_ptr<core::connection::ServerStream> stream_;
};

}  // namespace

// An ordinary function, not a coroutine: a missing channel throws StateError straight to the
// caller before a stream exists. Once the stream is open, its outcome goes to onFinished instead;
// this code neither throws nor logs it.
std::unique_ptr<PdfOcrStream> DocumentAdvancedGrpcService::streamPdfOCR(QString inputPath, PDFOCRReader mode,
                                                                       QString spaceId, QString vlmProviderId,
                                                                       PdfOcrHandlers handlers) {
  const auto stub = client();
  docpb::PDFOCRRequest request;
  request.set_input_file(toStd(inputPath));
  // The recognition language is fixed to Chinese; callers choose the reader, the space and the
  // provider.
  request.set_language("zh");
  request.set_mode(pdfOcrModeToWire(mode));
  request.set_space_id(toStd(spaceId));
  request.set_vlm_provider_id(toStd(vlmProviderId));
  // Callers have no parameter for concurrency or shard size; both are fixed at 0.
  request.set_concurrency(0);
  request.set_batch_shard_size(0);
  const auto options = createCallOptions(std::chrono::duration_cast<std::chrono::milliseconds>(kLongOperationDeadline));
  // The handlers are moved into the two lambdas because the parameter is gone once this function
  // returns, while events keep arriving later.
  core::connection::StreamHandlers<docpb::PDFOCREvent> wire{
      .onMessage = [onEvent = std::move(handlers.onEvent)](docpb::PDFOCREvent event) {
        // A caller may leave a handler empty; the check matters because calling an empty
        // std::function throws std::bad_function_call.
        if (onEvent) onEvent(pdfOcrEventFromWire(event));
      },
      .onFinished = [onFinished = std::move(handlers.onFinished)](const core::connection::RpcStatus& status) {
        if (!onFinished) return;
        // An OK status becomes nullopt, so an empty optional means success and a filled one holds
        // the status to report.
        onFinished(status.status.ok() ? std::nullopt
                                      : std::optional<core::services::GrpcStatusError>(
                                            core::services::GrpcStatusError(status.status)));
      }};
  // The lambda captures locals by reference and moves the request and the handlers out of them. It
  // must therefore run before this function returns, and only once: a second run would send a
  // request that has already been moved from.
  return std::make_unique<GrpcPdfOcrStream>(
      core::connection::WatchReopener::openOnce(stub, [&](const core::connection::StreamKey& key) {
        return stub.serverStream(key, kStreamPdfOcr, std::move(request), std::move(wire), options);
      }));
}

// Gives callers the shared service as the plain interface, so they depend on DocumentOperations
// and not on gRPC.
DocumentOperations& documentOperations() { return DocumentAdvancedGrpcService::instance(); }

}  // namespace features::document_tools
