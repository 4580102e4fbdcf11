#pragma once

#include "features/agent/domain/gateways/conversation_export_service.h"

#include <functional>
#include <optional>

namespace features::agent {

// Asks with the platform's save-file dialog (one allowed extension, "md") and writes UTF-8,
// replacing the file whole; a failed write leaves it as it was and throws core::file::LocalFileError.
class FileConversationExportService final : public ConversationExportService {
 public:
  // The chosen path, or none when the user cancelled; the dialog unless replaced (tests).
  using PathPicker = std::function<std::optional<QString>(const QString& title, const QString& suggestedFileName)>;

  FileConversationExportService();
  explicit FileConversationExportService(PathPicker picker) : picker_(std::move(picker)) {}

  QCoro::Task<ConversationSaveOutcome> saveMarkdown(QString markdown, QString dialogTitle,
                                                    QString suggestedFileName) override;

 private:
  PathPicker picker_;
};

}  // namespace features::agent
