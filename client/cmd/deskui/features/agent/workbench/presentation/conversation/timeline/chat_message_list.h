#pragma once

// The timeline of the current thread, placed by the chat page above the composer: a placeholder
// while the list loads, a short error with retry when it failed, a welcome panel with quick
// prompts for an empty thread, else the lazily built column of bubbles that follows a streamed
// answer.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/agent/domain/models/chat_message.h"
#include "features/agent/domain/session/message_list.h"
#include "features/agent/workbench/presentation/conversation/references/reference_download.h"

#include <QString>
#include <QUrl>

#include <exception>
#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace features::agent::conversation {

class ChatTimelineView;

// Asks the user for the skill secrets a regeneration needs; the composer's secret dialog is wired
// in here by the chat page. Without one, a regeneration that needs secrets is abandoned.
extern const core::state::Provider<SecretRequest> regenerationSecretCollectorProvider;

// Opens an http or https link in the system browser; tests replace it.
void openInSystemBrowser(const QUrl& url);
extern const core::state::Provider<std::function<void(const QUrl&)>> conversationUrlOpenerProvider;

// A load failure as the error panel shows it: the public message without a leading
// "Exception: ", cut to 180 characters and "...".
[[nodiscard]] QString shortLoadError(const QString& publicMessage);

// Which placeholder bubbles fit a height: user 160, other 280, user 200 (widths), then the spinner.
[[nodiscard]] QList<int> skeletonBubbleWidths(int height);

class ChatMessageSkeleton final : public QWidget {
 public:
  explicit ChatMessageSkeleton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ChatMessageList final : public core::state::ConsumerWidget {
 public:
  explicit ChatMessageList(QWidget* parent = nullptr);
  ~ChatMessageList() override;

  [[nodiscard]] ChatTimelineView* timeline() const { return timeline_; }

 protected:
  void updateView() override;
  void attachedToScope() override;

 private:
  void setupPanels();
  void setupActions();
  void handleMessageListChanged(const core::state::AsyncValue<QList<ChatMessage>>* previous,
                                const core::state::AsyncValue<QList<ChatMessage>>& next);
  void sendQuickPrompt(const QString& prompt);
  QCoro::Task<> regenerate(QString messageId);
  QCoro::Task<> rate(QString messageId, int rating);

  QStackedLayout* stack_ = nullptr;
  ChatMessageSkeleton* skeleton_ = nullptr;
  QWidget* errorPanel_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* welcome_ = nullptr;
  QWidget* welcomeEmblem_ = nullptr;
  QLabel* welcomeTitle_ = nullptr;
  QLabel* welcomeText_ = nullptr;
  QList<QPushButton*> prompts_;
  ChatTimelineView* timeline_ = nullptr;
  ReferenceDownloadRegistry downloads_;
  std::optional<core::i18n::I18nService> lastTable_;
  bool tableSeen_ = false;
};

}  // namespace features::agent::conversation
