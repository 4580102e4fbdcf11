#pragma once

// The user's appearance choices (theme mode and family), each in a one-key JSON file in
// the data folder, and the providers the root view and the appearance
// settings watch. Unknown stored values fall back to the defaults; a file that cannot be read
// as a JSON object is moved aside and reported once (unreadable_file.h) before the default
// applies. A failed write is reported (save_file.h) and the choice holds for the run.

#include "core/state/state.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_manager.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace core::theme {

inline constexpr const char* kThemePrefsFile = "theme_prefs.json";
inline constexpr const char* kThemeFamilyPrefsFile = "theme_family_prefs.json";

// "system" for anything but an integer 0, 1 or 2 under "theme_mode" in a JSON object.
[[nodiscard]] ThemeMode parseThemeMode(const QByteArray& json);
// "minimal" for anything but exactly "minimal" or "aiCore" under "theme_family".
[[nodiscard]] AppThemeFamily parseThemeFamily(const QByteArray& json);
[[nodiscard]] QByteArray encodeThemeMode(ThemeMode mode);
[[nodiscard]] QByteArray encodeThemeFamily(AppThemeFamily family);

// The folder the files live in: the data folder once App has one (overridable for tests); empty
// before, and then nothing is read or written.
[[nodiscard]] QString themePrefsFolder();
void setThemePrefsFolderOverride(std::optional<QString> folder);
// Where earlier versions kept the files (the platform's application-data folder).
[[nodiscard]] QString legacyThemePrefsFolder();
// Keeps the files in dataDirectory from now on; a file only the legacy folder holds is moved over.
void useThemePrefsDataFolder(const QString& dataDirectory, const QString& legacyFolder = legacyThemePrefsFolder());

// Whole-file reads and writes; false or none on any failure. The read answers none for a file
// that is no JSON object, after moving it aside.
[[nodiscard]] std::optional<QByteArray> readThemePrefsFile(const char* name);
bool writeThemePrefsFile(const char* name, const QByteArray& content);

class ThemeModeNotifier final : public core::state::Notifier<ThemeMode> {
 public:
  // system at once; the stored mode once the file has been read (a later loop turn).
  ThemeMode build() override;
  // The state changes at once; the task completes when the write finished or failed.
  QCoro::Task<void> set(ThemeMode mode);

 private:
  bool chosen_ = false;  // a choice made before the read finished wins over it
};

class ThemeFamilyNotifier final : public core::state::Notifier<AppThemeFamily> {
 public:
  AppThemeFamily build() override;
  QCoro::Task<void> set(AppThemeFamily family);

 private:
  bool chosen_ = false;
};

class FontScaleNotifier final : public core::state::Notifier<FontScale> {
 public:
  FontScale build() override { return FontScale::medium; }
};

extern const core::state::NotifierProvider<ThemeModeNotifier> themeModeProvider;
extern const core::state::NotifierProvider<ThemeFamilyNotifier> themeFamilyProvider;
extern const core::state::StateProvider<Argb> themeSeedColorProvider;
extern const core::state::NotifierProvider<FontScaleNotifier> fontScaleProvider;

// Installs the themes the four providers describe into the ThemeManager and keeps them
// installed as the providers change; the returned subscriptions end that.
struct ThemeBinding {
  core::state::ProviderSubscription mode, family, seed, fontScale;
};
[[nodiscard]] ThemeBinding bindThemeManager(core::state::ProviderContainer& container,
                                            std::optional<double> systemTextScale = std::nullopt);

}  // namespace core::theme
