#pragma once

// The left column of the main window: the brand, one entry per main area grouped by theme,
// and the collapse toggle. Expanded it shows icons with labels at the width the shell gives;
// collapsed, icons only at 80. The shell decides both; the toggle stores the user's choice
// in navExpandedProvider.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/shell/domain/navigation_items.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QScrollArea;

namespace core::router {
class NavigationShell;
}

namespace features::shell {

class ShellAnimation;
class SidebarLogoSection;
class SidebarCollapseToggle;

// One entry: its icon, and its label while the sidebar shows labels. A click, Enter or Space
// runs the tap action. Announced as one button with its label and a selected flag.
class NavigationSidebarItem final : public QAbstractButton {
  Q_OBJECT

 public:
  NavigationSidebarItem(NavigationItem item, QWidget* parent = nullptr);
  ~NavigationSidebarItem() override;

  [[nodiscard]] const NavigationItem& item() const { return item_; }
  void setLabel(const QString& label);
  [[nodiscard]] QString label() const { return text(); }
  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return selected_; }
  // Whether the label is shown beside the icon.
  void setShowsLabel(bool shows);
  [[nodiscard]] bool showsLabel() const { return showsLabel_; }
  [[nodiscard]] bool isHovered() const { return hovered_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  NavigationItem item_;
  bool showsLabel_ = true;
  bool selected_ = false;
  bool hovered_ = false;
  std::unique_ptr<ShellAnimation> hover_;
};

class NavigationSidebar final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  NavigationSidebar(core::router::NavigationShell* shell, bool expanded, double width, QWidget* parent = nullptr);
  ~NavigationSidebar() override;

  // Animates to the new expansion (at once when animate is false, animations are disabled or
  // the sidebar is not shown yet).
  void setExpanded(bool expanded, bool animate = true);
  [[nodiscard]] bool isExpanded() const { return expanded_; }
  // The expanded width the shell gives; clamped to 200 to 400.
  void setExpandedWidth(double width);
  [[nodiscard]] double expandedWidth() const { return width_; }

  // The animation's state: 0 collapsed, 1 expanded, and what follows from it.
  [[nodiscard]] double expansionValue() const;
  [[nodiscard]] double currentWidth() const;
  [[nodiscard]] bool showsLabels() const;
  [[nodiscard]] double labelOpacity() const;

  // Position of the highlighted entry in the item list.
  [[nodiscard]] int selectedIndex() const { return selected_; }
  // The entries in item order (not display order).
  [[nodiscard]] const QList<NavigationSidebarItem*>& items() const { return items_; }
  [[nodiscard]] QAbstractButton* collapseToggle() const;

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setupLogo();
  void setupList();
  void setupToggle();
  // The toggle's and the logo's texts (the fallbacks without a table).
  void applyTexts(const std::optional<core::i18n::I18nService>& table);
  void applyExpansion();
  void refreshSelection();
  void tap(int index);
  void moveFocus(int fromIndex, int key);
  void placeToggle();

  QPointer<core::router::NavigationShell> shell_;
  bool expanded_;
  double width_;
  int selected_ = 0;
  std::unique_ptr<ShellAnimation> controller_;
  SidebarLogoSection* logo_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  SidebarCollapseToggle* toggle_ = nullptr;
  QList<NavigationSidebarItem*> items_;
  QList<int> displayOrder_;
  bool hasTable_ = false;
};

}  // namespace features::shell
