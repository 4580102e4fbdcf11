#pragma once

// The one dialog that creates and edits a knowledge base: a basic tab (name, description,
// document type, labels, network sharing with its declaration, analysis, embedding and text
// recognition) and a chunking tab. Saving hands the values to the opener's action; a failure is
// reported and keeps the dialog and everything typed.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/knowledge/bases/domain/kb_document_types.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"
#include "features/knowledge/bases/presentation/kb_provider_selector.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class BusyButton;
class ElidedText;
template <class Row>
class KeyedRowList;
}

namespace features::knowledge_base {

using KnowledgeBaseSave = std::function<QCoro::Task<void>(KnowledgeBaseChanges)>;

// A byte count as the analysis model's size chip shows it: "未上报" below 1, then B, KB, MB, GB.
[[nodiscard]] QString formatModelSize(qint64 bytes, const std::optional<core::i18n::I18nService>& texts);
// The fixed name of an analysis mode.
[[nodiscard]] QString analysisModeDisplayName(AnalysisEngineMode mode);

// The four statements confirmed; none when cancelled.
QCoro::Task<std::optional<NetworkSharingDeclaration>> showNetworkSharingDeclarationDialog(QWidget* context);

// The chunking tab: mode, size and overlap. Edits reach onChanged only while both numbers parse.
class KnowledgeBaseChunkConfigTab final : public QWidget {
  Q_OBJECT

 public:
  KnowledgeBaseChunkConfigTab(ChunkConfig config, std::function<void(ChunkConfig)> onChanged, QWidget* parent = nullptr);
  void setConfig(const ChunkConfig& config);
  void setTexts(const std::optional<core::i18n::I18nService>& texts);
  // Shows the messages under the fields; true when both hold.
  bool validate();
  [[nodiscard]] QLineEdit* sizeField() const { return size_; }
  [[nodiscard]] QLineEdit* overlapField() const { return overlap_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void selectMode(ChunkSplitMode mode);

  ChunkConfig config_;
  std::function<void(ChunkConfig)> onChanged_;
  std::optional<core::i18n::I18nService> texts_;
  QList<QPushButton*> modes_;
  QLineEdit* size_ = nullptr;
  QLineEdit* overlap_ = nullptr;
  QLabel* sizeError_ = nullptr;
  QLabel* overlapError_ = nullptr;
  QBoxLayout* fields_ = nullptr;
  QList<QLabel*> captions_;
};

class KnowledgeBaseFormDialog final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  KnowledgeBaseFormDialog(std::optional<KnowledgeBase> knowledgeBase, KnowledgeBaseSave onSave, QWidget* parent = nullptr);
  ~KnowledgeBaseFormDialog() override;

  // The values the form would save now.
  [[nodiscard]] KnowledgeBaseChanges values() const;
  [[nodiscard]] bool isEdit() const { return edited_.has_value(); }
  [[nodiscard]] bool saving() const { return saving_; }
  [[nodiscard]] const ChunkConfig& chunkConfig() const { return chunkConfig_; }
  [[nodiscard]] const std::optional<NetworkSharingDeclaration>& declaration() const { return declaration_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
  [[nodiscard]] QComboBox* documentTypePicker() const { return documentType_; }
  [[nodiscard]] core::widgets::BusyButton* saveButton() const { return save_; }
  [[nodiscard]] KBProviderSelector* embeddingSelector() const { return embeddingSelector_; }
  [[nodiscard]] KBProviderSelector* analysisSelector() const { return analysisSelector_; }
  [[nodiscard]] KBProviderSelector* vlmSelector() const { return vlmSelector_; }
  // Checks the fields and saves through the opener's action; completes when the save ended.
  QCoro::Task<void> save();
  void setSharing(bool on);
  // The choices as a user makes them.
  void chooseAnalysisMode(AnalysisEngineMode mode);
  void chooseOcr(bool on, std::optional<OCRType> type = std::nullopt);
  void chooseEmbeddingProvider(const features::agent::ProviderDetail& provider);
  void chooseAnalysisProvider(const features::agent::ProviderDetail& provider);
  void chooseVlmProvider(const features::agent::ProviderDetail& provider);

 signals:
  void closeRequested();

 protected:
  void updateView() override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildBasic(QWidget* tab);
  void buildAnalysis(QWidget* tab, QVBoxLayout* column);
  void buildEmbedding(QWidget* tab, QVBoxLayout* column);
  void buildOcr(QWidget* tab, QVBoxLayout* column);
  void refreshTexts();
  void refreshLabels();
  void refreshSections();
  void refreshDocumentTypes();
  void describeDocumentType();
  void schedulePreselection();
  void setSaving(bool saving);
  [[nodiscard]] AnalysisEngineConfig analysisConfig() const;
  [[nodiscard]] bool embeddingLocked() const { return edited_ && edited_->embeddingLocked; }
  [[nodiscard]] bool analysisLocked() const { return edited_ && edited_->documentCount > 0; }

  std::optional<KnowledgeBase> edited_;
  KnowledgeBaseSave onSave_;
  QStringList labels_;
  bool sharing_ = false;
  std::optional<NetworkSharingDeclaration> declaration_;
  ChunkConfig chunkConfig_;
  bool saving_ = false;
  std::optional<core::i18n::I18nService> texts_;

  QString embeddingProviderId_;
  bool ocrEnabled_ = false;
  OCRType ocrType_ = OCRType::local;
  QString vlmProviderId_;
  AnalysisEngineMode analysisMode_ = AnalysisEngineMode::spacy;
  QString aiProviderId_;
  QString aiModelId_;
  QString aiModelName_;
  qint64 aiModelSizeBytes_ = 0;
  AnalysisResultConflictPolicy conflictPolicy_ = AnalysisResultConflictPolicy::rejectAndRecompute;
  AnalysisCostPolicy costPolicy_ = AnalysisCostPolicy::balanced;
  ProviderList embeddingList_ = ProviderList::loading();
  ProviderList llmList_ = ProviderList::loading();
  ProviderList vlmList_ = ProviderList::loading();
  bool preselectionQueued_ = false;
  bool themed_ = false;

  QTabWidget* tabs_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* nameError_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QComboBox* documentType_ = nullptr;
  QLabel* documentTypeState_ = nullptr;
  QString documentTypeValue_;
  std::optional<QList<DocumentDomainGroup>> shownTypes_;
  std::optional<core::i18n::Language> typesLanguage_;
  QLineEdit* labelInput_ = nullptr;
  QWidget* labelChips_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QToolButton>> labelRows_;
  QCheckBox* sharingSwitch_ = nullptr;
  QWidget* analysisOpen_ = nullptr;
  QList<QPushButton*> analysisModes_;
  QWidget* aiBlock_ = nullptr;
  KBProviderSelector* analysisSelector_ = nullptr;
  QWidget* aiChips_ = nullptr;
  QList<QLabel*> aiChipLabels_;
  QLabel* analysisLockedTitle_ = nullptr;
  QLabel* analysisLockedModel_ = nullptr;
  QLabel* analysisLockedHint_ = nullptr;
  QList<QPushButton*> costPolicies_;
  QLabel* costDescription_ = nullptr;
  QComboBox* conflictPolicyField_ = nullptr;
  KBProviderSelector* embeddingSelector_ = nullptr;
  QLabel* embeddingLockedCount_ = nullptr;
  QLabel* embeddingLockedService_ = nullptr;
  QLabel* embeddingLockedHint_ = nullptr;
  QCheckBox* ocrSwitch_ = nullptr;
  QWidget* ocrChoices_ = nullptr;
  QList<QPushButton*> ocrTypes_;
  QWidget* ocrLocalHint_ = nullptr;
  QLabel* ocrLocalHintText_ = nullptr;
  KBProviderSelector* vlmSelector_ = nullptr;
  KnowledgeBaseChunkConfigTab* chunkTab_ = nullptr;
  QList<std::pair<QLabel*, std::pair<const char*, const char*>>> captions_;
  QList<std::pair<core::widgets::ElidedText*, std::pair<const char*, const char*>>> titles_;
  QPushButton* cancel_ = nullptr;
  core::widgets::BusyButton* save_ = nullptr;
};

// Opens the dialog over context's window (a click outside closes it) and completes once it closed.
QCoro::Task<void> showKnowledgeBaseFormDialog(QWidget* context, std::optional<KnowledgeBase> knowledgeBase,
                                              KnowledgeBaseSave onSave);

}  // namespace features::knowledge_base
