#pragma once

// What the hub galleries check of their cards: no title or description cut short.

#include <QStringList>

class QWidget;

namespace deskui_testing {

// Shown card texts below root that do not show whole: elided, or cut off by their card or by
// any widget up to the scrolled content (scrolling out of view is not a cut). One finding a text.
[[nodiscard]] QStringList cutCardTexts(const QWidget* root);

}  // namespace deskui_testing
