/*
 * Sorts a caught exception by its type into a CaughtFailure, which holds the text to show and what
 * that text already names, and posts it through the notifier. Local file failures are tried first,
 * then stopped listings and streams, and the rest gets the public failure text. The widget
 * overloads only find the translation table of the nearest scope and pass on to the ones that take
 * a table. postFailure then picks the local or the service call by origin.
 */
#include "core/feedback/caught_failure.h"

#include "core/feedback/local_failure_text.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"
#include "core/paging/stream_ended.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/state/state.h"

namespace core::feedback {

namespace {

// A listing the pager stopped, or a stream the reopen policy gave up: its text and key.
struct StoppedFollowing final {
  // The key is looked up in the table; textTemplate is the fallback, and args fill the
  // placeholders of either.
  QString key;
  QString textTemplate;
  core::i18n::I18nArgs args;
};

std::optional<StoppedFollowing> pagingFailureIn(const std::exception_ptr& error) {
  // std::rethrow_exception requires a non-null pointer, so no error is answered before the try.
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const core::paging::PagingFailure& failure) {
    // The page limit fills the max placeholder: a listing stopped at 7 pages has 7 in its text.
    return StoppedFollowing{failure.textKey(), failure.textTemplate(), {{QStringLiteral("max"), failure.maxPages()}}};
  } catch (const core::paging::ReopenFailure& failure) {
    // A stream that goes on trying names its wait as well as its reopens.
    return StoppedFollowing{failure.textKey(),
                            failure.textTemplate(),
                            {{QStringLiteral("count"), failure.reopens()},
                             {QStringLiteral("seconds"), static_cast<qlonglong>(failure.retrySeconds())}}};
  } catch (const core::paging::StreamEnded& ended) {
    return StoppedFollowing{ended.textKey(), ended.fallbackText(), {}};
  } catch (...) {
    // Any other failure is not a listing or a stream that was given up.
  }
  return std::nullopt;
}

CaughtFailure listingStopped(QString text) {
  // What was loaded before the stop stays on screen, hence preserved results and a refresh as the
  // next step.
  return {std::move(text), AppFeedbackFailureOrigin::local, AppFeedbackMessageForm::bare,
          AppFeedbackDataState::existingResultsPreserved, LocalNextStep::refresh};
}

std::optional<core::i18n::I18nService> tableOf(const QWidget* context) {
  try {
    auto* scope = context != nullptr ? core::state::findScope(context) : nullptr;
    return scope != nullptr ? scope->read(core::i18n::effectiveI18nProvider) : std::nullopt;
  } catch (...) {
    // Outside a scope's reach the texts fall back to the built-in language, as every lookup does.
    return std::nullopt;
  }
}

}  // namespace

CaughtFailure CaughtFailure::told(QString message) const {
  // Copies everything and swaps only the text, so a disk-full failure told inside a fixed text
  // still advises freeing space.
  CaughtFailure out = *this;
  out.text = std::move(message);
  return out;
}

CaughtFailure caughtFailure(const std::optional<core::i18n::I18nService>& table, const std::exception_ptr& error) {
  // Must come before the public text, which would describe a local file failure as an internal one
  // with a diagnostic id.
  if (const auto local = core::file::localFailureOf(error)) {
    return localFailure(table, *local);
  }
  if (const auto paging = pagingFailureIn(error)) {
    return listingStopped(core::i18n::tr(table, paging->key, paging->textTemplate, paging->args));
  }
  // Only the text is set. The defaults, service origin and explainsItself, keep postFailure from
  // adding a second id or guidance.
  return {core::services::publicErrorMessage(error)};
}

CaughtFailure caughtFailure(const QWidget* context, const std::exception_ptr& error) {
  return caughtFailure(tableOf(context), error);
}

CaughtFailure localFailure(const std::optional<core::i18n::I18nService>& table, const core::file::LocalFileError& error) {
  return {localFailureText(table, error), AppFeedbackFailureOrigin::local, AppFeedbackMessageForm::bare,
          AppFeedbackDataState::unchanged, localNextStepFor(error.cause())};
}

CaughtFailure localFailure(const QWidget* context, const core::file::LocalFileError& error) {
  return localFailure(tableOf(context), error);
}

CaughtFailure localRefusal(QString text, LocalNextStep nextStep) {
  return {std::move(text), AppFeedbackFailureOrigin::local, AppFeedbackMessageForm::bare, AppFeedbackDataState::unchanged,
          nextStep};
}

CaughtFailure publicFailureTold(const std::exception_ptr& error, QString text) {
  // The error is consulted for its type alone, as the text is already built. A local file error
  // takes the service defaults here, because its public text carries an id and guidance of its
  // own.
  if (pagingFailureIn(error)) return listingStopped(std::move(text));
  return {std::move(text)};
}

void postFailure(AppFeedbackNotifier& feedback, const CaughtFailure& failure, std::optional<QString> title,
                 std::optional<FeedbackAction> action) {
  // The form counts only for a service's failure, and the local data state and next step only for
  // a local one.
  if (failure.origin == AppFeedbackFailureOrigin::local) {
    feedback.localError(failure.text, std::move(title), std::move(action), failure.localDataState,
                        failure.localNextStep);
  } else {
    feedback.error(failure.form, failure.text, std::move(title), std::move(action));
  }
}

void showFailure(const QWidget* context, const CaughtFailure& failure, std::optional<FeedbackAction> action) {
  auto* scope = context != nullptr ? core::state::findScope(context) : nullptr;
  if (scope != nullptr) postFailure(scope->read(appFeedbackProvider.notifier()), failure, std::nullopt, std::move(action));
}

}  // namespace core::feedback
