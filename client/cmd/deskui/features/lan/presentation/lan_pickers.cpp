#include "features/lan/presentation/lan_pickers.h"

#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/widgets/file_pick.h"

#include <QFileDialog>

namespace features::lan_sharing {

LanFilePickers nativeLanFilePickers() {
  LanFilePickers pickers;
  pickers.pickFolder = [](QWidget* parent, const QString& title) -> std::optional<QString> {
    const QString folder = core::widgets::pickExistingFolder(parent, title);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
  };
  pickers.pickFiles = [](QWidget* parent, const QString& title) { return core::widgets::pickExistingFiles(parent, title); };
  return pickers;
}

core::feedback::AppFeedbackNotifier* lanFeedback(const QWidget* context) {
  auto* scope = core::state::findScope(context);
  return scope ? &scope->read(core::feedback::appFeedbackProvider.notifier()) : nullptr;
}

}  // namespace features::lan_sharing

namespace features::lan_sharing {

const core::state::Provider<LanFilePickers> lanFilePickersProvider(
    [](core::state::Ref&) { return nativeLanFilePickers(); }, {.name = "lanFilePickersProvider"});

}  // namespace features::lan_sharing
