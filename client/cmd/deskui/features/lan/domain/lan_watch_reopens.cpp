#include "features/lan/domain/lan_watch_reopens.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"

namespace features::lan_sharing {

void tellLanWatchEnded(core::state::Ref& ref, core::paging::WatchEndNotice& notice, const std::exception_ptr& failure,
                       std::function<void()> retry) {
  static const core::log::TaggedLogger logger(QStringLiteral("LanWatch"));
  logger.w(QStringLiteral("a LAN watch is no longer reopened"), core::log::LogError::of(failure));
  notice.tell(ref.read(core::feedback::appFeedbackProvider.notifier()), ref.read(core::i18n::effectiveI18nProvider),
              failure, std::move(retry));
}

void lanWatchBack(core::state::Ref& ref, core::paging::WatchEndNotice& notice) {
  if (notice.shown()) notice.withdraw(ref.read(core::feedback::appFeedbackProvider.notifier()));
}

}  // namespace features::lan_sharing
