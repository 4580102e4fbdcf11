#pragma once

// The chunks of one file: read page by page as the list scrolls, opened at the chunk an evidence
// tile came from, one chunk or all loaded ones copied to the clipboard.

#include "core/paging/pager.h"
#include "features/knowledge/bases/domain/kb_gateways.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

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
  // The count of the first answer; later pages do not change it.
  [[nodiscard]] int totalCount() const { return totalCount_; }
  [[nodiscard]] bool hasMore() const { return cursor_.hasMore(); }
  // The pager's failure when a page named a token sent before: the chunks end there.
  [[nodiscard]] std::exception_ptr refusal() const { return refusal_; }
  [[nodiscard]] bool loading() const { return loading_; }
  [[nodiscard]] int requests() const { return requests_; }

 private:
  QCoro::Task<void> readPage();

  std::shared_ptr<KBFileGateway> gateway_;
  QString knowledgeBaseId_;
  QString fileRecordId_;
  QList<ChunkItem> chunks_;
  int totalCount_ = 0;
  core::paging::PageCursor cursor_{QStringLiteral("listFileChunks")};
  std::exception_ptr refusal_;
  bool loading_ = false;
  int requests_ = 0;
};

// The blocks of copy-all: "--- 分块 N ---", a line feed and the text, two line feeds apart.
[[nodiscard]] QString chunksClipboardText(const QList<ChunkItem>& chunks, const Texts& texts);

class KBChunkViewer final : public QWidget {
  Q_OBJECT

 public:
  KBChunkViewer(std::shared_ptr<KBFileGateway> gateway, QString knowledgeBaseId, KBFile file,
                std::optional<int> initialChunkIndex, QWidget* parent = nullptr);
  [[nodiscard]] const ChunkPager& pager() const { return *pager_; }
  [[nodiscard]] std::optional<int> initialChunkIndex() const { return initial_; }
  [[nodiscard]] QToolButton* closeButton() const { return close_; }
  [[nodiscard]] QWidget* cardOf(int chunkIndex) const { return cards_.value(chunkIndex); }
  QCoro::Task<void> start();
  void copyAllChunks();

 signals:
  void closeRequested();

 private:
  enum class View { loading, error, empty, list };
  void refresh();
  void showView(View view);
  void appendCards();
  void copyChunkText(const QString& text);
  void scrollToInitialChunk();
  void loadMore();

  std::shared_ptr<ChunkPager> pager_;
  KBFile file_;
  std::optional<int> initial_;
  std::optional<QString> error_;
  bool loading_ = true;
  bool loadingMore_ = false;
  bool scrolled_ = false;
  QLabel* subtitle_ = nullptr;
  QToolButton* copyAll_ = nullptr;
  QToolButton* close_ = nullptr;
  QStackedLayout* views_ = nullptr;
  QLabel* errorText_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* cardsColumn_ = nullptr;
  QWidget* moreRow_ = nullptr;
  QWidget* moreRing_ = nullptr;
  QLabel* refused_ = nullptr;
  QHash<int, QPointer<QWidget>> cards_;
  static constexpr int kCardSlice = 50;
  int built_ = 0;
  // How many of the loaded chunks should have cards by now.
  int wantedCards_ = kCardSlice;
  bool sliceQueued_ = false;
  QVariantAnimation* scrollAnimation_ = nullptr;
};

QCoro::Task<void> showKBChunkViewerDialog(QWidget* context, QString knowledgeBaseId, KBFile file,
                                          std::optional<int> initialChunkIndex);

}  // namespace features::knowledge_base
