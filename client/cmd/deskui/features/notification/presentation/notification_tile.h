#pragma once

// One notice in the centre: its level icon, title (bold while unread), body, age, and its
// actions: the primary one (open a link, a page, the classifier review, or the detail), mark read
// and delete. At least 440 wide it shows buttons, narrower a menu.

#include "features/notification/domain/notification_models.h"
#include "features/notification/presentation/notification_host.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace core::widgets {
class ElidedText;
}

namespace features::notification {

class NotificationTile final : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kButtonsMinWidth = 440;

  NotificationTile(Notification notification, NotificationHost host, QWidget* parent = nullptr);

  void setNotification(const Notification& notification);
  [[nodiscard]] const Notification& notification() const { return notification_; }
  [[nodiscard]] bool showsButtons() const;

  // What a tap does; also the open button and the menu's open entry.
  void activatePrimary();
  void markRead();
  void remove();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void render();
  void applyWidth(int width);
  void openMenu();

  Notification notification_;
  NotificationHost host_;
  QLabel* icon_ = nullptr;
  QWidget* iconCircle_ = nullptr;
  QLabel* title_ = nullptr;
  core::widgets::ElidedText* body_ = nullptr;
  QLabel* age_ = nullptr;
  QWidget* buttons_ = nullptr;
  QToolButton* markReadButton_ = nullptr;
  QToolButton* openButton_ = nullptr;
  QToolButton* deleteButton_ = nullptr;
  QToolButton* menuButton_ = nullptr;
};

// Shows a notice with its detail rows in a dialog of its own.
void showNotificationDetail(QWidget* context, const Notification& notification);

}  // namespace features::notification
