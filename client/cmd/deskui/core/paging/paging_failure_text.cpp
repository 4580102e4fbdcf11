/*
 * Turns a caught paging, reopen or stream-end failure into the user's sentence and hands it to the
 * app's feedback. The texts can be looked up in a table the caller holds or through a widget. The
 * overloads that take an exception pointer rethrow it to learn its type, then either delegate to
 * the typed overloads or fall back to the public message. WatchEndNotice builds on these texts and
 * remembers the sequence number of its notice, so that tell() can later be undone by withdraw().
 */
#include "core/paging/paging_failure_text.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/stream_ended.h"
#include "core/services/public_failure.h"

#include <utility>

namespace core::paging {

QString pagingFailureText(const std::optional<core::i18n::I18nService>& table, const PagingFailure& failure) {
  return core::i18n::tr(table, failure.textKey(), failure.textTemplate(),
                        {{QStringLiteral("max"), failure.maxPages()}});
}

QString pagingFailureText(const QWidget* context, const PagingFailure& failure) {
  return core::i18n::tr(context, failure.textKey(), failure.textTemplate(), {{QStringLiteral("max"), failure.maxPages()}});
}

QString reopenFailureText(const std::optional<core::i18n::I18nService>& table, const ReopenFailure& failure) {
  // Both placeholders are filled for either kind of end, though only the template of a stream that
  // goes on trying contains {seconds}. For a stopped stream retrySeconds() is 1 and goes unused.
  return core::i18n::tr(table, failure.textKey(), failure.textTemplate(),
                        {{QStringLiteral("count"), failure.reopens()},
                         {QStringLiteral("seconds"), static_cast<qlonglong>(failure.retrySeconds())}});
}

QString reopenFailureText(const QWidget* context, const ReopenFailure& failure) {
  return core::i18n::tr(context, failure.textKey(), failure.textTemplate(),
                        {{QStringLiteral("count"), failure.reopens()},
                         {QStringLiteral("seconds"), static_cast<qlonglong>(failure.retrySeconds())}});
}

std::optional<QString> pagingFailureText(const std::optional<core::i18n::I18nService>& table,
                                         const std::exception_ptr& error) {
  // Rethrowing a null exception pointer is undefined, so null is answered before the try.
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const PagingFailure& failure) {
    return pagingFailureText(table, failure);
  } catch (const ReopenFailure& failure) {
    return reopenFailureText(table, failure);
  } catch (const StreamEnded& ended) {
    return core::i18n::tr(table, ended.textKey(), ended.fallbackText());
  } catch (...) {
  }
  // Any other exception type gives no text here, which lets the caller choose its own wording.
  return std::nullopt;
}

QString listFailureText(const std::optional<core::i18n::I18nService>& table, const std::exception_ptr& error) {
  return pagingFailureText(table, error).value_or(core::services::publicErrorMessage(error));
}

QString listFailureText(const QWidget* context, const std::exception_ptr& error) {
  try {
    // A null pointer skips the rethrow and reaches the public message below, the same route as in
    // the table overload.
    if (error) std::rethrow_exception(error);
  } catch (const PagingFailure& failure) {
    return pagingFailureText(context, failure);
  } catch (const ReopenFailure& failure) {
    return reopenFailureText(context, failure);
  } catch (const StreamEnded& ended) {
    return core::i18n::tr(context, ended.textKey(), ended.fallbackText());
  } catch (...) {
  }
  return core::services::publicErrorMessage(error);
}

void WatchEndNotice::tell(core::feedback::AppFeedbackNotifier& feedback,
                          const std::optional<core::i18n::I18nService>& table, const std::exception_ptr& failure,
                          std::function<void()> retry) {
  const QString text = listFailureText(table, failure);
  // An empty function means there is nothing to retry, so the notice goes out with refresh as its
  // next step instead of a retry action.
  if (retry) {
    feedback.localError(text, std::nullopt,
                        core::feedback::FeedbackAction{
                            core::i18n::tr(table, QStringLiteral("common.retry"), QStringLiteral("重试")), std::move(retry)},
                        core::feedback::AppFeedbackDataState::existingResultsPreserved);
  } else {
    publishPagingFailure(feedback, text);
  }
  // Read directly after either branch has published, so that the number belongs to this notice. A
  // second tell() overwrites it, and withdraw() then reaches only the later notice.
  sequence_ = feedback.lastSequence();
}

void WatchEndNotice::withdraw(core::feedback::AppFeedbackNotifier& feedback) {
  if (sequence_ == 0) return;
  // The number is cleared before the call, so shown() turns false and a second withdraw() does
  // nothing.
  feedback.withdraw(std::exchange(sequence_, 0));
}

void publishPagingFailure(core::feedback::AppFeedbackNotifier& feedback, const QString& message) {
  feedback.localError(message, std::nullopt, std::nullopt, core::feedback::AppFeedbackDataState::existingResultsPreserved,
                      core::feedback::LocalNextStep::refresh);
}

}  // namespace core::paging
