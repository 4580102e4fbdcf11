#pragma once

// Where the hub's cards open: every tool id has the location "/video-tools/tool?id=<id>", whose
// page the route builds. The generic single-file page and the conversion page belong to other
// features: the app hands in how to make them.

#include "core/state/consumer.h"
#include "features/tools/video/presentation/pages/inline_tools/video_inline_tools.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace features::video_tools {

struct VideoToolPageMakers final {
  std::function<QWidget*(VideoSingleFileTool)> singleFile;
  std::function<QWidget*(VideoConvertTool)> convert;
};

// The page of a tool id, read in the scope of context; null for an id that opens nothing.
[[nodiscard]] QWidget* buildVideoToolPage(const QString& toolId, const QWidget* context,
                                          const VideoToolPageMakers& makers);

// The route page of one tool: once it stands in the app's scope it builds the tool's page (so
// that texts and the gateway are read where the page is shown) and holds it.
class VideoToolHost final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit VideoToolHost(QString toolId, VideoToolPageMakers makers = {}, QWidget* parent = nullptr);
  [[nodiscard]] const QString& toolId() const { return toolId_; }
  [[nodiscard]] QWidget* toolPage() const { return page_; }

 protected:
  void attachedToScope() override;
  void updateView() override {}

 private:
  QString toolId_;
  VideoToolPageMakers makers_;
  QPointer<QWidget> page_;
};

}  // namespace features::video_tools
