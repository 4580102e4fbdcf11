#pragma once

#include "core/async/clock.h"
#include "core/state/consumer.h"

#include <QPointer>

namespace core::router {
class Router;
}

namespace core::widgets {
class UnreadBadgeButton;
}

namespace features::support {

// The top bar's support-agent button with the inbox's unread count. Refreshes the inbox after
// its first frame, every interval while the lists' polling is due, and when the user signs in
// (clears it on sign-out); a press opens "/settings/support" and refreshes.
class SupportInboxButton final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SupportInboxButton(core::async::Duration refreshInterval, core::router::Router* router = nullptr,
                              QWidget* parent = nullptr);

  [[nodiscard]] core::widgets::UnreadBadgeButton* button() const { return button_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void refresh();

  core::async::Duration interval_;
  QPointer<core::router::Router> router_;
  core::widgets::UnreadBadgeButton* button_ = nullptr;
  core::async::Timer timer_;
};

}  // namespace features::support
