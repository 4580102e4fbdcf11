/*
 * Two tab widgets share one shape: attachedToScope and updateView tie them to the state scope,
 * while resizeEvent and arrange deal with the available width. Most members are plain pointers to
 * child widgets that start out null, next to a small record of the current layout. Rows for
 * results, history and detected languages sit in keyed lists that the tabs own through unique_ptr.
 */
#pragma once

// The text tab (source texts, results and history) and the language detection tab of the
// translation page. They show their state holders and call them; they keep only editors.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/translation/presentation/widgets/translation_parts.h"

#include <QList>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace features::translation {

class DetectedLanguageLine;
class TextInputCard;
class TextResultCard;
class TranslationHistoryTile;

class TextTranslationTab final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit TextTranslationTab(QWidget* parent = nullptr);

 protected:
  void attachedToScope() override;
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Below 900 px the input, results and history stack in one scrolling column.
  void arrange(bool compact);

  // False is also the value for the wide layout, so compact_ alone cannot tell a wide tab from one
  // that was not laid out yet; arranged_ carries that difference.
  bool compact_ = false;
  bool arranged_ = false;
  QWidget* inputPanel_ = nullptr;
  QWidget* resultPanel_ = nullptr;
  QWidget* historyPanel_ = nullptr;
  std::optional<TranslationTabArrangement> arrangement_;
  QVBoxLayout* wideRight_ = nullptr;
  QLabel* historyEmpty_ = nullptr;
  QWidget* historyHead_ = nullptr;
  QLabel* inputHeader_ = nullptr;
  QPushButton* add_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
  // The list holds plain pointers, so taking an entry out of it does not delete the card.
  QList<TextInputCard*> cardList_;
  core::widgets::OutsideTextLabel* error_ = nullptr;
  QPushButton* translate_ = nullptr;
  QLabel* resultHeader_ = nullptr;
  QPushButton* copyAll_ = nullptr;
  QLabel* resultsBusy_ = nullptr;
  QLabel* resultsEmpty_ = nullptr;
  QWidget* resultList_ = nullptr;
  // Destroyed as a member of the tab, which happens before the QWidget base deletes the child
  // widgets that are left.
  std::unique_ptr<core::widgets::KeyedRowList<TextResultCard>> results_;
  QLabel* historyHeader_ = nullptr;
  QPushButton* clearHistory_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<TranslationHistoryTile>> history_;
};

class LanguageDetectTab final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit LanguageDetectTab(QWidget* parent = nullptr);

 protected:
  void attachedToScope() override;
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Below 900 px the input stands above the results in one scrolling column.
  void arrange(bool compact);

  bool compact_ = false;
  bool arranged_ = false;
  QWidget* inputPanel_ = nullptr;
  QWidget* resultPanel_ = nullptr;
  std::optional<TranslationTabArrangement> arrangement_;
  QPlainTextEdit* input_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* paste_ = nullptr;
  QPushButton* detect_ = nullptr;
  core::widgets::OutsideTextLabel* error_ = nullptr;
  void setupResults();
  QLabel* busy_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QWidget* found_ = nullptr;
  QLabel* likely_ = nullptr;
  QLabel* topName_ = nullptr;
  QLabel* topCodeText_ = nullptr;
  QLabel* topPercent_ = nullptr;
  QLabel* confidence_ = nullptr;
  QPushButton* go_ = nullptr;
  // A value of its own beside the topCodeText_ label, so the code need not be read back from
  // displayed text.
  QString topCode_;
  QLabel* candidates_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<DetectedLanguageLine>> lines_;
};

}  // namespace features::translation
