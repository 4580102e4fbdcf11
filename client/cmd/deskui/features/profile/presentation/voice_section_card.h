#pragma once

// The common frame of the voice guest pages' sections: a heading with an icon and a title, an
// optional action, then the body. In a compact window (under 600 logical pixels) the action goes
// under the heading.

#include "core/i18n/i18n_providers.h"

#include <QFrame>

#include <exception>

namespace core::state {
class ProviderContainer;
}

class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace features::identity {

// Texts of the voice guest pages: looked up by key without a fallback.
[[nodiscard]] QString voiceText(const std::optional<core::i18n::I18nService>& table, const QString& key,
                                const core::i18n::I18nArgs& args = {});

// A push button with a material icon in the given colour role ("primary", "onPrimary", "error",
// "onError"), redrawn when the theme changes.
[[nodiscard]] QPushButton* voiceIconButton(QWidget* parent, const QString& icon, const QString& variant,
                                           const QString& colour = QStringLiteral("primary"));
// An icon-only button; give it an accessible name and a tooltip.
[[nodiscard]] QToolButton* voiceToolButton(QWidget* parent, const QString& icon,
                                           const QString& colour = QStringLiteral("onSurfaceVariant"));
[[nodiscard]] QLabel* voiceIconLabel(QWidget* parent, const QString& icon, int size = 22,
                                     const QString& colour = QStringLiteral("primary"));
[[nodiscard]] QLabel* voiceBodyText(QWidget* parent, const QString& text);

// The feedback after a voice identity change: "busy" while another change ran, else failedKey;
// doneKey when it went through. Texts by key without a fallback.
void reportVoiceOutcome(const QWidget* context, core::state::ProviderContainer& container, const std::exception_ptr& failure,
                        const QString& failedKey, const QString& doneKey);

class VoiceSectionCard final : public QFrame {
  Q_OBJECT

 public:
  VoiceSectionCard(const QString& title, const QString& icon, QWidget* parent = nullptr);

  [[nodiscard]] QVBoxLayout* body() const { return body_; }
  // Taken over by the card.
  void setAction(QPushButton* action);
  [[nodiscard]] QPushButton* action() const { return action_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  // Whether the action sits under the heading.
  [[nodiscard]] bool stacked() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeAction();

  QBoxLayout* headingRow_ = nullptr;
  QLabel* title_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QPushButton* action_ = nullptr;
};

}  // namespace features::identity
