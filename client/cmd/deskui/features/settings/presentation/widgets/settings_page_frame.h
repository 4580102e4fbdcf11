#pragma once

// The frame of the settings page and of every page it opens: a bar with the title (and, on pages
// opened from settings, a back button), over a scrolling body with the page padding. Pages opened
// from settings sit on the settings page's own stack, so back returns to where the user was.

#include "core/state/consumer.h"

#include <QStackedWidget>
#include <QString>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace features::settings {

class SettingsPageFrame : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // maxContentWidth: the body's column is centred and at most that wide (0: full width).
  explicit SettingsPageFrame(int maxContentWidth = 0, QWidget* parent = nullptr);

  void setPageTitle(const QString& title);
  [[nodiscard]] QString pageTitle() const;
  // Controls at the bar's end.
  void addBarAction(QWidget* action);
  // The body's column.
  [[nodiscard]] QVBoxLayout* body() const { return body_; }
  [[nodiscard]] QWidget* bodyWidget() const { return content_; }
  [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
  // Without a scrolling body: the column fills the page (a page that scrolls parts of its own).
  void setBodyScrolls(bool scrolls);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Called when the available body width changes (layouts that switch at a width).
  virtual void bodyWidthChanged(int width) { (void)width; }
  // Pages fill in their texts here; the frame's own texts follow the table too.
  void updateView() override;
  virtual void updatePage() {}

 private:
  void applyPadding();

  int maxContentWidth_;
  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QHBoxLayout* bar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* viewport_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  int lastWidth_ = -1;
};

// The settings page's stack: the settings list at the bottom, opened pages above it.
class SettingsNavigator final : public QStackedWidget {
  Q_OBJECT

 public:
  explicit SettingsNavigator(QWidget* root, QWidget* parent = nullptr);

  // Takes the page and shows it above the current one.
  void push(QWidget* page);
  // Removes the top page (deleted later); false at the bottom.
  bool pop();
  [[nodiscard]] int depth() const { return count(); }
  [[nodiscard]] QWidget* top() const { return currentWidget(); }

  // The stack that holds widget, or null when it is on none.
  [[nodiscard]] static SettingsNavigator* of(const QWidget* widget);

 signals:
  void depthChanged(int depth);
};

}  // namespace features::settings
