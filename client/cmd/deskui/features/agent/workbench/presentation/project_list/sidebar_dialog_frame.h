#pragma once

// The frame the sidebar's and the lifecycle screens' own dialogs share: title, content column,
// a text button and a filled button.

#include "core/widgets/responsive_dialog.h"

#include <QString>

class QPushButton;
class QVBoxLayout;

namespace features::agent {

struct SidebarDialog final {
  core::widgets::ResponsiveDialog* dialog = nullptr;
  QVBoxLayout* column = nullptr;
  QPushButton* cancel = nullptr;   // null when the dialog has none
  QPushButton* confirm = nullptr;  // null when the dialog has none
};

struct SidebarDialogSpec final {
  QString name;  // object name of the dialog
  QString icon;  // Material icon name beside the title
  QString title;
  QString cancelLabel;   // empty: no text button
  QString confirmLabel;  // empty: no filled button
  bool danger = false;
  bool barrierDismissible = true;
};

// Not yet opened; deleted on close. The cancel button rejects.
[[nodiscard]] SidebarDialog makeSidebarDialog(QWidget* context, const SidebarDialogSpec& spec);

}  // namespace features::agent
