#pragma once

// The text tab (source texts, results and history) and the language detection tab of the
// translation page. They show their state holders and call them; they keep only editors.

#include "core/state/consumer.h"

#include <QList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace features::translation {

class TextInputCard;

class TextTranslationTab final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit TextTranslationTab(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QLabel* inputHeader_ = nullptr;
  QPushButton* add_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
  QList<TextInputCard*> cardList_;
  QLabel* error_ = nullptr;
  QPushButton* translate_ = nullptr;
  QLabel* resultHeader_ = nullptr;
  QPushButton* copyAll_ = nullptr;
  QVBoxLayout* results_ = nullptr;
  QLabel* historyHeader_ = nullptr;
  QPushButton* clearHistory_ = nullptr;
  QVBoxLayout* history_ = nullptr;
};

class LanguageDetectTab final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit LanguageDetectTab(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QPlainTextEdit* input_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* paste_ = nullptr;
  QPushButton* detect_ = nullptr;
  QLabel* error_ = nullptr;
  QVBoxLayout* results_ = nullptr;
};

}  // namespace features::translation
