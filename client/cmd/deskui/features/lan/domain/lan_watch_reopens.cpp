#include "features/lan/domain/lan_watch_reopens.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/paging/paging_failure_text.h"


namespace features::lan_sharing {

void tellLanWatchEnded(core::state::Ref& ref, const std::exception_ptr& failure, std::function<void()> retry) {
  static const core::log::TaggedLogger logger(QStringLiteral("LanWatch"));
  logger.w(QStringLiteral("a LAN watch is no longer reopened"), core::log::LogError::of(failure));
  const auto table = ref.read(core::i18n::effectiveI18nProvider);
  auto& feedback = ref.read(core::feedback::appFeedbackProvider.notifier());
  const QString message = core::paging::listFailureText(table, failure);
  if (!retry) {
    core::paging::publishPagingFailure(feedback, message);
    return;
  }
  feedback.localError(message, std::nullopt,
                      core::feedback::FeedbackAction{core::i18n::tr(table, QStringLiteral("common.retry"),
                                                                    QStringLiteral("重试")),
                                                     std::move(retry)},
                      core::feedback::AppFeedbackDataState::existingResultsPreserved);
}

}  // namespace features::lan_sharing
