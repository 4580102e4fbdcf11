/*
 * Declares two widgets that keep the state of translation requests beside pointers to the controls
 * that present it. The tab holds the languages, the models, the latest translation and detection
 * and a history, and points to a batch card. That card has its own client, languages, text table
 * and target, handed over through setters, so a change in the tab's copies does not reach it
 * unaided. Loading, translating and detecting are coroutines, so members can change between a
 * suspension and the resumption.
 */
#pragma once

// The Debug tab of the translation page: the plugin's models, one text translated from a chosen
// or detected language, language detection, a batch of lines, and the translations of this visit.

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_models.h"

// Only pointers to these types appear below, so declaring them is enough; a source file that calls
// into them needs their full headers.
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class OutsideTextLabel;
}  // namespace core::widgets

namespace features::plugin_manager {

class PluginCard;
class TranslationServiceClient;
class PluginChip;
class PluginErrorCard;

// Many lines in one call; it keeps its own input, target and last answer.
class BatchTranslateCard final : public QWidget {
  Q_OBJECT

 public:
  explicit BatchTranslateCard(QWidget* parent = nullptr);
  // The card shares ownership of the client, so a client stays alive while the card holds it, even
  // if the caller lets go. Until the first call the pointer is null.
  void setClient(std::shared_ptr<const TranslationServiceClient> client);
  void setLanguages(const QList<TranslationLanguage>& languages);
  void setTable(const std::optional<core::i18n::I18nService>& table);
  // The coroutine can outlive a single event, so the card may be destroyed while it is suspended;
  // members may be touched after a wait only if the card still exists.
  QCoro::Task<void> performBatch();
  [[nodiscard]] QPlainTextEdit* inputField() const { return input_; }
  // The reference points at the member itself, so a later batch can change what it shows; copy the
  // value to keep it across a wait. It is nullopt until a result is stored.
  [[nodiscard]] const std::optional<TranslationBatchOutcome>& lastResult() const { return result_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }

 private:
  void render();
  std::shared_ptr<const TranslationServiceClient> client_;
  QList<TranslationLanguage> languages_;
  // Starting from the default gives the card a target before any language list has been set.
  QString target_ = QString::fromLatin1(kTranslationDefaultTarget);
  bool busy_ = false;
  // The result and the error are separate optionals, so the type allows both or neither to be set;
  // code that changes one has to decide what happens to the other.
  std::optional<TranslationBatchOutcome> result_;
  std::optional<QString> error_;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* card_ = nullptr;
  QLabel* hint_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QLabel* targetLabel_ = nullptr;
  QComboBox* targetBox_ = nullptr;
  QPushButton* run_ = nullptr;
  PluginErrorCard* errorCard_ = nullptr;
  QWidget* summary_ = nullptr;
  QLabel* summaryText_ = nullptr;
  QToolButton* copyAll_ = nullptr;
  QString allTranslated_;
  QString copiedAll_;
  std::unique_ptr<core::widgets::KeyedRows> lines_;
  // Members are destroyed in reverse order, so as the last one this goes first, while the rows and
  // strings above still exist. Keep it last when adding fields.
  core::async::Lifetime lifetime_;
};

class TranslationDebugTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit TranslationDebugTab(QWidget* parent = nullptr);

  QCoro::Task<void> loadLanguages();
  QCoro::Task<void> loadModels();
  QCoro::Task<void> performTranslation();
  QCoro::Task<void> performDetection();
  void swapLanguages();
  void setSource(const QString& code);
  void setTarget(const QString& code);
  [[nodiscard]] QPlainTextEdit* inputField() const { return input_; }
  // The line under the text field that refuses an empty text.
  [[nodiscard]] QLabel* inputNotice() const { return inputNotice_; }
  [[nodiscard]] const QString& source() const { return source_; }
  [[nodiscard]] const QString& target() const { return target_; }
  [[nodiscard]] const TranslationHistory& history() const { return history_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const std::optional<TranslationOutcome>& lastTranslation() const { return translation_; }
  [[nodiscard]] const std::optional<LanguageDetection>& lastDetection() const { return detection_; }
  [[nodiscard]] BatchTranslateCard* batchCard() const { return batch_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void setupOutcome(QWidget* holder, QVBoxLayout* outcome);
  void setupHistory(QWidget* holder);
  void renderPickers();
  void renderModels();
  void renderOutcome();

  QString source_;
  QString target_ = QString::fromLatin1(kTranslationDefaultTarget);
  // Separate flags let a translation, a detection and a model load be tracked independently;
  // ending one must not clear another's flag.
  bool translating_ = false;
  bool detecting_ = false;
  bool loadingModels_ = false;
  std::optional<TranslationOutcome> translation_;
  std::optional<LanguageDetection> detection_;
  std::optional<QString> error_;
  QList<TranslationModel> models_;
  QList<TranslationLanguage> languages_;
  TranslationHistory history_;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* modelsCard_ = nullptr;
  QLabel* noModels_ = nullptr;
  // Owned by the tab directly, so it is destroyed before the QWidget base deletes its child
  // widgets.
  std::unique_ptr<core::widgets::KeyedRows> modelRows_;
  QToolButton* modelsRefresh_ = nullptr;
  QWidget* modelsSpinner_ = nullptr;
  PluginCard* inputCard_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QLabel* inputNotice_ = nullptr;
  QLabel* sourceLabel_ = nullptr;
  QComboBox* sourceBox_ = nullptr;
  QToolButton* swap_ = nullptr;
  QLabel* targetLabel_ = nullptr;
  QComboBox* targetBox_ = nullptr;
  QPushButton* translate_ = nullptr;
  QPushButton* detect_ = nullptr;
  PluginErrorCard* errorCard_ = nullptr;
  PluginCard* resultCard_ = nullptr;
  QToolButton* copy_ = nullptr;
  core::widgets::OutsideTextLabel* translated_ = nullptr;
  QWidget* detectedRow_ = nullptr;
  QLabel* detectedLabel_ = nullptr;
  QLabel* detectedValue_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QLabel* timeValue_ = nullptr;
  QString copied_;
  PluginCard* detectionCard_ = nullptr;
  QLabel* noneDetected_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> candidates_;
  BatchTranslateCard* batch_ = nullptr;
  PluginCard* historyCard_ = nullptr;
  PluginChip* historyCount_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> historyRows_;
  QLabel* historyMore_ = nullptr;
  core::async::Lifetime lifetime_;
};

}  // namespace features::plugin_manager
