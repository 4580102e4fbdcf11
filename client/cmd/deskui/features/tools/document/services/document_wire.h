#pragma once

// The document operations' answers read from the wire, one reading per kind of answer. Errors
// become their safe public message; enum numbers the client does not know are kept as sent.

#include "features/tools/document/services/document_operations.h"

#include "vantrel/facade/document/markdown_and_general.pb.h"
#include "vantrel/facade/document/office_convert.pb.h"
#include "vantrel/facade/document/pdf_advanced.pb.h"

#include <concepts>

namespace features::document_tools {

[[nodiscard]] std::optional<QString> documentErrorMessage(bool hasError, const vantrel::client::common::Error& error);

// Any answer of one written file: success, output_file and error.
template <class Response>
  requires requires(const Response& r) { r.output_file(); }
[[nodiscard]] DocumentFileAnswer documentFileAnswerFromWire(const Response& response) {
  return {.success = response.success(),
          .outputFile = QString::fromStdString(response.output_file()),
          .errorMessage = documentErrorMessage(response.has_error(), response.error())};
}

[[nodiscard]] DocumentFilesAnswer documentFilesAnswerFromWire(const vantrel::facade::document::PDFToImagesResponse& response);
[[nodiscard]] DocumentFilesAnswer documentFilesAnswerFromWire(const vantrel::facade::document::PPTToImagesResponse& response);
[[nodiscard]] DocumentFilesAnswer documentFilesAnswerFromWire(
    const vantrel::facade::document::ExtractWordImagesResponse& response);
[[nodiscard]] DocumentTextAnswer documentTextAnswerFromWire(const vantrel::facade::document::ExtractTextResponse& response);
[[nodiscard]] DocumentTextAnswer documentTextAnswerFromWire(
    const vantrel::facade::document::ExtractWordTextResponse& response);
[[nodiscard]] DocumentInfoAnswer documentInfoAnswerFromWire(
    const vantrel::facade::document::GetDocumentInfoResponse& response);
[[nodiscard]] PdfSignatureVerdict pdfSignatureVerdictFromWire(
    const vantrel::facade::document::VerifyPDFSignatureResponse& response);
[[nodiscard]] PdfOcrEvent pdfOcrEventFromWire(const vantrel::facade::document::PDFOCREvent& event);

[[nodiscard]] vantrel::facade::document::PageRange pageRangeToWire(const PdfPageRange& range);
// Always a text watermark.
[[nodiscard]] vantrel::facade::document::WatermarkConfig watermarkToWire(const PdfTextWatermark& watermark);
[[nodiscard]] vantrel::facade::document::PDFOCRMode pdfOcrModeToWire(PDFOCRReader reader);

}  // namespace features::document_tools
