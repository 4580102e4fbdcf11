#include "features/tools/document/presentation/pages/single_file_tool/document_tool_callbacks.h"

#include "core/file/format_utils.h"
#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"

#include <QFileInfo>
#include <QStringList>

namespace features::document_tools {

namespace {
namespace toolpb = vantrel::facade::document;
}  // namespace

QString documentTypeLabel(int documentType) {
  switch (documentType) {
    case toolpb::DOCUMENT_TYPE_PDF: return QStringLiteral("PDF");
    case toolpb::DOCUMENT_TYPE_WORD: return QStringLiteral("Word");
    case toolpb::DOCUMENT_TYPE_EXCEL: return QStringLiteral("Excel");
    case toolpb::DOCUMENT_TYPE_PPT: return QStringLiteral("PPT");
    case toolpb::DOCUMENT_TYPE_MARKDOWN: return QStringLiteral("Markdown");
    case toolpb::DOCUMENT_TYPE_TXT: return QStringLiteral("文本");  // visible-text-ok: fixed label of the report file
    case toolpb::DOCUMENT_TYPE_RTF: return QStringLiteral("RTF");
    case toolpb::DOCUMENT_TYPE_HTML: return QStringLiteral("HTML");
    case toolpb::DOCUMENT_TYPE_EPUB: return QStringLiteral("EPUB");
    default: return QStringLiteral("未知");  // visible-text-ok: fixed label of the report file
  }
}

QString formatDocumentInfo(const toolpb::DocumentInfo& info) {
  const auto s = [](const std::string& text) { return QString::fromStdString(text); };
  QStringList lines{QStringLiteral("文件名称: ") + s(info.file_name()),  // visible-text-ok: report file wording
                    QStringLiteral("文件路径: ") + s(info.file_path()),  // visible-text-ok: report file wording
                    QStringLiteral("文件类型: ") + documentTypeLabel(info.document_type()),  // visible-text-ok: report file wording
                    QStringLiteral("文件大小: ") + core::file::formatBytes(info.file_size())};  // visible-text-ok: report file wording
  if (info.page_count() > 0) lines << QStringLiteral("页数: ") + QString::number(info.page_count());  // visible-text-ok: report file wording
  if (info.word_count() > 0) lines << QStringLiteral("词数: ") + QString::number(info.word_count());  // visible-text-ok: report file wording
  if (info.char_count() > 0) lines << QStringLiteral("字符数: ") + QString::number(info.char_count());  // visible-text-ok: report file wording
  if (!info.title().empty()) lines << QStringLiteral("标题: ") + s(info.title());  // visible-text-ok: report file wording
  if (!info.author().empty()) lines << QStringLiteral("作者: ") + s(info.author());  // visible-text-ok: report file wording
  if (!info.subject().empty()) lines << QStringLiteral("主题: ") + s(info.subject());  // visible-text-ok: report file wording
  if (!info.creator().empty()) lines << QStringLiteral("创建工具: ") + s(info.creator());  // visible-text-ok: report file wording
  if (!info.metadata().empty()) {
    lines << QString() << QStringLiteral("元数据:");  // visible-text-ok: report file wording
    // Protobuf maps have no order of their own; the wire order is lost, so entries go by key.
    QStringList entries;
    for (const auto& [key, value] : info.metadata()) entries << QStringLiteral("  ") + s(key) + QStringLiteral(": ") + s(value);
    entries.sort();
    lines << entries;
  }
  return lines.join(QLatin1Char('\n'));
}

template <class Response>
SingleFileToolResult textDocumentAnswer(const Response& response, const QString& text, const QString& outputPath,
                                        const QString& fallbackFailure) {
  if (!response.success()) {
    return {.success = false,
            .outputPath = outputPath,
            .errorMessage = response.has_error() ? core::services::safePublicMessage(response.error()) : fallbackFailure};
  }
  return {.success = true, .outputPath = core::file::SafeOutputFile::writeString(outputPath, text)};
}

template SingleFileToolResult textDocumentAnswer(const toolpb::ExtractWordTextResponse&, const QString&, const QString&,
                                                 const QString&);
template SingleFileToolResult textDocumentAnswer(const toolpb::ExtractTextResponse&, const QString&, const QString&,
                                                 const QString&);
template SingleFileToolResult textDocumentAnswer(const toolpb::GetDocumentInfoResponse&, const QString&,
                                                 const QString&, const QString&);

QCoro::Task<SingleFileToolResult> extractWordTextTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                      QString outputPath, QString fallbackFailure) {
  const auto response = co_await gateway.extractWordText(inputPath);
  co_return textDocumentAnswer(response, QString::fromStdString(response.text()), outputPath, fallbackFailure);
}

QCoro::Task<SingleFileToolResult> extractTextTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                  QString outputPath, QString fallbackFailure) {
  const auto response = co_await gateway.extractText(inputPath);
  co_return textDocumentAnswer(response, QString::fromStdString(response.text()), outputPath, fallbackFailure);
}

QCoro::Task<SingleFileToolResult> documentInfoTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                   QString outputPath, QString fallbackFailure) {
  const auto response = co_await gateway.getDocumentInfo(inputPath);
  co_return textDocumentAnswer(response, response.success() ? formatDocumentInfo(response.info()) : QString(),
                               outputPath, fallbackFailure);
}

QCoro::Task<SingleFileToolResult> extractWordImagesTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                        QString outputPath) {
  const QString folder = QFileInfo(outputPath).absolutePath();
  const auto response = co_await gateway.extractWordImages(inputPath, folder);
  co_return imageFilesAnswer(response, folder);
}

QCoro::Task<SingleFileToolResult> pptToImagesTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                  QString outputPath) {
  const QString folder = QFileInfo(outputPath).absolutePath();
  const auto response = co_await gateway.pptToImages(inputPath, folder, QStringLiteral("png"));
  co_return imageFilesAnswer(response, folder);
}

QCoro::Task<SingleFileToolResult> encryptPdfTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                 QString outputPath, QString userPassword, QString ownerPassword,
                                                 QString missingPasswordMessage) {
  const QString user = userPassword.trimmed();
  if (user.isEmpty()) co_return SingleFileToolResult{.outputPath = outputPath, .errorMessage = missingPasswordMessage};
  const auto response = co_await gateway.encryptPDF(inputPath, outputPath, user, ownerPassword.trimmed());
  co_return genericDocumentAnswer(response);
}

QCoro::Task<SingleFileToolResult> decryptPdfTool(DocumentAdvancedGrpcService& gateway, QString inputPath,
                                                 QString outputPath, QString password,
                                                 QString missingPasswordMessage) {
  const QString trimmed = password.trimmed();
  if (trimmed.isEmpty()) co_return SingleFileToolResult{.outputPath = outputPath, .errorMessage = missingPasswordMessage};
  const auto response = co_await gateway.decryptPDF(inputPath, outputPath, trimmed);
  co_return genericDocumentAnswer(response);
}

}  // namespace features::document_tools
