#pragma once

// Styles that follow the theme even when the view was polished before it reached its themed host
// (a page built, laid out in a scroll area, and only then placed in the shell): the look is applied
// on every theme change as usual and again whenever the view is shown.

#include "core/theme/app_style.h"
#include "core/widgets/follow_theme.h"

#include <QWidget>

#include <functional>

namespace features::image_tools {

inline void followImageToolTheme(QWidget* widget, const std::function<void()>& apply) {
  core::widgets::followThemeAndShow(widget, apply);
}

}  // namespace features::image_tools
