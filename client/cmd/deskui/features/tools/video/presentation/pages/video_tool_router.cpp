/*
 * Turns a tool id into its page and hosts that page in a widget. Ids with a dedicated page are
 * matched first and need no gateway here; the others are looked up in turn as attachment,
 * single-file and convert tools, whose generic pages come from the makers the app supplies.
 * VideoToolHost delays the build until it is attached to a scope, because the gateway and the
 * texts are read through the context widget. An unknown id yields null, which the host replaces
 * with a placeholder.
 */
#include "features/tools/video/presentation/pages/video_tool_router.h"

#include "core/theme/spacing.h"
#include "core/widgets/placeholder_page.h"
#include "features/tools/video/data/services/video_grpc_gateway.h"
#include "features/tools/video/presentation/pages/video_pages.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QVBoxLayout>

using core::theme::Insets;

namespace features::video_tools {

// The returned page has no parent yet, so the caller takes ownership; null means the id matched no
// tool.
QWidget* buildVideoToolPage(const QString& id, const QWidget* context, const VideoToolPageMakers& makers) {
  if (id == QLatin1String("info")) return new VideoInfoPage;
  if (id == QLatin1String("trim")) return new VideoTrimPage;
  if (id == QLatin1String("crop")) return new VideoCropPage;
  if (id == QLatin1String("merge")) return new VideoMergePage;
  if (id == QLatin1String("split")) return new VideoSplitPage;
  // Rotate and flip share one page class, and the first flag tells them apart.
  if (id == QLatin1String("rotate")) return new VideoRotatePage(false, false);
  if (id == QLatin1String("flip")) return new VideoRotatePage(true, false);
  if (id == QLatin1String("speed")) return new VideoSpeedPage;
  if (id == QLatin1String("color_adjust")) return new VideoColorAdjustPage;
  if (id == QLatin1String("filter")) return new VideoFilterPage;
  if (id == QLatin1String("text_watermark")) return new VideoWatermarkPage(QStringLiteral("text"));
  if (id == QLatin1String("image_watermark")) return new VideoWatermarkPage(QStringLiteral("image"));
  if (id == QLatin1String("video_watermark")) return new VideoWatermarkPage(QStringLiteral("video"));
  if (id == QLatin1String("generate_subtitle")) return new SubtitleGeneratePage;
  if (id == QLatin1String("translate_subtitle")) return new SubtitleTranslatePage;
  std::shared_ptr<VideoToolsGateway> gateway = grpcVideoToolsGateway();
  // A container found from the context takes precedence, so an overriding provider decides which
  // gateway the tools call; the gRPC one stays only when no scope is found.
  if (auto* container = core::state::findScope(context)) gateway = container->read(videoToolsGatewayProvider);
  if (auto attachment = videoAttachmentTool(id, context, gateway)) return new VideoWithAttachmentPage(std::move(*attachment));
  if (auto tool = videoSingleFileTool(id, context, gateway)) {
    // The description is moved out only when a maker exists; otherwise its title is still intact
    // for the placeholder.
    if (makers.singleFile) return makers.singleFile(std::move(*tool));
    return new core::widgets::PlaceholderPage(QStringLiteral("video-tool"), tool->title, {{QStringLiteral("id"), id}});
  }
  if (auto convert = videoConvertTool(id, context)) {
    if (makers.convert) return makers.convert(std::move(*convert));
    return new core::widgets::PlaceholderPage(QStringLiteral("video-tool"), convert->title, {{QStringLiteral("id"), id}});
  }
  return nullptr;
}

VideoToolHost::VideoToolHost(QString toolId, VideoToolPageMakers makers, QWidget* parent)
    : ConsumerWidget(parent), toolId_(std::move(toolId)), makers_(std::move(makers)) {
  setObjectName(QStringLiteral("video_tool_host"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  scheduleUpdate();
}

void VideoToolHost::attachedToScope() {
  // Keeps a repeated attachment from building a second page and losing what the user entered in
  // the first.
  if (page_) return;
  QWidget* page = buildVideoToolPage(toolId_, this, makers_);
  if (page == nullptr) {
    page = new core::widgets::PlaceholderPage(QStringLiteral("video-tool"),
                                              videoText(this, "video_tools.full.title", "Video Tools"),
                                              {{QStringLiteral("id"), toolId_}});
  }
  page_ = page;
  // Adding the page to the layout made in the constructor also makes the host its parent, so it is
  // destroyed with the host.
  layout()->addWidget(page);
}

}  // namespace features::video_tools
