#pragma once

// The catalogue of the image tools hub: eight categories with 25 tools, the five quick actions,
// the search over tool titles and subtitles, and the width of a quick-action card. Colours are
// roles of the current theme, resolved when the categories are built.

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace features::image_tools {

struct ImageToolItem final {
  QString icon;
  QString title;
  QString subtitle;
  QString id;
  std::optional<QString> badge;  // "HOT", "Full", "NEW"
};

struct ImageToolCategory final {
  QString title;
  QString description;
  QString icon;
  QColor color;
  QList<ImageToolItem> items;
  QString key;  // the catalogue's name of the category, the same in every language
};

// The colour role a category or quick action takes from the theme.
enum class ImageToolAccent { primary, secondary, tertiary, success, warning, info, onSurfaceVariant };

struct ImageToolQuickAction final {
  QString id;
  QString labelKey;
  QString labelFallback;
  QString icon;
  ImageToolAccent accent;
};

// The eight categories in display order, texts looked up for the context and coloured from its
// theme (built anew on every call, so a theme change recolours them).
[[nodiscard]] QList<ImageToolCategory> fullImageToolCategories(const QWidget* context);
// The categories that keep at least one item whose title or subtitle contains the query (lower
// case, blanks kept), with only those items; all of them for an empty query.
[[nodiscard]] QList<ImageToolCategory> filterImageToolCategories(const QList<ImageToolCategory>& categories,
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
