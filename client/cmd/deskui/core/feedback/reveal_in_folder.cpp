/*
 * Asks the file manager to show a path and, if that fails while the page still exists, puts a
 * warning in the page's scope. The reveal function is read from a provider when the page has a
 * scope, otherwise the file service is called directly.
 */
#include "core/feedback/reveal_in_folder.h"

#include "core/feedback/app_feedback.h"
#include "core/file/file_utils_service.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace core::feedback {

const core::state::Provider<RevealInFileManager> revealInFileManagerProvider(
    [](core::state::Ref&) -> RevealInFileManager {
      return [](QString path) { return core::file::FileUtilsService::instance().revealInExplorer(std::move(path)); };
    },
    {.name = "revealInFileManagerProvider"});

QString revealFailedText(const std::optional<core::i18n::I18nService>& table, const QString& path) {
  // Names the parent folder, not the file: "/out/a/1.txt" gives "/out/a". A relative path is first
  // resolved against the working directory.
  return core::i18n::tr(table, QStringLiteral("common.reveal_failed"), QString::fromUtf8("无法打开文件夹：{path}"),
                        {{QStringLiteral("path"), QDir::toNativeSeparators(QFileInfo(path).absolutePath())}});
}

QCoro::Task<bool> revealInFolder(QWidget* context, QString path) {
  // The page can be destroyed while the reveal is awaited. QPointer then turns null, where the raw
  // pointer would dangle.
  QPointer<QWidget> guard(context);
  auto* scope = context != nullptr ? core::state::findScope(context) : nullptr;
  const bool shown = scope != nullptr ? co_await scope->read(revealInFileManagerProvider)(path)
                                       : co_await core::file::FileUtilsService::instance().revealInExplorer(path);
  // A null context also ends here, so a failed reveal without a page returns false and shows no
  // warning.
  if (shown || !guard) {
    co_return shown;
  }
  // Looked up again after the wait, since the scope found earlier may no longer be the page's.
  if (auto* now = core::state::findScope(guard)) {
    std::optional<core::i18n::I18nService> table;
    try {
      table = now->read(core::i18n::effectiveI18nProvider);
    } catch (...) {
      // The fallback text then.
    }
    now->read(appFeedbackProvider.notifier()).warning(revealFailedText(table, path));
  }
  co_return false;
}

}  // namespace core::feedback
