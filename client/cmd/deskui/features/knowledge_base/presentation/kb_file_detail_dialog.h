#pragma once

// One file of a knowledge base in detail (basic facts, processing stages, quality findings, index
// diagnostics, graph evidence with feedback), and the viewer of its chunks.

#include "features/knowledge_base/domain/kb_gateways.h"
#include "features/knowledge_base/presentation/kb_view_rules.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace features::knowledge_base {

// The chunks of one file as far as they are read: pages of 50, read on until a wanted chunk is
// loaded (however large the index), never asked for in one page.
class ChunkPager final {
 public:
  ChunkPager(std::shared_ptr<KBFileGateway> gateway, QString knowledgeBaseId, QString fileRecordId)
      : gateway_(std::move(gateway)), knowledgeBaseId_(std::move(knowledgeBaseId)), fileRecordId_(std::move(fileRecordId)) {}

  static constexpr int kPageSize = 50;

  // The first page, then more until wanted is loaded or the chunks end. Raises a failure of the
  // first page; a later failure keeps what was read.
  QCoro::Task<void> loadUntil(std::optional<int> wanted);
  // The next page; nothing at the end or while a page loads.
  QCoro::Task<void> loadMore();
  [[nodiscard]] const QList<ChunkItem>& chunks() const { return chunks_; }
  [[nodiscard]] int totalCount() const { return totalCount_; }
  [[nodiscard]] bool hasMore() const { return nextPageToken_.has_value(); }
  [[nodiscard]] int requests() const { return requests_; }

 private:
  QCoro::Task<bool> readPage();

  std::shared_ptr<KBFileGateway> gateway_;
  QString knowledgeBaseId_;
  QString fileRecordId_;
  QList<ChunkItem> chunks_;
  int totalCount_ = 0;
  std::optional<QString> nextPageToken_;
  bool loading_ = false;
  int requests_ = 0;
};

// x as a percentage with one decimal: 0.1234 → "12.3%".
[[nodiscard]] QString formatPercent(double fraction);
[[nodiscard]] QString evidenceSourceLabel(const AnalysisEvidenceSource& source);

class KBChunkViewer final : public QWidget {
  Q_OBJECT

 public:
  KBChunkViewer(std::shared_ptr<KBFileGateway> gateway, QString knowledgeBaseId, KBFile file,
                std::optional<int> initialChunkIndex, QWidget* parent = nullptr);
  [[nodiscard]] const ChunkPager& pager() const { return *pager_; }
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  QCoro::Task<void> start();

 signals:
  void closeRequested();

 private:
  void refresh();

  std::shared_ptr<ChunkPager> pager_;
  KBFile file_;
  std::optional<int> initial_;
  std::optional<QString> error_;
  bool loading_ = true;
  bool scrolled_ = false;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* header_ = nullptr;
  QPushButton* close_ = nullptr;
};

class KBFileDetailDialog final : public QWidget {
  Q_OBJECT

 public:
  KBFileDetailDialog(std::shared_ptr<KBFileGateway> gateway, QString knowledgeBaseId, KBFile file, QWidget* parent = nullptr);
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  [[nodiscard]] QPushButton* chunksButton() const { return chunks_; }
  [[nodiscard]] QPushButton* reloadButton() const { return reload_; }
  [[nodiscard]] const std::optional<FileProcessingDetailResult>& detail() const { return detail_; }
  QCoro::Task<void> fetchDetail();
  QCoro::Task<void> submitFeedback(KGQualityFeedbackTargetKind kind, QString targetId, double score, QString reason);
  void openChunkViewer(std::optional<int> chunkIndex);

 signals:
  void closeRequested();

 private:
  void refresh();
  [[nodiscard]] const KBFile& shownFile() const;

  std::shared_ptr<KBFileGateway> gateway_;
  QString knowledgeBaseId_;
  KBFile file_;
  std::optional<FileProcessingDetailResult> detail_;
  bool loading_ = true;
  std::optional<QString> error_;
  QSet<QString> submitting_;
  QVBoxLayout* body_ = nullptr;
  QWidget* content_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* chunks_ = nullptr;
  QPushButton* reload_ = nullptr;
};

QCoro::Task<void> showKBFileDetailDialog(QWidget* context, QString knowledgeBaseId, KBFile file);
QCoro::Task<void> showKBChunkViewerDialog(QWidget* context, QString knowledgeBaseId, KBFile file,
                                          std::optional<int> initialChunkIndex);

}  // namespace features::knowledge_base
