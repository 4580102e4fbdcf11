#pragma once

// The fixed catalogue of the video tools hub: eight sections of 35 cards, in their order.

#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QList>
#include <QString>

namespace features::video_tools {

enum class VideoToolBadge { none, full, fullChinese };

struct VideoToolCardEntry final {
  QString id;
  QString icon;
  const char* titleKey;
  const char* titleFallback;
  const char* descriptionKey;
  const char* descriptionFallback;
  VideoToolBadge badge = VideoToolBadge::none;
};

struct VideoToolSectionEntry final {
  const char* titleKey;
  const char* titleFallback;
  QString icon;
  VideoAccent accent;
  QList<VideoToolCardEntry> cards;
};

[[nodiscard]] const QList<VideoToolSectionEntry>& videoToolCatalog();
[[nodiscard]] bool videoToolKnown(const QString& toolId);

}  // namespace features::video_tools
