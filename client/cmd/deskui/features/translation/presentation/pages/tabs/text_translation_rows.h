#pragma once

// Rows of the text and detection tabs, made once per key and shown anew on every change, so
// typing a source text never rebuilds the results, the history or the candidates.

#include "features/translation/domain/models/translation_models.h"
#include "features/translation/presentation/translation_text.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QToolButton;

namespace core::widgets {
class ElidedText;
class OutsideTextLabel;
}

namespace features::translation {

// One result: its number, the translated text and a copy button.
class TextResultCard final : public QFrame {
 public:
  TextResultCard(std::function<void(const QString&)> copy, QWidget* parent = nullptr);
  void present(int index, const QString& text, const TranslationTable& table);

 private:
  std::function<void(const QString&)> copy_;
  QString text_;
  QLabel* number_ = nullptr;
  core::widgets::OutsideTextLabel* body_ = nullptr;
  QToolButton* copyButton_ = nullptr;
};

// One history entry (a rule above every one but the first): source, translation, languages, time.
class TranslationHistoryTile final : public QWidget {
 public:
  TranslationHistoryTile(std::function<void(const QString&)> copy, QWidget* parent = nullptr);
  void present(int index, const TranslationRecord& record, const TranslationTable& table);

 private:
  std::function<void(const QString&)> copy_;
  TranslationRecord record_;
  QWidget* rule_ = nullptr;
  QWidget* tile_ = nullptr;
  core::widgets::ElidedText* source_ = nullptr;
  core::widgets::ElidedText* translated_ = nullptr;
  QLabel* sourceLanguage_ = nullptr;
  QLabel* targetLanguage_ = nullptr;
  QLabel* duration_ = nullptr;
  QToolButton* copyButton_ = nullptr;
};

// A history entry's key: the same entry keeps its row while newer ones come above it.
[[nodiscard]] QString historyRecordKey(const TranslationRecord& record);

// One candidate language of a detection: rank, name, a bar of its confidence, the percentage, the code.
class DetectedLanguageLine final : public QWidget {
 public:
  explicit DetectedLanguageLine(QWidget* parent = nullptr);
  void present(int index, const DetectedLanguageResult& result, const QString& shownName);

 private:
  void restyleBar();

  int index_ = -1;
  QLabel* number_ = nullptr;
  QLabel* name_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* value_ = nullptr;
  QLabel* code_ = nullptr;
};

}  // namespace features::translation
