/*
 * Ties a LAN watch's reopener to the notifier that owns it: one function installs the hooks that
 * open the watch and withdraw its end notice, the other logs a final failure and shows that
 * notice.
 */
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

void startLanWatchReopens(core::state::Ref& ref, core::connection::WatchReopener& reopens,
                          core::paging::WatchEndNotice& notice, core::async::LifetimeToken alive,
                          std::function<void(const core::connection::StreamKey&)> reopen) {
  // The hook runs after this call has returned, so it keeps its own copy of the ref.
  core::state::Ref owner = ref;
  reopens.setHooks({.open =
                        [alive, reopen = std::move(reopen)](const core::connection::StreamKey& key) {
                          if (alive) reopen(key);
                        },
                    .back =
                        [owner, &notice, alive]() mutable {
                          // `notice` is captured by reference, so the token is tested before it is
                          // touched.
                          if (alive && notice.shown())
                            notice.withdraw(owner.read(core::feedback::appFeedbackProvider.notifier()));
                        }});
  reopens.followReturns(ref);
  // Nothing is opened here: the caller starts the row with restart().
  reopens.stop();
}

}  // namespace features::lan_sharing
