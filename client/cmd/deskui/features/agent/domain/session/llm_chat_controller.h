#pragma once

// The chat page's commands beyond single messages: a new project for a chosen folder, clearing
// the thread, the Markdown export of the conversation, the diagnostic export and the model
// provider switch. Every command catches its own failures; the last one's text is kept in
// exportErrorProvider.

#include "core/feedback/caught_failure.h"
#include "core/feedback/app_feedback.h"
#include "core/state/state.h"
#include "features/agent/domain/gateways/conversation_export_service.h"
#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/services/diagnostic_export.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace core::file {
class LocalFileError;
}

namespace features::agent {

// The process-wide export service (the native save dialog); defined by the chat session data
// library.
[[nodiscard]] std::shared_ptr<ConversationExportService> processConversationExportService();
extern const core::state::Provider<std::shared_ptr<ConversationExportService>> conversationExportServiceProvider;

class ExportErrorNotifier final : public core::state::Notifier<std::optional<QString>> {
 public:
  std::optional<QString> build() override { return std::nullopt; }
  void set(QString text) { setState(std::move(text)); }
  void clear() { setState(std::nullopt); }
};
extern const core::state::NotifierProvider<ExportErrorNotifier> exportErrorProvider;

// The texts of the export document, looked up by the caller.
struct ConversationExportTexts final {
  QString exportedAt;
  QString userRole;
  QString assistantRole;
  QString tokens;
};

[[nodiscard]] QString buildConversationMarkdown(const QString& title, const QList<ChatMessage>& messages,
                                                const QDateTime& exportedAt, const ConversationExportTexts& texts);
// The nine characters a file name cannot hold become "_".
[[nodiscard]] QString exportFileStem(const QString& title);

class LLMChatController final {
 public:
  explicit LLMChatController(core::state::Ref ref) : ref_(std::move(ref)) {}

  QCoro::Task<> createNewSession(QString title, QString workspacePath);
  // "clear" and "export"; every other value does nothing.
  QCoro::Task<> handleMenuAction(QString action);
  QCoro::Task<ConversationExportActionOutcome> exportConversation();
  QCoro::Task<> exportDiagnostic(DiagnosticExportOptions options);
  QCoro::Task<> switchProvider(QString projectId, QString providerId);

 private:
  QCoro::Task<> clearThread();
  [[nodiscard]] QString text(const QString& key, const QString& error = {}, bool withError = false);
  [[nodiscard]] core::feedback::CaughtFailure localFailureMessage(const core::file::LocalFileError& error);
  void reportError(const QString& text, bool feedback,
                   core::feedback::AppFeedbackFailureOrigin origin = core::feedback::AppFeedbackFailureOrigin::service);
  // A failure whose text tells a caught failure's public text: posted with what that text names.
  void reportError(const core::feedback::CaughtFailure& failure, bool feedback);
  core::state::Ref ref_;
};

extern const core::state::Provider<std::shared_ptr<LLMChatController>> llmChatControllerProvider;

}  // namespace features::agent
