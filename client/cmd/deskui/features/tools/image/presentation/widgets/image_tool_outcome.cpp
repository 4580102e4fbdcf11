/*
 * Builds what the user sees after an image tool has written its output: a success message of up to
 * several lines and an action that shows the file in its folder. Text comes first, then the
 * action, and both go to the feedback notifier found through the widget's scope. Without a context
 * or a scope the notice is dropped silently.
 */
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"

#include "core/feedback/reveal_in_folder.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/container.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

namespace features::image_tools {

QString imageToolSavedToText(const QWidget* context, const QString& path) {
  return core::i18n::tr(context, QStringLiteral("image_tools.common.saved_to_path"), QString::fromUtf8("已保存到 {path}"),
                        {{QStringLiteral("path"), QDir::toNativeSeparators(path)}});
}

core::feedback::FeedbackAction imageToolRevealAction(const QWidget* context, const QString& path) {
  // The action can be pressed after the page is gone. A QPointer then yields null where a raw
  // pointer would dangle, and the path is captured by value for the same reason.
  return {.label = core::i18n::tr(context, QStringLiteral("image_tools.common.open_folder"), QString::fromUtf8("打开文件夹")),
          .onPressed = [page = QPointer<QWidget>(const_cast<QWidget*>(context)), path] {
            (void)core::feedback::revealInFolder(page.data(), path);
          }};
}

void postImageToolSaved(const QWidget* context, const ImageToolSavedNotice& notice) {
  auto* scope = context != nullptr ? core::state::findScope(context) : nullptr;
  if (scope == nullptr) {
    return;
  }
  QStringList lines;
  if (!notice.message.isEmpty()) {
    lines << notice.message;
  }
  // Avoids naming the path twice. The message is searched for the native form, so on Windows
  // "C:/out/a.png" is looked for as "C:\out\a.png".
  if (!notice.path.isEmpty() && !notice.message.contains(QDir::toNativeSeparators(notice.path))) {
    lines << imageToolSavedToText(context, notice.path);
  }
  lines << notice.notes;
  std::optional<core::feedback::FeedbackAction> action;
  if (!notice.path.isEmpty()) {
    action = imageToolRevealAction(context, notice.path);
  }
  // An empty title is passed as no title at all.
  scope->read(core::feedback::appFeedbackProvider.notifier())
      .success(lines.join(QLatin1Char('\n')), notice.title.isEmpty() ? std::nullopt : std::optional<QString>(notice.title),
               action);
}

}  // namespace features::image_tools
