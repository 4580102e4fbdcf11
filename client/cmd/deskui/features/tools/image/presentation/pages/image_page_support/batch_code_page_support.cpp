/*
 * Turns the state of a batch run into the texts the page shows. While the run goes on and after
 * it, batchProgressView builds the panel's contents around batchStatusLine; at the end,
 * publishBatchOutcome picks a single closing message. Both only read the state they are given.
 */
#include "features/tools/image/presentation/pages/image_page_support/batch_code_page_support.h"

#include "core/feedback/app_feedback.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"
#include "features/tools/image/services/batch_code_output_naming.h"

namespace features::image_tools {

// A run that ended before any line succeeded or failed leaves both counts at 0, so the panel is
// hidden again.
bool batchProgressShown(const BatchCodeRunState& state) {
  return state.generating || state.successCount + state.failedCount > 0;
}

QString batchStatusLine(const ImageToolPageBase& page, const BatchCodeRunState& state) {
  // Asked first because the counts can already be above 0 during a run, and the progress line must
  // win then. The names in the value list must match the placeholders in the text.
  if (state.generating) {
    return page.t("image_tools.common.processing_count", QString::fromUtf8("处理中: {index}/{total}"),
                  {{QStringLiteral("index"), state.currentIndex}, {QStringLiteral("total"), state.totalCount}});
  }
  if (state.successCount + state.failedCount > 0) {
    return page.t("image_tools.common.completed_count", QString::fromUtf8("完成: 成功 {success}, 失败 {failed}"),
                  {{QStringLiteral("success"), state.successCount}, {QStringLiteral("failed"), state.failedCount}});
  }
  return {};
}

BatchProgressPanel::View batchProgressView(const ImageToolPageBase& page, const BatchCodeRunState& state) {
  BatchProgressPanel::View view;
  view.running = state.generating;
  view.hasFailures = state.failedCount > 0;
  view.line = batchStatusLine(page, state);
  // With no failed items the field keeps its default instead of showing a label with nothing after
  // it.
  if (!state.failedItems.isEmpty()) {
    view.failedItems = page.t("image_tools.common.failed_items", QString::fromUtf8("失败项: {items}"),
                              {{QStringLiteral("items"), batchFailedItemsSummary(state.failedItems)}});
  }
  view.cancelLabel = page.t("image_tools.common.cancel", QString::fromUtf8("取消"));
  return view;
}

void publishBatchOutcome(const ImageToolPageBase& page, const BatchCodeRunOutcome& outcome,
                         const BatchCodeRunState& state, const QString& outputDir, const char* completeKey,
                         const char* completeFallback) {
  auto* fb = page.feedback();
  // An outcome that is no longer current is dropped silently, as is one for a page without a
  // feedback object.
  if (fb == nullptr || !outcome.current) {
    return;
  }
  // Cancelled and folderFailed return here, before the allFailed check, so a run stopped early is
  // not also reported as one in which everything failed.
  switch (outcome.end) {
    case BatchCodeRunEnd::cancelled:
      fb->warning(page.t("image_tools.batch_qrcode.cancelled", QString::fromUtf8("已取消批量生成，已生成 {count} 个文件"),
                         {{QStringLiteral("count"), static_cast<int>(state.generatedFiles.size())}}));
      return;
    case BatchCodeRunEnd::folderFailed:
      fb->localError(page.t("image_tools.batch.output_dir_failed", QString::fromUtf8("无法创建输出目录: {folder}"),
                            {{QStringLiteral("folder"), outputDir}}));
      return;
    case BatchCodeRunEnd::completed:
      break;
  }
  // Only completed runs get this far. The summary after this check counts the generated files, not
  // successCount, and takes the first as its path; value(0) yields an empty string if the list is
  // empty.
  if (outcome.allFailed()) {
    fb->warning(page.t("image_tools.batch.all_failed", QString::fromUtf8("批量生成未写出任何文件: 失败 {failed}"),
                       {{QStringLiteral("failed"), state.failedCount}}));
    return;
  }
  // The summary says where the files went: the folder of the first, with the open-folder action.
  postImageToolSaved(&page, {.title = page.t("image_tools.batch_qrcode.complete_title", QString::fromUtf8("批量生成完成")),
                             .message = page.t(completeKey, QString::fromUtf8(completeFallback),
                                               {{QStringLiteral("success"), static_cast<int>(state.generatedFiles.size())},
                                                {QStringLiteral("failed"), state.failedCount}}),
                             .path = state.generatedFiles.value(0)});
}

}  // namespace features::image_tools
