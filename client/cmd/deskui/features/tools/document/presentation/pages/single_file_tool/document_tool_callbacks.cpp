/*
 * Runs one document operation for each tool through the gateway and folds the answer into a
 * SingleFileToolResult. The tools that yield text get it back in the answer and write the file
 * here, through textDocumentAnswer. The image and password tools instead send a destination along
 * and report the paths they are answered. The functions share no state. The tools are coroutines
 * that hold the gateway by reference across their wait, so it must outlive the returned task.
 */
#include "features/tools/document/presentation/pages/single_file_tool/document_tool_callbacks.h"

#include "core/file/format_utils.h"
#include "core/file/safe_output_file.h"

#include <QFileInfo>
#include <QStringList>

namespace features::document_tools {

QString documentTypeLabel(DocumentType documentType) {
  switch (documentType) {
    case DocumentType::pdf: return QStringLiteral("PDF");
    case DocumentType::word: return QStringLiteral("Word");
    case DocumentType::excel: return QStringLiteral("Excel");
    case DocumentType::ppt: return QStringLiteral("PPT");
    case DocumentType::markdown: return QStringLiteral("Markdown");
    case DocumentType::txt: return QStringLiteral("文本");  // visible-text-ok: fixed label of the report file
    case DocumentType::rtf: return QStringLiteral("RTF");
    case DocumentType::html: return QStringLiteral("HTML");
    case DocumentType::epub: return QStringLiteral("EPUB");
    // The value may lie outside the named enumerators, such as 42 cast to DocumentType, so the
    // default covers that as well as unspecified.
    default: return QStringLiteral("未知");  // visible-text-ok: fixed label of the report file
  }
}

// The four lines of the initial list are written even when their values are empty. After them a
// count of 0 or an empty string counts as unknown and leaves no line, so the number of lines
// varies with the document.
QString formatDocumentInfo(const DocumentInfo& info) {
  QStringList lines{QStringLiteral("文件名称: ") + info.fileName,  // visible-text-ok: report file wording
                    QStringLiteral("文件路径: ") + info.filePath,  // visible-text-ok: report file wording
                    QStringLiteral("文件类型: ") + documentTypeLabel(info.documentType),  // visible-text-ok: report file wording
                    QStringLiteral("文件大小: ") + core::file::formatBytes(info.fileSize)};  // visible-text-ok: report file wording
  if (info.pageCount > 0) lines << QStringLiteral("页数: ") + QString::number(info.pageCount);  // visible-text-ok: report file wording
  if (info.wordCount > 0) lines << QStringLiteral("词数: ") + QString::number(info.wordCount);  // visible-text-ok: report file wording
  if (info.charCount > 0) lines << QStringLiteral("字符数: ") + QString::number(info.charCount);  // visible-text-ok: report file wording
  if (!info.title.isEmpty()) lines << QStringLiteral("标题: ") + info.title;  // visible-text-ok: report file wording
  if (!info.author.isEmpty()) lines << QStringLiteral("作者: ") + info.author;  // visible-text-ok: report file wording
  if (!info.subject.isEmpty()) lines << QStringLiteral("主题: ") + info.subject;  // visible-text-ok: report file wording
  if (!info.creator.isEmpty()) lines << QStringLiteral("创建工具: ") + info.creator;  // visible-text-ok: report file wording
  if (!info.metadata.isEmpty()) {
    // The empty string turns into a blank line when the list is joined, which sets the metadata
    // apart from the facts above.
    lines << QString() << QStringLiteral("元数据:");  // visible-text-ok: report file wording
    // The wire's map has no order of its own, so entries go by their line.
    QStringList entries;
    for (const auto& [key, value] : info.metadata) entries << QStringLiteral("  ") + key + QStringLiteral(": ") + value;
    // Sorting makes the report the same for the same metadata. The comparison is case-sensitive,
    // so a key starting with "Z" comes before one starting with "a".
    entries.sort();
    lines << entries;
  }
  return lines.join(QLatin1Char('\n'));
}

// No fallback text is added here: a failure answered without an error leaves errorMessage empty,
// and the caller has to cope with that.
SingleFileToolResult genericDocumentAnswer(const DocumentFileAnswer& answer) {
  return {.success = answer.success, .outputPath = answer.outputFile, .errorMessage = answer.errorMessage};
}

SingleFileToolResult textDocumentAnswer(bool success, const std::optional<QString>& errorMessage, const QString& text,
                                        const QString& outputPath, const QString& fallbackFailure) {
  if (!success) {
    // Nothing is written on failure and the proposed path is handed back. The fallback replaces
    // only an absent message; one that is present but empty is kept.
    return {.success = false, .outputPath = outputPath, .errorMessage = errorMessage.value_or(fallbackFailure)};
  }
  // The result takes the path that writeString returns, not outputPath, because the two differ
  // when the wanted name is already in use.
  return {.success = true, .outputPath = core::file::SafeOutputFile::writeString(outputPath, text)};
}

SingleFileToolResult imageFilesAnswer(const DocumentFilesAnswer& answer, const QString& outputFolder) {
  return {.success = answer.success,
          .outputPath = answer.files.isEmpty() ? outputFolder : answer.files.first(),
          .errorMessage = answer.errorMessage};
}

// The strings are taken by value because the coroutine uses outputPath and fallbackFailure after
// its wait, when a caller's temporaries may be gone.
QCoro::Task<SingleFileToolResult> extractWordTextTool(DocumentOperations& gateway, QString inputPath,
                                                      QString outputPath, QString fallbackFailure) {
  const auto response = co_await gateway.extractWordText(inputPath);
  co_return textDocumentAnswer(response.success, response.errorMessage, response.text, outputPath, fallbackFailure);
}

QCoro::Task<SingleFileToolResult> extractTextTool(DocumentOperations& gateway, QString inputPath,
                                                  QString outputPath, QString fallbackFailure) {
  const auto response = co_await gateway.extractText(inputPath);
  co_return textDocumentAnswer(response.success, response.errorMessage, response.text, outputPath, fallbackFailure);
}

QCoro::Task<SingleFileToolResult> documentInfoTool(DocumentOperations& gateway, QString inputPath,
                                                   QString outputPath, QString fallbackFailure) {
  const auto response = co_await gateway.getDocumentInfo(inputPath);
  // The report is built only for a successful answer; on failure the empty text is never written,
  // as textDocumentAnswer returns before using it.
  co_return textDocumentAnswer(response.success, response.errorMessage,
                               response.success ? formatDocumentInfo(response.info) : QString(), outputPath,
                               fallbackFailure);
}

QCoro::Task<SingleFileToolResult> extractWordImagesTool(DocumentOperations& gateway, QString inputPath,
                                                        QString outputPath) {
  // Only the folder of the proposed path matters, so "/d/a_output.docx" asks for images in "/d".
  // The same folder is the fallback result.
  const QString folder = QFileInfo(outputPath).absolutePath();
  const auto response = co_await gateway.extractWordImages(inputPath, folder);
  co_return imageFilesAnswer(response, folder);
}

QCoro::Task<SingleFileToolResult> pptToImagesTool(DocumentOperations& gateway, QString inputPath,
                                                  QString outputPath) {
  const QString folder = QFileInfo(outputPath).absolutePath();
  // The image format is part of this request, unlike in extractWordImagesTool.
  const auto response = co_await gateway.pptToImages(inputPath, folder, QStringLiteral("png"));
  co_return imageFilesAnswer(response, folder);
}

QCoro::Task<SingleFileToolResult> encryptPdfTool(DocumentOperations& gateway, QString inputPath,
                                                 QString outputPath, QString userPassword, QString ownerPassword,
                                                 QString missingPasswordMessage) {
  // Trimming comes before the check, so that a password of spaces counts as missing.
  const QString user = userPassword.trimmed();
  // Leaving before the co_await keeps the request from being sent. success is not set and so keeps
  // its default of false.
  if (user.isEmpty()) co_return SingleFileToolResult{.outputPath = outputPath, .errorMessage = missingPasswordMessage};
  const auto response = co_await gateway.encryptPDF(inputPath, outputPath, user, ownerPassword.trimmed());
  co_return genericDocumentAnswer(response);
}

QCoro::Task<SingleFileToolResult> decryptPdfTool(DocumentOperations& gateway, QString inputPath,
                                                 QString outputPath, QString password,
                                                 QString missingPasswordMessage) {
  // Trimmed the same way as in encryptPdfTool, so the same typed text gives the same password in
  // both tools.
  const QString trimmed = password.trimmed();
  if (trimmed.isEmpty()) co_return SingleFileToolResult{.outputPath = outputPath, .errorMessage = missingPasswordMessage};
  const auto response = co_await gateway.decryptPDF(inputPath, outputPath, trimmed);
  co_return genericDocumentAnswer(response);
}

}  // namespace features::document_tools
