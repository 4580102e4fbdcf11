#pragma once

// A usage-credit notice of a download as the app-wide feedback message shows it.

#include "features/agent/domain/models/p2p_billing_notice.h"

#include <QMap>
#include <QString>

#include <optional>

namespace features::agent {

struct P2PFileBillingNoticePresentation final {
  QString key;
  QString fallback;  // with "{amount}" where the amount goes
  QMap<QString, QString> args;

  bool operator==(const P2PFileBillingNoticePresentation&) const = default;

  // None for a kind that is not shown (unspecified or unknown). A missing amount reads "—".
  [[nodiscard]] static std::optional<P2PFileBillingNoticePresentation> fromNotice(const P2PFileBillingNotice& notice);
};

}  // namespace features::agent
