#pragma once

// Scrolling a panel never changes the drop-downs, sliders and spin boxes that pass under the
// pointer: inside a scrolling panel such a control takes the wheel only while it has the keyboard
// focus; otherwise the wheel goes on to the panel, as if the control were not there. Outside a
// scrolling panel controls keep the wheel as the toolkit gives it.

namespace core::widgets {

// Installs the rule for the whole application, once; later calls do nothing.
void guardWheelInScrollAreas();

}  // namespace core::widgets
