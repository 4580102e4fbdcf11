#pragma once

// A round icon button with an unread badge in the error colour ("99+" above 99), shared by
// the notification bell and the support inbox button.

#include <QToolButton>

namespace core::widgets {

[[nodiscard]] QString unreadBadgeText(int count);

class UnreadBadgeButton final : public QToolButton {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 22;

  explicit UnreadBadgeButton(QString icon, QWidget* parent = nullptr);

  void setUnreadCount(int count);
  [[nodiscard]] int unreadCount() const { return count_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTheme();

  QString icon_;
  int count_ = 0;
};

}  // namespace core::widgets
