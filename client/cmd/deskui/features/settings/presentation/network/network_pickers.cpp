/*
 * Wraps the shared folder and save-file pickers as two callables and publishes them through a
 * provider. Both turn the empty path of a cancelled pick into nullopt, so callers test only the
 * optional.
 */
#include "features/settings/presentation/network/network_pickers.h"

#include "core/widgets/file_pick.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace features::settings {

NetworkSettingsPickers nativeNetworkSettingsPickers() {
  NetworkSettingsPickers pickers;
  pickers.pickFolder = [](QWidget* parent, const QString& title) -> std::optional<QString> {
    const QString path = core::widgets::pickExistingFolder(parent, title);
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  pickers.pickSaveFile = [](QWidget* parent, const QString& title, const QString& suggested,
                            const QString& extension) -> std::optional<QString> {
    // Proposes the suggested name inside the user's documents folder.
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/' + suggested;
    // The extension comes without its dot: "json" gives "*.json". An empty one gives an empty
    // filter.
    const QString filter = extension.isEmpty() ? QString() : QStringLiteral("*.") + extension;
    const QString path = core::widgets::pickSaveFile(parent, title, start, filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  return pickers;
}

}  // namespace features::settings

namespace features::settings {

// The factory ignores its Ref, so the pickers depend on no other provider.
const core::state::Provider<NetworkSettingsPickers> networkSettingsPickersProvider(
    [](core::state::Ref&) { return nativeNetworkSettingsPickers(); }, {.name = "networkSettingsPickersProvider"});

}  // namespace features::settings
