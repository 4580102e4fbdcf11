#pragma once

// A right click on the child opens a menu of entries at the pointer; choosing one hands
// its value to the callback, closing without a choice calls nothing.

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

#include <QMenu>

namespace core::widgets {

struct ContextMenuEntry {
  QString label;
  QVariant value;
  QString icon;  // Material icon name, optional
  bool enabled = true;
  bool destructive = false;
};

class ContextMenuRegion final : public QWidget {
  Q_OBJECT

 public:
  ContextMenuRegion(QList<ContextMenuEntry> entries, std::function<void(const QVariant&)> onSelected, QWidget* child,
                    QWidget* parent = nullptr);
  // The open menu, null when none is shown.
  [[nodiscard]] QMenu* openMenu() const { return menu_; }
  // Opens the menu with its top-left corner at a point of this widget.
  void openAt(const QPoint& position);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QList<ContextMenuEntry> entries_;
  std::function<void(const QVariant&)> onSelected_;
  QPointer<QMenu> menu_;
};

}  // namespace core::widgets
