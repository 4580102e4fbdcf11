#pragma once

// One file of a knowledge base in detail: its basic facts, overall state, quality findings, index
// diagnostics, the text recognition and embedding stages, the graph evidence with its feedback,
// its error and categories; from it the viewer of its chunks.

#include "core/state/consumer.h"
#include "features/knowledge/bases/domain/kb_gateways.h"
#include "features/knowledge/bases/presentation/kb_chunk_viewer.h"
#include "features/knowledge/bases/presentation/kb_evidence_section.h"
#include "features/knowledge/bases/presentation/kb_file_detail_parts.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace core::widgets {
class ProgressRing;
}

namespace features::knowledge_base {

class KBFileDetailDialog final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  KBFileDetailDialog(std::shared_ptr<KBFileGateway> gateway, QString knowledgeBaseId, KBFile file, QWidget* parent = nullptr);
  ~KBFileDetailDialog() override;
  // The icon, the file name and, while loading, a progress circle.
  [[nodiscard]] QWidget* titleRow() const { return titleRow_; }
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  [[nodiscard]] QPushButton* chunksButton() const { return chunks_; }
  [[nodiscard]] QPushButton* reloadButton() const { return reload_; }
  [[nodiscard]] const std::optional<FileProcessingDetailResult>& detail() const { return detail_; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] bool isFeedbackSubmitting(KGQualityFeedbackTargetKind kind, const QString& targetId) const;
  // The file the dialog shows: the loaded detail's when it carries one, else the list's.
  [[nodiscard]] const KBFile& shownFile() const;
  QCoro::Task<void> fetchDetail();
  // Clears the error and loads again; the shown detail stays until the answer.
  void reload();
  QCoro::Task<void> submitFeedback(KGQualityFeedbackTargetKind kind, QString targetId, double score, QString reason);
  void openChunkViewer(std::optional<int> chunkIndex);

 signals:
  void closeRequested();

 protected:
  // Follows the language: every text is read again.
  void updateView() override;

 private:
  struct Sections;
  void refresh();
  void showStages(const Texts& texts, int language);
  void showSubmitting();

  std::shared_ptr<KBFileGateway> gateway_;
  QString knowledgeBaseId_;
  KBFile file_;
  std::optional<FileProcessingDetailResult> detail_;
  bool loading_ = true;
  std::optional<QString> error_;
  QSet<QString> submitting_;
  QWidget* titleRow_ = nullptr;
  core::widgets::ProgressRing* titleRing_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QWidget* content_ = nullptr;
  std::unique_ptr<Sections> sections_;
  QPushButton* close_ = nullptr;
  QPushButton* chunks_ = nullptr;
  QPushButton* reload_ = nullptr;
};

QCoro::Task<void> showKBFileDetailDialog(QWidget* context, QString knowledgeBaseId, KBFile file);

}  // namespace features::knowledge_base
