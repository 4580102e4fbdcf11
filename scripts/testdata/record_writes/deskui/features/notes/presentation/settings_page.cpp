#include "features/notes/presentation/settings_page.h"

#include "features/notes/domain/settings_store.h"

namespace features::notes {

// The page changes the settings through their store only.
void SettingsPage::setTheme(QString theme) {
  (void)read(settingsStoreProvider.notifier()).change([theme](Settings& s) { s.theme = theme; });
}

void SettingsPage::pin(QString noteId) {
  (void)read(pinStoreProvider(noteId).notifier()).change([](bool& pinned) { pinned = true; });
}

}  // namespace features::notes
