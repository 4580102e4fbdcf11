#pragma once

// The filter catalogue of the effects page.

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace features::image_tools {

struct FilterOption final {
  QString key;
  QString labelKey;
  QString fallback;
  std::optional<QColor> swatch;  // none: the neutral status colour with a "block" icon
};

// none, vintage, sepia, noir, fade, chrome, instant, mono, tonal.
[[nodiscard]] const QList<FilterOption>& effectsFilterOptions();

}  // namespace features::image_tools
