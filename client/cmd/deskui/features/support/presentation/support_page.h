#pragma once

#include "core/async/clock.h"

#include <QWidget>

namespace features::support {

// The page of "/settings/support": the user's support cases, reloaded silently every interval
// while a case tab shows.
class SupportPage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr core::async::Duration kDefaultRefreshInterval{30000};

  explicit SupportPage(core::async::Duration refreshInterval = kDefaultRefreshInterval, QWidget* parent = nullptr);

  [[nodiscard]] core::async::Duration refreshInterval() const { return refreshInterval_; }

 private:
  core::async::Duration refreshInterval_;
};

}  // namespace features::support
