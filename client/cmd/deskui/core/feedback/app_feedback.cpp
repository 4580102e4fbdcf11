/*
 * Turns feedback calls into events and error guidance into lines of text. The notifier's severity
 * methods fill an event, applyAction adds the optional button, and publish numbers the event and
 * makes it the state, replacing the one before. Guidance travels inside the event as enum values
 * and becomes text only in errorGuidanceLines, which uses the text table passed at that moment.
 * The sequence number set by publish is what withdraw later compares, so that it removes only the
 * event it was meant for.
 */
#include "core/feedback/app_feedback.h"

#include "core/i18n/i18n_providers.h"
#include "core/utils/text_rules.h"

#include <QRegularExpression>

namespace core::feedback {

// Cleaning comes before matching, so " vt-1402 " is accepted as "VT-1402". A missing id, or one
// such as "VT-14022" that has a digit too many, falls through to the default; the result is never
// empty.
QString normalizeDiagnosticId(const std::optional<QString>& id) {
  if (id) {
    // Static, so the pattern is built once. The anchors matter because match() would otherwise
    // accept an id found inside a longer text.
    static const QRegularExpression whole(QStringLiteral("^VT-[0-9]{4}$"));
    const QString candidate = utils::trimmed(*id).toUpper();
    if (whole.match(candidate).hasMatch()) {
      return candidate;
    }
  }
  return QString::fromLatin1(kDefaultDiagnosticId);
}

namespace {

// Ties a step to its table key and to the text used when the lookup has no table. The pointers
// refer to string literals, so the rows own nothing.
struct StepText final {
  LocalNextStep step;
  const char* key;
  const char* fallback;
};

// The first row doubles as the answer for a step that has no row, so retry has to stay first.
// LocalNextStep::refresh has no row because its text is the service's next-step line.
constexpr StepText kLocalStepTexts[] = {
    {LocalNextStep::retry, "common.error_guidance.next.local_retry", "下一步：按提示处理后再试一次。"},
    {LocalNextStep::freeSpace, "common.error_guidance.next.free_space",
     "下一步：释放磁盘空间，或选择其他磁盘上的文件夹后重试。"},
    {LocalNextStep::chooseWritableFolder, "common.error_guidance.next.writable_folder",
     "下一步：选择一个可以写入的文件夹后重试。"},
    {LocalNextStep::chooseReadableFolder, "common.error_guidance.next.readable_folder",
     "下一步：确认文件夹存在且可以读取，或选择其他文件夹。"},
    {LocalNextStep::shortenName, "common.error_guidance.next.shorten_name",
     "下一步：缩短文件名，或选择路径更短的文件夹后重试。"},
    {LocalNextStep::chooseAnotherFile, "common.error_guidance.next.another_file",
     "下一步：确认文件完整且可以读取，或选择其他文件。"},
    {LocalNextStep::correctInput, "common.error_guidance.next.correct_input", "下一步：按提示修改填写的内容后再保存。"},
    {LocalNextStep::waitForCurrent, "common.error_guidance.next.wait_current", "下一步：等当前操作结束后再试。"},
    {LocalNextStep::completeSetup, "common.error_guidance.next.complete_setup", "下一步：先完成所需的设置，再重试。"},
    {LocalNextStep::checkSystemOpener, "common.error_guidance.next.system_opener",
     "下一步：检查系统的默认打开方式（如默认浏览器）后重试。"},
    {LocalNextStep::smallerPicture, "common.error_guidance.next.smaller_picture",
     "下一步：选择一张尺寸较小的图片，或先把这张图片缩小后再试。"},
    {LocalNextStep::pasteAgain, "common.error_guidance.next.paste_again",
     "下一步：释放磁盘空间后再粘贴一次；仍然失败时，把图片另存为文件后添加该文件。"},
};

// The returned reference points into the constant table and stays valid for the whole run.
const StepText& localNextStepText(LocalNextStep step) {
  for (const auto& entry : kLocalStepTexts) {
    if (entry.step == step) return entry;
  }
  // Reached for a step without a row, which then reads as "try again". localNextStepLine returns
  // before this lookup for refresh, which would otherwise get the retry text.
  return kLocalStepTexts[0];
}

}  // namespace

// Gives three lines in a fixed order: data, retry, next step. For example, completionUnknown with
// automatic and no local step gives the "unknown", "automatic" and "wait" texts.
QStringList errorGuidanceLines(const AppFeedbackErrorGuidance& guidance, const std::optional<i18n::I18nService>& texts) {
  // Keys are plain ASCII, so Latin-1 decoding is enough; the fallbacks hold Chinese text and must
  // be decoded as UTF-8.
  const auto tr = [&texts](const char* key, const char* fallback) {
    const QString k = QString::fromLatin1(key);
    const QString f = QString::fromUtf8(fallback);
    return texts ? texts->tr(k, f) : i18n::trWithoutTable(k, f);
  };
  QStringList lines;
  // Neither switch has a default, so a compiler can warn about an enumerator that is not handled.
  // Such a value would add no line and shorten the list.
  switch (guidance.dataState) {
    case AppFeedbackDataState::unchanged:
      lines.append(tr("common.error_guidance.data.unchanged", "数据状态：本次操作未修改原有数据。"));
      break;
    case AppFeedbackDataState::existingResultsPreserved:
      lines.append(tr("common.error_guidance.data.preserved", "数据状态：失败前已完成的结果仍会保留。"));
      break;
    case AppFeedbackDataState::completionUnknown:
      lines.append(tr("common.error_guidance.data.unknown", "数据状态：结果暂时无法确认，请以刷新后的状态为准。"));
      break;
  }
  switch (guidance.retryState) {
    case AppFeedbackRetryState::notAutomatic:
      lines.append(tr("common.error_guidance.retry.not_automatic", "自动重试：不会自动重复提交本次操作。"));
      break;
    case AppFeedbackRetryState::automatic:
      lines.append(tr("common.error_guidance.retry.automatic", "自动重试：系统正在重试同一操作，不会创建新的请求。"));
      break;
    case AppFeedbackRetryState::userRetryAvailable:
      lines.append(tr("common.error_guidance.retry.user", "自动重试：未启用；确认当前状态后可以手动重试。"));
      break;
  }
  // A local step takes precedence over the retry state. Refresh is excluded because
  // localNextStepLine returns an empty string for it, which would add a blank line; it falls
  // through to the service texts instead, where automatic still selects the "wait" line.
  if (guidance.localNextStep && *guidance.localNextStep != LocalNextStep::refresh) {
    lines.append(localNextStepLine(*guidance.localNextStep, texts));
  } else if (guidance.retryState == AppFeedbackRetryState::automatic) {
    lines.append(tr("common.error_guidance.next.wait", "下一步：等待自动重试；长时间无变化时刷新状态或联系支持。"));
  } else {
    lines.append(tr("common.error_guidance.next.refresh", "下一步：先刷新状态，再决定是否重试或联系支持。"));
  }
  return lines;
}

QString localNextStepLine(LocalNextStep step, const std::optional<i18n::I18nService>& texts) {
  if (step == LocalNextStep::refresh) return {};
  const auto& entry = localNextStepText(step);
  const QString key = QString::fromLatin1(entry.key);
  const QString fallback = QString::fromUtf8(entry.fallback);
  return texts ? texts->tr(key, fallback) : i18n::trWithoutTable(key, fallback);
}

namespace {

// Without an action the event keeps its empty label and null callback, and hasAction() is then
// false.
void applyAction(AppFeedbackEvent& event, std::optional<FeedbackAction> action) {
  if (action) {
    event.actionLabel = action->label;
    // The callback is held through a shared pointer so that copies of the event share one
    // function, and so that events can be compared: std::function has no equality with another
    // function, while the pointers do. An empty onPressed still gives a non-null pointer, which is
    // why hasAction() also tests the function inside.
    event.onAction = std::make_shared<const std::function<void()>>(std::move(action->onPressed));
  }
}

}  // namespace

void AppFeedbackNotifier::publish(AppFeedbackEvent event) {
  // Overwrites any number the caller put in. The counter is raised first, so the first event gets
  // 1, and lastSequence() read right after publishing names that event.
  event.sequence = ++counter_;
  setState(std::move(event));
}

void AppFeedbackNotifier::withdraw(std::int64_t sequence) {
  // The state may be empty or may already hold a later event. If 4 was published and then 5,
  // withdraw(4) changes nothing. The counter is not turned back, so a withdrawn number is not
  // given out again.
  if (state() && state()->sequence == sequence) {
    setState(std::nullopt);
  }
}

void AppFeedbackNotifier::success(const QString& message, std::optional<QString> title,
                                  std::optional<FeedbackAction> action) {
  // Designated initializers must follow the order of the struct's members; those left out keep
  // their defaults, so this event has no diagnostic id and no guidance.
  AppFeedbackEvent event{.severity = AppFeedbackSeverity::success, .title = std::move(title), .message = message};
  applyAction(event, std::move(action));
  publish(std::move(event));
}

void AppFeedbackNotifier::info(const QString& message, std::optional<FeedbackAction> action) {
  AppFeedbackEvent event{.severity = AppFeedbackSeverity::info, .message = message};
  applyAction(event, std::move(action));
  publish(std::move(event));
}

void AppFeedbackNotifier::warning(const QString& message, std::optional<FeedbackAction> action) {
  AppFeedbackEvent event{.severity = AppFeedbackSeverity::warning, .message = message};
  applyAction(event, std::move(action));
  publish(std::move(event));
}

void AppFeedbackNotifier::error(const QString& message, std::optional<QString> title,
                                std::optional<QString> diagnosticId, std::optional<FeedbackAction> action,
                                AppFeedbackDataState dataState, AppFeedbackRetryState retryState) {
  // The id is normalized even when none was given, so events from this overload carry one in every
  // case.
  AppFeedbackEvent event{.severity = AppFeedbackSeverity::error,
                         .title = std::move(title),
                         .message = message,
                         .diagnosticId = normalizeDiagnosticId(diagnosticId),
                         .errorGuidance = AppFeedbackErrorGuidance{dataState, retryState}};
  applyAction(event, std::move(action));
  publish(std::move(event));
}

void AppFeedbackNotifier::error(AppFeedbackMessageForm form, const QString& message, std::optional<QString> title,
                                std::optional<FeedbackAction> action, AppFeedbackDataState dataState,
                                AppFeedbackRetryState retryState) {
  AppFeedbackEvent event{.severity = AppFeedbackSeverity::error, .title = std::move(title), .message = message};
  // Bare gets "VT-2000" and guidance, namesDiagnosticId gets guidance only, and explainsItself
  // gets neither, in which case dataState and retryState have no effect. No id can be passed here,
  // hence the nullopt that selects the default.
  if (form == AppFeedbackMessageForm::bare) event.diagnosticId = normalizeDiagnosticId(std::nullopt);
  if (form != AppFeedbackMessageForm::explainsItself) event.errorGuidance = AppFeedbackErrorGuidance{dataState, retryState};
  applyAction(event, std::move(action));
  publish(std::move(event));
}

void AppFeedbackNotifier::localError(const QString& message, std::optional<QString> title,
                                     std::optional<FeedbackAction> action, AppFeedbackDataState dataState,
                                     LocalNextStep nextStep) {
  // The diagnostic id is left unset, and the retry state is fixed to notAutomatic. With the
  // default arguments the guidance reads: data unchanged, no automatic retry, then the retry step.
  AppFeedbackEvent event{.severity = AppFeedbackSeverity::error,
                         .title = std::move(title),
                         .message = message,
                         .errorGuidance = AppFeedbackErrorGuidance{dataState, AppFeedbackRetryState::notAutomatic, nextStep}};
  applyAction(event, std::move(action));
  publish(std::move(event));
}

void AppFeedbackNotifier::error(AppFeedbackFailureOrigin origin, const QString& message, std::optional<QString> title,
                                std::optional<FeedbackAction> action, AppFeedbackMessageForm serviceForm) {
  // A local failure ignores serviceForm and takes localError's defaults, with the data reported as
  // unchanged.
  if (origin == AppFeedbackFailureOrigin::local) {
    localError(message, std::move(title), std::move(action));
  } else {
    // The form as first argument selects the overload that takes a form, so this is not a
    // recursive call. Its defaults apply: completion unknown, no automatic retry.
    error(serviceForm, message, std::move(title), std::move(action));
  }
}

}  // namespace core::feedback

namespace core::feedback {

// A const object at namespace scope is normally private to its source file. The extern declaration
// in the included header gives it external linkage, so that include is needed for other files to
// link to it.
const core::state::NotifierProvider<AppFeedbackNotifier> appFeedbackProvider({.name = "appFeedbackProvider"});

}  // namespace core::feedback
