#pragma once

// The hub's inline tools: the single-file tool page (a generic page of the document tools, which the
// app hands in) and the video-with-attachment page, each configured with texts, extensions, an
// options control and a process callback that calls one job. Settings live as long as the opened
// page and start at the tool's defaults on every opening.

#include "core/feedback/app_feedback.h"
#include "features/tools/video/domain/video_gateway.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace features::video_tools {

// One run's end as the hosting page shows it; the message is already public.
struct VideoToolRunOutcome final {
  bool success = false;
  QString outputPath;
  std::optional<QString> errorMessage;
  // Local when the output could not be made on this machine and nothing was sent.
  core::feedback::AppFeedbackFailureOrigin origin = core::feedback::AppFeedbackFailureOrigin::service;
};

using VideoToolProcess = std::function<QCoro::Task<VideoToolRunOutcome>(QString inputPath, QString outputPath)>;
using VideoAttachmentProcess =
    std::function<QCoro::Task<VideoToolRunOutcome>(QString videoPath, QString attachmentPath, QString outputPath)>;
// Builds the options control for the chosen input; the tool keeps the values.
using VideoToolOptionsBuilder = std::function<QWidget*(QWidget* parent, const QString& inputPath)>;

struct VideoSingleFileTool final {
  QString title;
  QString description;
  QString icon;
  VideoAccent accent = VideoAccent::primary;
  QStringList acceptedExtensions;
  QString actionLabel;
  std::optional<QString> outputExtension;  // none: the input's
  VideoToolOptionsBuilder optionsBuilder;
  VideoToolProcess process;
};

struct VideoAttachmentTool final {
  QString title;
  QString description;
  QString icon;
  QStringList videoExtensions;
  QStringList attachmentExtensions;
  QString attachmentLabel;
  QString attachmentHint;
  QString attachmentIcon = QStringLiteral("attach_file");
  QString actionLabel;
  VideoAttachmentProcess process;
};

struct VideoConvertTool final {
  QString title;
  QString description;
  QString icon;
  QStringList acceptedExtensions;
  QStringList outputFormats;
  QString preselectedFormat;
};

// The outcome of a job as the hosting pages read it: its success, its output path, its public error.
[[nodiscard]] VideoToolRunOutcome videoToolRunOutcome(const VideoJobOutcome& outcome);

// The tools by id; none for an id that is not one of them. `context` reads the texts.
[[nodiscard]] std::optional<VideoSingleFileTool> videoSingleFileTool(const QString& toolId, const QWidget* context,
                                                                     std::shared_ptr<VideoToolsGateway> gateway);
[[nodiscard]] std::optional<VideoAttachmentTool> videoAttachmentTool(const QString& toolId, const QWidget* context,
                                                                     std::shared_ptr<VideoToolsGateway> gateway);
[[nodiscard]] std::optional<VideoConvertTool> videoConvertTool(const QString& toolId, const QWidget* context);

}  // namespace features::video_tools
