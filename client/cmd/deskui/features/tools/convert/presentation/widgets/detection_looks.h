#pragma once

// What the format detection parts share of a file's look: a category's icon and colour, the
// texts of categories, filters and format names in the reader's language, and a result's colour.

#include "features/tools/convert/domain/format_detection_models.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"

namespace features::convert_tools {

struct CategoryIconInfo final {
  QString icon;
  Tone color;
};
[[nodiscard]] CategoryIconInfo getCategoryIcon(const QString& category);

[[nodiscard]] QString detectionCategoryText(const QWidget* context, const QString& category);
[[nodiscard]] QString detectionFilterText(const QWidget* context, DetectionFilterType filter);
// The detection table's format names in the reader's language (the name itself when unknown).
[[nodiscard]] QString detectionFormatNameText(const QWidget* context, const QString& name);
// Neutral when unknown, warning for a mismatch, else success.
[[nodiscard]] Tone detectionResultTone(const DetectionFile& file);

}  // namespace features::convert_tools
