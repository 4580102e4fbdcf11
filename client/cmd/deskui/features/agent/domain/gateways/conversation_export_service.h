#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace features::agent {

enum class ConversationSaveOutcome { saved, cancelled };
// The result of the chat page's export action.
enum class ConversationExportActionOutcome { saved, cancelled, failed, noContent };

// Where the chat page saves an exported conversation: the user picks the file, the text is written.
class ConversationExportService {
 public:
  virtual ~ConversationExportService() = default;
  // A write failure is raised to the caller: core::file::LocalFileError for a local cause.
  virtual QCoro::Task<ConversationSaveOutcome> saveMarkdown(QString markdown, QString dialogTitle,
                                                            QString suggestedFileName) = 0;
};

}  // namespace features::agent
