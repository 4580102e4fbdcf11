/*
 * Builds the title bar and the centring holder that identity pages are assembled from.
 */
#include "features/identity/presentation/identity_page_frame.h"

#include "core/theme/app_style.h"
#include "core/widgets/accessible_role.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

namespace features::identity {

PageTitleBar addPageTitleBar(QWidget* page, QBoxLayout* column) {
  PageTitleBar parts;
  parts.bar = new QWidget(page);
  parts.row = new QHBoxLayout(parts.bar);
  parts.row->setContentsMargins(24, 18, 24, 6);
  parts.title = new QLabel(parts.bar);
  core::theme::setTextRole(parts.title, core::theme::TextRole::headlineSmall);
  core::widgets::setAccessibleRole(parts.title, QAccessible::Heading);
  // The stretch gives the title all spare width, so controls added to the row later sit at the far
  // end.
  parts.row->addWidget(parts.title, 1);
  column->addWidget(parts.bar);
  return parts;
}

// The holder has no parent, so the caller must place it somewhere that owns it. Adding inner to
// its layout makes the holder inner's parent.
QWidget* centred(QWidget* inner) {
  auto* holder = new QWidget();
  auto* column = new QVBoxLayout(holder);
  column->addStretch(1);
  column->addWidget(inner, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return holder;
}

}  // namespace features::identity
