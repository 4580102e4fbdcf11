#pragma once

// The composer at the foot of the conversation: the attachment panel, the input box with the
// context bar, the growing text field, the speech controls and the send / steer-and-stop
// buttons, and the disclaimer under it. Its state lives in ChatInputState.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"

#include <QPlainTextEdit>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace core::widgets::settings_parts {
class BusySpinner;
}

namespace features::agent {

class ChatAttachmentPanel;
class ChatInputState;
class ComposerContextBar;

// The text field: Enter goes to the composer first; the IME composition is tracked for it.
class ComposerTextField final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ComposerTextField(QWidget* parent = nullptr);
  void setKeyHandler(std::function<bool(QKeyEvent*)> handler) { keyHandler_ = std::move(handler); }
  void setComposingHandler(std::function<void(bool)> handler) { composingHandler_ = std::move(handler); }
  // Grows with its text up to maxHeight, then scrolls.
  void setMaxHeight(int maxHeight);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  std::function<bool(QKeyEvent*)> keyHandler_;
  std::function<void(bool)> composingHandler_;
  int maxHeight_ = 160;
};

// 28 % of the available width clamped to 160..300.
[[nodiscard]] int composerFieldMaxHeight(int availableWidth);

class ChatInput final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ChatInput(std::optional<QString> initialText = std::nullopt, QWidget* parent = nullptr);
  ~ChatInput() override;

  // The page hands a new prompt; it never overwrites a draft.
  void setInitialText(const std::optional<QString>& text);
  // Where "/settings" and other locations are opened.
  void setNavigate(std::function<void(const QString&)> navigate);

  [[nodiscard]] ChatInputState* state() const { return state_.get(); }
  [[nodiscard]] ComposerTextField* textField() const { return field_; }

 protected:
  void attachedToScope() override;
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupAttachments();
  void setupInputBox();
  void setupButtons(QWidget* box);
  void bindState();
  void pickFiles(bool images);
  void pickFolder();
  void showReadFailure(const std::exception_ptr& failure, const std::optional<core::i18n::I18nService>& table);

  std::optional<QString> initialText_;
  std::function<void(const QString&)> navigate_;
  std::unique_ptr<ChatInputState> state_;
  ChatAttachmentPanel* attachments_ = nullptr;
  QWidget* box_ = nullptr;
  ComposerContextBar* contextBar_ = nullptr;
  ComposerTextField* field_ = nullptr;
  core::widgets::settings_parts::BusySpinner* fieldSpinner_ = nullptr;
  QWidget* speech_ = nullptr;
  QStackedWidget* sendStop_ = nullptr;
  QToolButton* send_ = nullptr;
  QToolButton* steer_ = nullptr;
  core::widgets::settings_parts::BusySpinner* steerSpinner_ = nullptr;
  QToolButton* stop_ = nullptr;
  QLabel* readFailure_ = nullptr;
  QLabel* disclaimer_ = nullptr;
  bool applyingDraft_ = false;
};

}  // namespace features::agent
