/*
 * Stores the theme mode and family as small JSON files and carries the appearance providers'
 * values into ThemeManager. A notifier starts with its default, reads its file on a later loop
 * turn, and from then on set() changes the state first and writes the file second. The data folder
 * is process-wide and has to be set before that delayed read runs, or the default stays.
 * bindThemeManager() listens to the providers and hands each change to the manager, which restyles
 * the windows.
 */
#include "core/theme/theme_prefs.h"

#include "core/async/clock.h"
#include "core/persistence/save_file.h"
#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cctype>
#include <cmath>

namespace core::theme {

namespace {

std::optional<QString>& folderOverride() {
  static std::optional<QString> folder;
  return folder;
}

// None means text that does not parse or is not an object. A missing key gives an undefined value
// instead, which the callers' isDouble() and isString() checks turn away.
std::optional<QJsonValue> valueUnder(const QByteArray& json, const char* key) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    return std::nullopt;
  }
  return doc.object().value(QLatin1String(key));
}

// Whether the last value under key is written as a plain integer (no fraction, no exponent).
bool writtenAsInteger(const QByteArray& json, const char* key) {
  // The search is for the literal key text. A key spelled with escapes would parse but is not
  // found here, and so counts as not an integer.
  const QByteArray quoted = '"' + QByteArray(key) + '"';
  qsizetype at = json.lastIndexOf(quoted);
  if (at < 0) {
    return false;
  }
  at += quoted.size();
  while (at < json.size() && (json[at] == ' ' || json[at] == '\t' || json[at] == '\n' || json[at] == '\r' || json[at] == ':')) {
    ++at;
  }
  // For {"theme_mode":2.0} the quoted key starts at 1 and is 12 bytes long, so the scan starts at
  // 13, skips the colon and collects 2.0, which the point rules out. A value in quotes leaves the
  // token empty and fails too.
  qsizetype end = at;
  while (end < json.size() && (std::isdigit(static_cast<unsigned char>(json[end])) || json[end] == '-' ||
                               json[end] == '+' || json[end] == '.' || json[end] == 'e' || json[end] == 'E')) {
    ++end;
  }
  const QByteArray token = json.mid(at, end - at);
  return !token.isEmpty() && !token.contains('.') && !token.contains('e') && !token.contains('E');
}

// Runs after the current loop turn, like an asynchronous read completing.
template <class F>
void later(F f) {
  // No handle is kept to cancel the call, so f must check for itself that its object still exists.
  core::async::clock().schedule(core::async::Duration(0), std::nullopt, std::move(f)).detach();
}

}  // namespace

ThemeMode parseThemeMode(const QByteArray& json) {
  const auto v = valueUnder(json, "theme_mode");
  if (!v || !v->isDouble()) {
    return ThemeMode::system;
  }
  // Only integers count: 2.0 is a number of another kind and falls back like any unknown
  // value. The parser folds 2.0 into 2, so the stored text itself is looked at.
  if (!writtenAsInteger(json, "theme_mode")) {
    return ThemeMode::system;
  }
  // A stored 0 and an unknown number such as 3 or -1 both end in the default branch.
  switch (v->toInteger(-1)) {
    case 1: return ThemeMode::light;
    case 2: return ThemeMode::dark;
    default: return ThemeMode::system;
  }
}

// The comparison is case-sensitive: aicore gives minimal.
AppThemeFamily parseThemeFamily(const QByteArray& json) {
  const auto v = valueUnder(json, "theme_family");
  if (!v || !v->isString()) {
    return AppThemeFamily::minimal;
  }
  return v->toString() == QLatin1String("aiCore") ? AppThemeFamily::aiCore : AppThemeFamily::minimal;
}

// The enum's numeric values are the file format, and parseThemeMode() expects light as 1 and dark
// as 2, so reordering the enum would change what stored files mean. The cast to int also keeps the
// number free of a fraction, which the parser insists on.
QByteArray encodeThemeMode(ThemeMode mode) {
  return QJsonDocument(QJsonObject{{QStringLiteral("theme_mode"), static_cast<int>(mode)}}).toJson(QJsonDocument::Compact);
}

QByteArray encodeThemeFamily(AppThemeFamily family) {
  const QString name = family == AppThemeFamily::aiCore ? QStringLiteral("aiCore") : QStringLiteral("minimal");
  return QJsonDocument(QJsonObject{{QStringLiteral("theme_family"), name}}).toJson(QJsonDocument::Compact);
}

namespace {
// Kept apart from the override so that removing the override brings the data folder back into
// force.
std::optional<QString>& themePrefsDataFolder() {
  static std::optional<QString> folder;
  return folder;
}
}  // namespace

QString themePrefsFolder() {
  if (folderOverride()) {
    return *folderOverride();
  }
  return themePrefsDataFolder().value_or(QString());
}

QString legacyThemePrefsFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

// The folder is switched before any file is moved, so it holds even when there is nothing to move.
void useThemePrefsDataFolder(const QString& dataDirectory, const QString& legacyFolder) {
  themePrefsDataFolder() = dataDirectory;
  if (legacyFolder.isEmpty() || QDir(legacyFolder) == QDir(dataDirectory)) {
    return;
  }
  // Once: a choice stored where earlier versions kept it moves over, unless the data folder has one.
  for (const char* name : {kThemePrefsFile, kThemeFamilyPrefsFile}) {
    const QString from = legacyFolder + QLatin1Char('/') + QLatin1String(name);
    const QString to = dataDirectory + QLatin1Char('/') + QLatin1String(name);
    // Each file is judged alone: if both folders hold a family file but only the legacy one holds
    // a mode file, the mode moves and the old family file stays where it is.
    if (!QFile::exists(from) || QFile::exists(to)) {
      continue;
    }
    // The rename never replaces a file; across file systems the bytes are written whole instead.
    if (QFile::rename(from, to)) {
      continue;
    }
    QFile legacy(from);
    if (legacy.open(QIODevice::ReadOnly) && !persistence::replaceFileWhole(to, legacy.readAll())) {
      legacy.close();
      QFile::remove(from);
    }
  }
}

void setThemePrefsFolderOverride(std::optional<QString> folder) { folderOverride() = std::move(folder); }

// A missing folder or file is the normal first run and answers none quietly. Only a file that
// exists but cannot be opened or is no object is set aside.
std::optional<QByteArray> readThemePrefsFile(const char* name) {
  const QString folder = themePrefsFolder();
  if (folder.isEmpty()) {
    return std::nullopt;
  }
  const QString path = folder + QLatin1Char('/') + QLatin1String(name);
  QFile file(path);
  if (!file.exists()) {
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    persistence::setAsideUnreadableFile(path, QStringLiteral("cannot be opened"));
    return std::nullopt;
  }
  QByteArray content = file.readAll();
  // Closed before it may be set aside, since Windows does not normally let an open file be moved.
  file.close();
  // A file that is no JSON object at all is damaged, not a choice: it is kept aside. An object
  // with an unknown value is read as the default, as any stored value the client does not know.
  QJsonParseError error{};
  // Text such as [2] parses without error yet is no object, which is why the reason is chosen by
  // the parse error.
  if (!QJsonDocument::fromJson(content, &error).isObject()) {
    persistence::setAsideUnreadableFile(path, error.error != QJsonParseError::NoError ? QStringLiteral("not valid JSON")
                                                                                       : QStringLiteral("not a JSON object"));
    return std::nullopt;
  }
  return content;
}

bool writeThemePrefsFile(const char* name, const QByteArray& content) {
  const QString folder = themePrefsFolder();
  if (folder.isEmpty()) {
    return false;
  }
  return persistence::saveFileAtomically(folder + QLatin1Char('/') + QLatin1String(name), content);
}

ThemeMode ThemeModeNotifier::build() {
  later([this, alive = token()] {
    // The liveness check must come first, because chosen_ belongs to the notifier and may not be
    // read once that is gone.
    if (!alive.isAlive() || chosen_) {
      return;
    }
    const auto content = readThemePrefsFile(kThemePrefsFile);
    setState(content ? parseThemeMode(*content) : ThemeMode::system);
  });
  return ThemeMode::system;
}

// chosen_ is set first so that a read still pending gives way to this choice. The state changes
// before the write and the write's result is not used, so a failed save leaves the choice in
// force. Nothing is awaited, so all of it is done when the call returns.
QCoro::Task<void> ThemeModeNotifier::set(ThemeMode mode) {
  chosen_ = true;
  setState(mode);
  writeThemePrefsFile(kThemePrefsFile, encodeThemeMode(mode));
  co_return;
}

AppThemeFamily ThemeFamilyNotifier::build() {
  later([this, alive = token()] {
    if (!alive.isAlive() || chosen_) {
      return;
    }
    const auto content = readThemePrefsFile(kThemeFamilyPrefsFile);
    setState(content ? parseThemeFamily(*content) : AppThemeFamily::minimal);
  });
  return AppThemeFamily::minimal;
}

QCoro::Task<void> ThemeFamilyNotifier::set(AppThemeFamily family) {
  chosen_ = true;
  setState(family);
  writeThemePrefsFile(kThemeFamilyPrefsFile, encodeThemeFamily(family));
  co_return;
}

// The container is captured by reference and must outlive the returned subscriptions. The system
// scale is copied, so a later change of it does not reach this binding.
ThemeBinding bindThemeManager(core::state::ProviderContainer& container, std::optional<double> systemTextScale) {
  // Family and seed are both read afresh, so a change of either one is combined with the other's
  // current value.
  auto install = [&container] {
    const AppThemeFamily family = container.read(themeFamilyProvider);
    const Argb seed = container.read(themeSeedColorProvider);
    ThemeManager::instance().setThemes(AppTheme::lightThemeFor(family, seed), AppTheme::darkThemeFor(family, seed));
  };
  ThemeBinding binding;
  binding.family = container.listen(themeFamilyProvider, [install](const AppThemeFamily&) { install(); });
  binding.seed = container.listen(themeSeedColorProvider, [install](const Argb&) { install(); });
  // Mode and text scale reach the manager before the install() below. On a first binding it has no
  // themes yet and just keeps the two values, so the windows are styled once, with everything
  // right.
  binding.mode = container.listen(
      themeModeProvider, [](const ThemeMode& mode) { ThemeManager::instance().setMode(mode); },
      {.fireImmediately = true});
  binding.fontScale = container.listen(
      fontScaleProvider,
      [systemTextScale](const FontScale& scale) {
        ThemeManager::instance().setTextScale(combineSystemTextScaler(systemTextScale, scale));
      },
      {.fireImmediately = true});
  install();
  return binding;
}

}  // namespace core::theme

namespace core::theme {

const core::state::NotifierProvider<ThemeModeNotifier> themeModeProvider({.name = "themeModeProvider"});

const core::state::NotifierProvider<ThemeFamilyNotifier> themeFamilyProvider({.name = "themeFamilyProvider"});

// Unlike mode and family, the seed has no file here: each container starts from the default.
const core::state::StateProvider<Argb> themeSeedColorProvider([](core::state::Ref&) { return kDefaultSeedColor; },
                                                              {.name = "themeSeedColorProvider"});

const core::state::NotifierProvider<FontScaleNotifier> fontScaleProvider({.name = "fontScaleProvider"});

}  // namespace core::theme
