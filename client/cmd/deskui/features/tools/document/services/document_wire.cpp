/*
 * Translates between the protobuf messages of the document service and the plain types the pages
 * use. Answers and events come in through the FromWire functions, which copy field by field and
 * pass each error through documentErrorMessage; ranges, watermarks and the reader mode go out
 * through the ToWire functions. Enums cross by a bare cast in both directions, which holds only
 * because the assertions at the top tie the numbers together. Nothing is validated or logged here,
 * and no state is kept.
 */
#include "features/tools/document/services/document_wire.h"

#include "core/services/public_failure_wire.h"
#include "protocol/common/wire.h"

namespace features::document_tools {

namespace docpb = vantrel::facade::document;

// Backs the cast in documentInfoAnswerFromWire: a number changed on either side stops the build
// instead of mislabelling documents. A value newly added to the wire is not noticed here and
// arrives as its bare number.
static_assert(static_cast<int>(DocumentType::unspecified) == docpb::DOCUMENT_TYPE_UNSPECIFIED &&
              static_cast<int>(DocumentType::pdf) == docpb::DOCUMENT_TYPE_PDF &&
              static_cast<int>(DocumentType::word) == docpb::DOCUMENT_TYPE_WORD &&
              static_cast<int>(DocumentType::excel) == docpb::DOCUMENT_TYPE_EXCEL &&
              static_cast<int>(DocumentType::ppt) == docpb::DOCUMENT_TYPE_PPT &&
              static_cast<int>(DocumentType::markdown) == docpb::DOCUMENT_TYPE_MARKDOWN &&
              static_cast<int>(DocumentType::txt) == docpb::DOCUMENT_TYPE_TXT &&
              static_cast<int>(DocumentType::rtf) == docpb::DOCUMENT_TYPE_RTF &&
              static_cast<int>(DocumentType::html) == docpb::DOCUMENT_TYPE_HTML &&
              static_cast<int>(DocumentType::epub) == docpb::DOCUMENT_TYPE_EPUB);
// Backs the outgoing cast in watermarkToWire; with a mismatch the watermark would land in another
// place without any error.
static_assert(static_cast<int>(WatermarkPlace::center) == docpb::WATERMARK_POSITION_CENTER &&
              static_cast<int>(WatermarkPlace::topLeft) == docpb::WATERMARK_POSITION_TOP_LEFT &&
              static_cast<int>(WatermarkPlace::topRight) == docpb::WATERMARK_POSITION_TOP_RIGHT &&
              static_cast<int>(WatermarkPlace::bottomLeft) == docpb::WATERMARK_POSITION_BOTTOM_LEFT &&
              static_cast<int>(WatermarkPlace::bottomRight) == docpb::WATERMARK_POSITION_BOTTOM_RIGHT &&
              static_cast<int>(WatermarkPlace::tile) == docpb::WATERMARK_POSITION_TILE);
// Backs the outgoing cast in pdfOcrModeToWire.
static_assert(static_cast<int>(PDFOCRReader::plugin) == docpb::PDF_OCR_MODE_PLUGIN &&
              static_cast<int>(PDFOCRReader::vlm) == docpb::PDF_OCR_MODE_VLM);
// Backs the incoming cast in pdfOcrEventFromWire, by whose result a handler tells progress from
// the end or an error.
static_assert(static_cast<int>(PdfOcrEventType::unspecified) == docpb::PDF_OCR_EVENT_TYPE_UNSPECIFIED &&
              static_cast<int>(PdfOcrEventType::started) == docpb::PDF_OCR_EVENT_TYPE_STARTED &&
              static_cast<int>(PdfOcrEventType::rendering) == docpb::PDF_OCR_EVENT_TYPE_RENDERING &&
              static_cast<int>(PdfOcrEventType::pageStarted) == docpb::PDF_OCR_EVENT_TYPE_PAGE_STARTED &&
              static_cast<int>(PdfOcrEventType::pageCompleted) == docpb::PDF_OCR_EVENT_TYPE_PAGE_COMPLETED &&
              static_cast<int>(PdfOcrEventType::completed) == docpb::PDF_OCR_EVENT_TYPE_COMPLETED &&
              static_cast<int>(PdfOcrEventType::error) == docpb::PDF_OCR_EVENT_TYPE_ERROR);

namespace {

using protocol::common::fromStd;

// A template, so that it takes any repeated string field that has a size and can be iterated;
// order and duplicates are kept.
template <class Files>
QStringList textsOf(const Files& files) {
  QStringList out;
  out.reserve(files.size());
  for (const auto& file : files) out.append(fromStd(file));
  return out;
}

}  // namespace

// Presence comes as a separate flag because the protobuf getter returns a default message for an
// unset error, which would look like a real but empty one. The success flag plays no part, so an
// answer can carry both success and a message.
std::optional<QString> documentErrorMessage(bool hasError, const vantrel::client::common::Error& error) {
  if (!hasError) return std::nullopt;
  return core::services::safePublicMessage(error);
}

// The overloads share one name and are picked by response type. They differ in the field they
// read: output_files here, image_files in the two below.
DocumentFilesAnswer documentFilesAnswerFromWire(const docpb::PDFToImagesResponse& response) {
  return {.success = response.success(),
          .files = textsOf(response.output_files()),
          .errorMessage = documentErrorMessage(response.has_error(), response.error())};
}

DocumentFilesAnswer documentFilesAnswerFromWire(const docpb::PPTToImagesResponse& response) {
  return {.success = response.success(),
          .files = textsOf(response.image_files()),
          .errorMessage = documentErrorMessage(response.has_error(), response.error())};
}

DocumentFilesAnswer documentFilesAnswerFromWire(const docpb::ExtractWordImagesResponse& response) {
  return {.success = response.success(),
          .files = textsOf(response.image_files()),
          .errorMessage = documentErrorMessage(response.has_error(), response.error())};
}

// An empty text is passed on as it is; only success and errorMessage tell a failure from a
// document without text.
DocumentTextAnswer documentTextAnswerFromWire(const docpb::ExtractTextResponse& response) {
  return {.success = response.success(),
          .text = fromStd(response.text()),
          .errorMessage = documentErrorMessage(response.has_error(), response.error())};
}

DocumentTextAnswer documentTextAnswerFromWire(const docpb::ExtractWordTextResponse& response) {
  return {.success = response.success(),
          .text = fromStd(response.text()),
          .errorMessage = documentErrorMessage(response.has_error(), response.error())};
}

DocumentInfoAnswer documentInfoAnswerFromWire(const docpb::GetDocumentInfoResponse& response) {
  // When the response carries no info, protobuf hands out a default instance, so the answer gets
  // empty strings and zeros rather than failing. Callers should look at success before using them.
  const auto& info = response.info();
  DocumentInfoAnswer answer{.success = response.success(),
                            .info = {.filePath = fromStd(info.file_path()),
                                     .fileName = fromStd(info.file_name()),
                                     .documentType = static_cast<DocumentType>(info.document_type()),
                                     .fileSize = info.file_size(),
                                     .pageCount = info.page_count(),
                                     .wordCount = info.word_count(),
                                     .charCount = info.char_count(),
                                     .title = fromStd(info.title()),
                                     .author = fromStd(info.author()),
                                     .subject = fromStd(info.subject()),
                                     .creator = fromStd(info.creator())},
                            .errorMessage = documentErrorMessage(response.has_error(), response.error())};
  // Added after the initializer because the map has to be walked entry by entry; the list takes
  // whatever order the map yields, so nothing should rely on positions.
  for (const auto& [key, value] : info.metadata()) answer.info.metadata.append({fromStd(key), fromStd(value)});
  return answer;
}

PdfSignatureVerdict pdfSignatureVerdictFromWire(const docpb::VerifyPDFSignatureResponse& response) {
  // signatureCount is the number the node agent sent, not the length of the list filled below. The
  // overall valid flag is likewise copied, not derived from the single signatures.
  PdfSignatureVerdict verdict{.success = response.success(),
                              .valid = response.valid(),
                              .signatureCount = response.signature_count(),
                              .message = fromStd(response.message()),
                              .errorMessage = documentErrorMessage(response.has_error(), response.error())};
  // Each entry's error is a plain string copied as sent; unlike errorMessage it does not pass
  // through safePublicMessage, and it is empty rather than absent when unset.
  for (const auto& entry : response.signatures()) {
    verdict.signatures.append({.valid = entry.valid(),
                               .cryptographicValid = entry.cryptographic_valid(),
                               .trustedSpaceCertificate = entry.trusted_space_certificate(),
                               .signerName = fromStd(entry.signer_name()),
                               .reason = fromStd(entry.reason()),
                               .fingerprintSha256 = fromStd(entry.fingerprint_sha256()),
                               .error = fromStd(entry.error())});
  }
  return verdict;
}

// Fields are copied whatever the event type. An unset page_index reads as 0, the same as the first
// page, so the type must be read before the index is given a meaning.
PdfOcrEvent pdfOcrEventFromWire(const docpb::PDFOCREvent& event) {
  return {.type = static_cast<PdfOcrEventType>(event.type()),
          .progress = event.progress(),
          .pageIndex = event.page_index(),
          .pageText = fromStd(event.page_text()),
          .text = fromStd(event.text()),
          .message = fromStd(event.message()),
          .errorMessage = documentErrorMessage(event.has_error(), event.error())};
}

// Both numbers go out unchecked, so the caller must supply a valid range: {2, 5} asks for pages 2,
// 3, 4 and 5.
docpb::PageRange pageRangeToWire(const PdfPageRange& range) {
  docpb::PageRange wire;
  wire.set_start(range.start);
  wire.set_end(range.end);
  return wire;
}

docpb::WatermarkConfig watermarkToWire(const PdfTextWatermark& watermark) {
  docpb::WatermarkConfig config;
  // Set here because PdfTextWatermark has no kind of its own; it always describes text.
  config.set_type(docpb::WATERMARK_TYPE_TEXT);
  // toStdString yields UTF-8, the encoding protobuf requires of string fields, so Chinese
  // watermark text survives the trip.
  config.set_text(watermark.text.toStdString());
  config.set_font_size(watermark.fontSize);
  config.set_font_color(watermark.fontColor.toStdString());
  config.set_opacity(watermark.opacity);
  config.set_rotation(watermark.rotation);
  config.set_position(static_cast<docpb::WatermarkPosition>(watermark.position));
  return config;
}

docpb::PDFOCRMode pdfOcrModeToWire(PDFOCRReader reader) { return static_cast<docpb::PDFOCRMode>(reader); }

}  // namespace features::document_tools
