#pragma once

// Shared state of the knowledge base pages beyond the list itself: the files of one knowledge
// base (paged on demand), the batch of its latest import and that batch's live progress.

#include "core/paging/pager.h"
#include "core/state/state.h"
#include "features/knowledge/bases/domain/kb_gateways.h"

#include <QString>

#include <array>

#include <optional>

namespace features::knowledge_base {

// The loaded pages of one knowledge base's files; the figures are those of the latest page.
// A view asks for more as it scrolls, so a long list is read as far as it is looked at.
class KBFileListNotifier final : public core::state::AsyncNotifier<FileListResult> {
 public:
  explicit KBFileListNotifier(QString knowledgeBaseId) : knowledgeBaseId_(std::move(knowledgeBaseId)) {}

  QCoro::Task<FileListResult> build() override;
  // Appends the next page; does nothing at the end, while a page loads or before the first one.
  // A failure is raised and leaves the loaded pages; a page that names a token this list sent
  // before adds nothing and ends the paging with the pager's failure.
  QCoro::Task<void> loadMore();
  [[nodiscard]] bool hasMore() const;
  // Reads pages until none is left (for actions on every file of a knowledge base).
  QCoro::Task<void> loadAll();

 private:
  // False when no page was read (another one is on its way, or none is left).
  QCoro::Task<bool> readNextPage();

  QString knowledgeBaseId_;
  bool loadingMore_ = false;
  core::paging::PageCursor cursor_{QStringLiteral("listKnowledgeBaseFiles")};
};

extern const core::state::Family<core::state::AsyncNotifierProvider<KBFileListNotifier>, QString> kbFileListProvider;

// The batch of the latest submission per knowledge base; written by the import dialog.
extern const core::state::Family<core::state::StateProvider<std::optional<QString>>, QString>
    activeIngestBatchIdProvider;

// The paths a running submission has sent so far; none when no submission runs. The batch and its
// progress exist only once the node agent answered, so a long folder is followed by this first.
extern const core::state::Family<core::state::StateProvider<std::optional<int>>, QString> importSubmissionProvider;

// The latest progress of the knowledge base's batch. Ends by itself at the first snapshot with
// nothing pending or processing (reloading the file list) and, quietly, when the stream fails:
// the last snapshot stays.
extern const core::state::Family<core::state::StreamProvider<IngestBatchProgress>, QString> ingestProgressProvider;

// The node agent's import limits: read when first watched, then kept.
extern const core::state::FutureProvider<KnowledgeImportLimits> knowledgeImportLimitsProvider;

// How the progress card draws the six stages of one snapshot.
enum class PipelineStage { submitted, scanning, parsing, embedding, indexing, completed };
enum class StageStatus { done, active, pending };
using PipelineSnapshot = std::array<StageStatus, 6>;
[[nodiscard]] PipelineSnapshot computePipelineSnapshot(const IngestBatchProgress& progress);

}  // namespace features::knowledge_base
