#pragma once

#include "core/state/consumer.h"

namespace core::widgets {
class UnreadBadgeButton;
}

namespace features::notification {

// The top bar's mail button with the unread count; opens the notification centre.
class NotificationBell final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit NotificationBell(QWidget* parent = nullptr);

  [[nodiscard]] core::widgets::UnreadBadgeButton* button() const { return button_; }
  // The centre's panel while it shows, else null.
  [[nodiscard]] QWidget* centre() const;

 protected:
  void updateView() override;

 private:
  void openCentre();

  core::widgets::UnreadBadgeButton* button_ = nullptr;
  QWidget* centre_ = nullptr;
};

}  // namespace features::notification
