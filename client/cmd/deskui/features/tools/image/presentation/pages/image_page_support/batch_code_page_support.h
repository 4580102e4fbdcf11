#pragma once

// What the batch barcode and batch QR code pages say about a run: the progress panel's view and
// the closing message (a cancelled run warns, a folder that could not be made is an error, a run
// in which every line failed warns instead of reporting success).

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/services/batch_code_runner.h"

namespace features::image_tools {

// Shown while a run goes or after one that wrote or failed a line.
[[nodiscard]] bool batchProgressShown(const BatchCodeRunState& state);
[[nodiscard]] BatchProgressPanel::View batchProgressView(const ImageToolPageBase& page, const BatchCodeRunState& state);
// "处理中: i/n" while running, "完成: 成功 s, 失败 f" after a run, empty otherwise.
[[nodiscard]] QString batchStatusLine(const ImageToolPageBase& page, const BatchCodeRunState& state);

// The message at the end of a run the page still shows; completeKey/completeFallback name the
// page's own success text ("批量生成完成: 成功 {success}, 失败 {failed}").
void publishBatchOutcome(const ImageToolPageBase& page, const BatchCodeRunOutcome& outcome,
                         const BatchCodeRunState& state, const QString& outputDir, const char* completeKey,
                         const char* completeFallback);

}  // namespace features::image_tools
