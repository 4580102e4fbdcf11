#pragma once

// The operations of the single-file document tools: each turns one node-agent answer into the
// page's SingleFileToolResult. A thrown transport failure is not caught here: the page shows it.

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/tools/document/presentation/pages/single_file_tool/single_file_tool_naming.h"
#include "vantrel/facade/document/markdown_and_general.pb.h"
#include "vantrel/facade/document/office_convert.pb.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace features::document_tools {

class DocumentAdvancedGrpcService;

// "PDF", "Word", …, "文本", …; "未知" for any other value. Fixed texts, not looked up.
[[nodiscard]] QString documentTypeLabel(int documentType);
// The report of the document information tool: one fact a line, no line feed at the end.
[[nodiscard]] QString formatDocumentInfo(const vantrel::facade::document::DocumentInfo& info);

// success and outputFile as answered; the error's safe public message when there is one.
template <class Response>
[[nodiscard]] SingleFileToolResult genericDocumentAnswer(const Response& response) {
  SingleFileToolResult result{.success = response.success(), .outputPath = QString::fromStdString(response.output_file())};
  if (response.has_error()) result.errorMessage = core::services::safePublicMessage(response.error());
  return result;
}

// A text answer: on success the text is written to a free name from outputPath (never over a
// file) and that path is the result; on failure the error's safe message, else fallbackFailure.
template <class Response>
[[nodiscard]] SingleFileToolResult textDocumentAnswer(const Response& response, const QString& text,
                                                      const QString& outputPath, const QString& fallbackFailure);

// An answer of image files: the first file written, or the output folder when there is none.
template <class Response>
[[nodiscard]] SingleFileToolResult imageFilesAnswer(const Response& response, const QString& outputFolder) {
  SingleFileToolResult result{.success = response.success(),
                              .outputPath = response.image_files_size() > 0
                                                ? QString::fromStdString(response.image_files(0))
                                                : outputFolder};
  if (response.has_error()) result.errorMessage = core::services::safePublicMessage(response.error());
  return result;
}

QCoro::Task<SingleFileToolResult> extractWordTextTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                      QString outputPath, QString fallbackFailure);
QCoro::Task<SingleFileToolResult> extractTextTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                  QString outputPath, QString fallbackFailure);
QCoro::Task<SingleFileToolResult> documentInfoTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                   QString outputPath, QString fallbackFailure);
// The node agent names and writes the images into the folder of outputPath.
QCoro::Task<SingleFileToolResult> extractWordImagesTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                        QString outputPath);
QCoro::Task<SingleFileToolResult> pptToImagesTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                  QString outputPath);

// A blank user password is refused with `missingPasswordMessage` and nothing is sent; both
// passwords go out trimmed (the owner password may be empty).
QCoro::Task<SingleFileToolResult> encryptPdfTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                 QString outputPath, QString userPassword, QString ownerPassword,
                                                 QString missingPasswordMessage);
QCoro::Task<SingleFileToolResult> decryptPdfTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                 QString outputPath, QString password,
                                                 QString missingPasswordMessage);

}  // namespace features::document_tools
