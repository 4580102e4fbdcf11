#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace features::agent {

enum class ConversationSaveOutcome { saved, cancelled };
// The result of the chat page's export action.
enum class ConversationExportActionOutcome { saved, cancelled, failed, noContent };

// A file system failure of writing an export.
class ConversationWriteError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the chat page saves an exported conversation: the user picks the file, the text is written.
class ConversationExportService {
 public:
  virtual ~ConversationExportService() = default;
  // A write failure is raised to the caller.
  virtual QCoro::Task<ConversationSaveOutcome> saveMarkdown(QString markdown, QString dialogTitle,
                                                            QString suggestedFileName) = 0;
};

}  // namespace features::agent
