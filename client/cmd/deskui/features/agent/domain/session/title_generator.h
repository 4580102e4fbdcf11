#pragma once

// Local titles for new tasks and projects, made from the user's request without a language model,
// and stored only while the thread still has a placeholder title. One naming at a time per
// generator; a newer naming or dispose makes an older one stop at its next check.

#include "core/log/log.h"
#include "core/state/state.h"
#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace features::agent {

// How a local naming of a project ended; only `written` stored a title.
// keptOther: the node agent stored another title than the one asked, which shows.
enum class ProjectTitleOutcome { written, noRequest, blankTitle, listNotLoaded, keptOther };

class TitleGenerator final {
 public:
  explicit TitleGenerator(core::state::Ref ref) : ref_(std::move(ref)) {}
  TitleGenerator(const TitleGenerator&) = delete;
  TitleGenerator& operator=(const TitleGenerator&) = delete;

  // Starts in the background and returns at once.
  void autoGenerateThreadTitle(QList<ChatMessage> messages, QString projectId, QString threadId);
  // Completes when the title is stored, or answers why none was; failures reach the caller.
  QCoro::Task<ProjectTitleOutcome> generateTitleForProject(ChatProject project, QList<ChatMessage> messages);
  void dispose();

  [[nodiscard]] bool isBusy() const { return busy_; }

  // The user's request behind the latest completed answer.
  [[nodiscard]] static std::optional<ChatMessage> completedTitleSource(const QList<ChatMessage>& messages);
  [[nodiscard]] static QString buildLocalTaskTitle(const QString& text);
  [[nodiscard]] static bool canAutoNameThread(const ChatThread& thread, const QString& projectId,
                                              const QString& threadId);
  [[nodiscard]] static bool isPlaceholderTitle(const QString& title);

 private:
  using Token = std::shared_ptr<int>;
  QCoro::Task<> nameThread(Token token, QString title, QString projectId, QString threadId);
  void finish(const Token& token);

  core::state::Ref ref_;
  bool busy_ = false;
  Token current_;
  // Expires with the generator; its coroutines test it after every wait.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  core::log::TaggedLogger log_{QStringLiteral("TitleGen")};
};

}  // namespace features::agent
