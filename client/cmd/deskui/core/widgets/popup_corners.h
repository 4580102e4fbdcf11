#pragma once

// Rounded top-level pop-ups. Where a compositor blends windows the corners are see-through;
// elsewhere the window stays opaque and a window shape cuts the corners off, so no black
// square shows around them. Call before the pop-up is first shown.

class QWidget;

namespace core::widgets {

void applyPopupCorners(QWidget* popup, double radius);

}  // namespace core::widgets
