#pragma once

// The one dialog that creates and edits a knowledge base: a basic tab (name, description,
// document type, labels, network sharing with its declaration, analysis, embedding and text
// recognition) and a chunking tab. Saving hands the values to the opener's action; a failure is
// reported and keeps the dialog and everything typed.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/knowledge_base/domain/kb_document_types.h"
#include "features/knowledge_base/domain/knowledge_base_list.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace core::widgets {
class BusyButton;
}

namespace features::knowledge_base {

using KnowledgeBaseSave = std::function<QCoro::Task<void>(KnowledgeBaseChanges)>;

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
  QList<QLabel*> captions_;
};

class KnowledgeBaseFormDialog final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  KnowledgeBaseFormDialog(std::optional<KnowledgeBase> knowledgeBase, KnowledgeBaseSave onSave, QWidget* parent = nullptr);

  // The values the form would save now.
  [[nodiscard]] KnowledgeBaseChanges values() const;
  [[nodiscard]] bool isEdit() const { return edited_.has_value(); }
  [[nodiscard]] bool saving() const { return saving_; }
  [[nodiscard]] const ChunkConfig& chunkConfig() const { return chunkConfig_; }
  [[nodiscard]] const std::optional<NetworkSharingDeclaration>& declaration() const { return declaration_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
  [[nodiscard]] QComboBox* documentTypePicker() const { return documentType_; }
  [[nodiscard]] core::widgets::BusyButton* saveButton() const { return save_; }
  QCoro::Task<void> save();
  void setSharing(bool on);

 signals:
  void closeRequested();

 protected:
  void updateView() override;

 private:
  void buildBasic(QWidget* tab);
  void refreshTexts();
  void refreshLabels();
  void refreshSections();
  void refreshDocumentTypes();

  std::optional<KnowledgeBase> edited_;
  KnowledgeBaseSave onSave_;
  QStringList labels_;
  bool sharing_ = false;
  std::optional<NetworkSharingDeclaration> declaration_;
  ChunkConfig chunkConfig_;
  bool saving_ = false;
  std::optional<core::i18n::I18nService> texts_;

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
  QCheckBox* sharingSwitch_ = nullptr;
  QComboBox* analysisMode_ = nullptr;
  QComboBox* conflictPolicy_ = nullptr;
  QComboBox* costPolicy_ = nullptr;
  QLineEdit* aiModel_ = nullptr;
  QLineEdit* embedding_ = nullptr;
  QLabel* embeddingLocked_ = nullptr;
  QCheckBox* ocrEnabled_ = nullptr;
  QComboBox* ocrType_ = nullptr;
  QLineEdit* vlmProvider_ = nullptr;
  KnowledgeBaseChunkConfigTab* chunkTab_ = nullptr;
  QList<std::pair<QLabel*, std::pair<const char*, const char*>>> captions_;
  QPushButton* cancel_ = nullptr;
  core::widgets::BusyButton* save_ = nullptr;
  QPushButton* addLabel_ = nullptr;
};

// Opens the dialog over context's window (a click outside closes it) and completes once it closed.
QCoro::Task<void> showKnowledgeBaseFormDialog(QWidget* context, std::optional<KnowledgeBase> knowledgeBase,
                                              KnowledgeBaseSave onSave);

}  // namespace features::knowledge_base
