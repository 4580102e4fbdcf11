#include "features/agent/data/services/conversation_export_service.h"

#include "core/utils/text_rules.h"

#include <QFileDialog>
#include <QSaveFile>

namespace features::agent {

namespace {

std::optional<QString> pickWithDialog(const QString& title, const QString& suggestedFileName) {
  const QString path = QFileDialog::getSaveFileName(nullptr, title, suggestedFileName, QStringLiteral("Markdown (*.md)"));
  if (path.isNull()) {
    return std::nullopt;
  }
  return path;
}

}  // namespace

FileConversationExportService::FileConversationExportService() : picker_(pickWithDialog) {}

QCoro::Task<ConversationSaveOutcome> FileConversationExportService::saveMarkdown(QString markdown, QString dialogTitle,
                                                                                 QString suggestedFileName) {
  const auto path = picker_(dialogTitle, suggestedFileName);
  if (!path || core::utils::isBlank(*path)) {
    co_return ConversationSaveOutcome::cancelled;
  }
  QSaveFile file(*path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw ConversationWriteError("the conversation file cannot be opened for writing");
  }
  const QByteArray bytes = markdown.toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    throw ConversationWriteError("the conversation file cannot be written");
  }
  co_return ConversationSaveOutcome::saved;
}

}  // namespace features::agent
