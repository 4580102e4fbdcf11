/*
 * Saves a conversation as Markdown by asking a picker for the path and then writing the text
 * there. Nothing is written until a usable path is known.
 */
#include "features/agent/data/services/conversation_export_service.h"

#include "core/widgets/file_pick.h"

#include "core/file/replace_file.h"
#include "core/utils/text_rules.h"

#include <QFileDialog>

namespace features::agent {

namespace {

std::optional<QString> pickWithDialog(const QString& title, const QString& suggestedFileName) {
  // visible-text-ok: the format's own name
  const QString path = core::widgets::pickSaveFile(nullptr, title, suggestedFileName, QStringLiteral("Markdown (*.md)"));
  // Only a null path means a cancelled dialog here; an empty one passes through and is caught by
  // the blank check in saveMarkdown.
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
  // A failed write throws out of the task, so saved is reported only after the file was replaced.
  core::file::replaceUserFile(*path, markdown.toUtf8());
  co_return ConversationSaveOutcome::saved;
}

}  // namespace features::agent
