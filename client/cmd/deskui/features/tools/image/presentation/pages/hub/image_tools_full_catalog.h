#pragma once

// The catalogue of the image tools hub: eight categories with 25 tools, the five quick actions,
// the search over tool titles and subtitles, and the width of a quick-action card. Colours are
// roles of the current theme, resolved when the catalogue is built.

#include "core/widgets/tool_hub.h"

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace features::image_tools {

// The colour role a category or quick action takes from the theme.
enum class ImageToolAccent { primary, secondary, tertiary, success, warning, info, onSurfaceVariant };

struct ImageToolQuickAction final {
  QString id;
  QString labelKey;
  QString labelFallback;
  QString icon;
  ImageToolAccent accent;
};

// The hub's title and its eight categories in display order, texts looked up for the context and
// coloured from its theme (built anew on every call, so a theme change recolours them). A tool's
// key is its id; its badge ("HOT", "Full", "NEW") is heard before its description.
[[nodiscard]] core::widgets::ToolHubCatalog imageToolHubCatalog(const QWidget* context);
// The category's tools whose title or description contains the query (lower case, blanks kept);
// all of them for an empty query.
[[nodiscard]] QList<core::widgets::ToolHubTool> shownImageTools(const core::widgets::ToolHubCategory& category,
                                                                const QString& query);
[[nodiscard]] const QList<ImageToolQuickAction>& imageToolQuickActions();
[[nodiscard]] QColor imageToolAccentColor(const QWidget* context, ImageToolAccent accent);

// A quick-action card's width for the offered width: A = offered − 2 × padding (12 compact, 20
// otherwise) clamped to 0..offered; A when below 32, else A × 0.48 (compact) or 0.2, in 32..180.
[[nodiscard]] double quickActionCardWidth(double offeredWidth);
[[nodiscard]] int imageToolsSidePadding(double offeredWidth);

// The badge's fill and text colours.
struct ImageToolBadgeColors final {
  QColor fill;
  QColor text;
};
[[nodiscard]] ImageToolBadgeColors imageToolBadgeColors(const QWidget* context, const QString& badge);

}  // namespace features::image_tools
