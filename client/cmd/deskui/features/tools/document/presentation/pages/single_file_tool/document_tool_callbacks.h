#pragma once

// The operations of the single-file document tools: each turns one node-agent answer into the
// page's SingleFileToolResult. A thrown transport failure is not caught here: the page shows it.

#include "features/tools/document/presentation/pages/single_file_tool/single_file_tool_naming.h"
#include "features/tools/document/services/document_operations.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace features::document_tools {

// "PDF", "Word", …, "文本", …; "未知" for any other value. Fixed texts, not looked up.
[[nodiscard]] QString documentTypeLabel(DocumentType documentType);
// The report of the document information tool: one fact a line, no line feed at the end.
[[nodiscard]] QString formatDocumentInfo(const DocumentInfo& info);

// success and outputFile as answered; the error's safe public message when there is one.
[[nodiscard]] SingleFileToolResult genericDocumentAnswer(const DocumentFileAnswer& answer);

// A text answer: on success the text is written to a free name from outputPath (never over a
// file) and that path is the result; on failure the error's safe message, else fallbackFailure.
[[nodiscard]] SingleFileToolResult textDocumentAnswer(bool success, const std::optional<QString>& errorMessage,
                                                      const QString& text, const QString& outputPath,
                                                      const QString& fallbackFailure);

// An answer of image files: the first file written, or the output folder when there is none.
[[nodiscard]] SingleFileToolResult imageFilesAnswer(const DocumentFilesAnswer& answer, const QString& outputFolder);

QCoro::Task<SingleFileToolResult> extractWordTextTool(DocumentOperations& gateway, QString inputPath,
                                                      QString outputPath, QString fallbackFailure);
QCoro::Task<SingleFileToolResult> extractTextTool(DocumentOperations& gateway, QString inputPath, QString outputPath,
                                                  QString fallbackFailure);
QCoro::Task<SingleFileToolResult> documentInfoTool(DocumentOperations& gateway, QString inputPath, QString outputPath,
                                                   QString fallbackFailure);
// The node agent names and writes the images into the folder of outputPath.
QCoro::Task<SingleFileToolResult> extractWordImagesTool(DocumentOperations& gateway, QString inputPath,
                                                        QString outputPath);
QCoro::Task<SingleFileToolResult> pptToImagesTool(DocumentOperations& gateway, QString inputPath, QString outputPath);

// A blank user password is refused with `missingPasswordMessage` and nothing is sent; both
// passwords go out trimmed (the owner password may be empty).
QCoro::Task<SingleFileToolResult> encryptPdfTool(DocumentOperations& gateway, QString inputPath, QString outputPath,
                                                 QString userPassword, QString ownerPassword,
                                                 QString missingPasswordMessage);
QCoro::Task<SingleFileToolResult> decryptPdfTool(DocumentOperations& gateway, QString inputPath, QString outputPath,
                                                 QString password, QString missingPasswordMessage);

}  // namespace features::document_tools
