#pragma once

// Looks that follow the theme even when a view was polished before it reached its themed host (a
// page built, laid out in a scroll area and only then placed in the shell): the look is applied
// again whenever the view is shown.

#include <functional>

class QWidget;

namespace core::widgets {

// Calls apply each time widget is shown, for as long as it lives.
void restyleOnShow(QWidget* widget, std::function<void()> apply);

// Calls apply on every theme change and each time widget is shown.
void followThemeAndShow(QWidget* widget, const std::function<void()>& apply);

}  // namespace core::widgets
