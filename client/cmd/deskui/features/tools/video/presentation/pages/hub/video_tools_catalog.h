#pragma once

// The fixed catalogue of the video tools hub: eight sections of 35 cards, in their order.

#include "core/widgets/tool_hub.h"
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
// The catalogue as the hub shows it: texts in context's language, accents of its theme, a card's
// badge heard after its description.
[[nodiscard]] core::widgets::ToolHubCatalog videoToolHubCatalog(const QWidget* context);

}  // namespace features::video_tools
