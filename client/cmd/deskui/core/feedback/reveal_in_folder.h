#pragma once

// "Show in folder" of a page: the file selected in the file manager (the platform opens its folder
// when the manager cannot select it). When neither works the user is told, the folder named.
//
//   (void)core::feedback::revealInFolder(this, outputPath);

#include "core/i18n/i18n_service.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace core::feedback {

using RevealInFileManager = std::function<QCoro::Task<bool>(QString path)>;

// The system's reveal (FileUtilsService::revealInExplorer); tests replace it.
extern const core::state::Provider<RevealInFileManager> revealInFileManagerProvider;

// The warning for a reveal that did not work, naming the folder that holds `path`.
[[nodiscard]] QString revealFailedText(const std::optional<core::i18n::I18nService>& table, const QString& path);

// Reveals `path` through the context's scope; a warning when it could not. True when shown.
QCoro::Task<bool> revealInFolder(QWidget* context, QString path);

}  // namespace core::feedback
