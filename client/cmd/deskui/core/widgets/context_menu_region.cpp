#include "core/widgets/context_menu_region.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QMenu>

using core::theme::Insets;

namespace core::widgets {

ContextMenuRegion::ContextMenuRegion(QList<ContextMenuEntry> entries, std::function<void(const QVariant&)> onSelected,
                                     QWidget* child, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)), onSelected_(std::move(onSelected)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  layout->addWidget(child);
}

void ContextMenuRegion::contextMenuEvent(QContextMenuEvent* event) {
  if (entries_.isEmpty()) {
    event->ignore();
    return;
  }
  openAt(event->pos());
  event->accept();
}

void ContextMenuRegion::openAt(const QPoint& position) {
  if (entries_.isEmpty()) {
    return;
  }
  if (menu_) {
    menu_->close();
  }
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("context_menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  for (const ContextMenuEntry& entry : entries_) {
    const QColor color = core::theme::toQColor(entry.destructive ? scheme.error : scheme.onSurfaceVariant);
    const QString label = escapeMnemonics(entry.label);
    QAction* action = entry.icon.isEmpty() ? menu->addAction(label)
                                           : menu->addAction(core::theme::MaterialIcons::icon(entry.icon, color, 18), label);
    action->setEnabled(entry.enabled);
    action->setData(entry.value);
  }
  connect(menu, &QMenu::triggered, this, [this](QAction* action) {
    if (onSelected_) {
      onSelected_(action->data());
    }
  });
  menu_ = menu;
  // QMenu keeps itself inside the screen; the top-left corner goes to the pointer.
  menu->popup(mapToGlobal(position));
}

}  // namespace core::widgets
