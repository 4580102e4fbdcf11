/*
 * Two sources feed one resolved look. The constructor reads the GTK files into files_ and uses
 * them as the first answer; the portal's ReadAll reply and its later SettingChanged signals both
 * write into settings_. After either, resolve() merges the two afresh, with the portal's values in
 * front, and emits appearanceChanged when the outcome differs. followDesktopAppearance joins this
 * to the theme manager and the reduced-motion flag, applying the file-based look at once and later
 * ones as the signal brings them.
 */
#include "core/theme/desktop_settings_portal.h"

#include "core/theme/reduced_motion.h"
#include "core/theme/theme_manager.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <atomic>

Q_LOGGING_CATEGORY(lcDesktopSettings, "corvane.theme.desktop")

namespace core::theme {

namespace {
// A portal that is being started on demand may take a while; the files speak meanwhile.
constexpr int kReadTimeoutMs = 5000;
}  // namespace

DesktopSettingsPortal::DesktopSettingsPortal(QProcessEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
  // Registered before the call goes out, because QtDBus can only unpack the reply into
  // PortalSettings once it knows the type.
  qDBusRegisterMetaType<PortalSettings>();
  files_ = appearanceFromGtkSettings(environment_);
  appearance_ = files_;
  connectToPortal();
}

DesktopSettingsPortal::~DesktopSettingsPortal() {
  // The name is set before connecting is tried, so a failed attempt is released here too; it stays
  // empty when there was no bus address.
  if (!connectionName_.isEmpty()) {
    QDBusConnection::disconnectFromBus(connectionName_);
  }
}

void DesktopSettingsPortal::connectToPortal() {
  const QString address = sessionBusAddress(environment_);
  if (address.isEmpty()) {
    return;
  }
  // A connection of our own: the shared session bus object would start a bus where none runs.
  static std::atomic<int> serial{0};
  // connectToBus hands back an existing connection when the name is taken, so each follower needs
  // a number of its own.
  connectionName_ = QStringLiteral("corvane-desktop-settings-%1").arg(++serial);
  QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
  if (!bus.isConnected()) {
    qCInfo(lcDesktopSettings) << "no session bus; the GTK settings decide the look";
    return;
  }
  // Subscribed before the read: a change that the answer does not hold yet comes after it.
  if (!bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                   QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)))) {
    // Not fatal: the read below still goes out, so the look can be right at the start yet not
    // follow later changes.
    qCWarning(lcDesktopSettings) << "cannot follow the desktop settings portal:" << bus.lastError().message();
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                     QLatin1String(kInterface), QStringLiteral("ReadAll"));
  call << portalAppearanceNamespaces();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReadTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    const QDBusPendingReply<PortalSettings> reply = *finished;
    if (reply.isError()) {
      qCInfo(lcDesktopSettings) << "no desktop settings portal; the GTK settings decide the look";
      return;
    }
    const PortalSettings read = reply.value();
    for (auto space = read.constBegin(); space != read.constEnd(); ++space) {
      for (auto value = space->constBegin(); value != space->constEnd(); ++value) {
        // Merged key by key, so a value that a signal has already stored under a key the answer
        // lacks is kept.
        settings_[space.key()][value.key()] = value.value();
      }
    }
    answered_ = true;
    resolve();
  });
}

void DesktopSettingsPortal::onSettingChanged(const QDBusMessage& message) {
  // SettingChanged (s namespace, s key, v value); anything else is not the portal's.
  const QList<QVariant> args = message.arguments();
  if (args.size() != 3 || args[2].metaType() != QMetaType::fromType<QDBusVariant>()) {
    return;
  }
  const QString space = args[0].toString();
  if (!portalAppearanceNamespaces().contains(space)) {
    return;
  }
  // The D-Bus wrapper is taken off, so settings_ holds the plain value.
  settings_[space][args[1].toString()] = args[2].value<QDBusVariant>().variant();
  resolve();
}

void DesktopSettingsPortal::resolve() {
  const DesktopAppearance next = mergedAppearance(appearanceFromPortal(settings_), files_);
  if (next == appearance_) {
    return;
  }
  appearance_ = next;
  emit appearanceChanged(appearance_);
}

DesktopSettingsPortal* followDesktopAppearance(const QProcessEnvironment& environment, QObject* owner) {
  auto* portal = new DesktopSettingsPortal(environment, owner);
  const auto forcedMotion = forcedReducedMotion(environment);
  // Without a word from the desktop, the toolkit's palette guess made at start stays.
  const Brightness guessed = ThemeManager::instance().systemBrightness();
  const auto apply = [forcedMotion, guessed](const DesktopAppearance& appearance) {
    auto& manager = ThemeManager::instance();
    manager.setSystemBrightness(appearance.brightness.value_or(guessed));
    manager.setHighContrast(appearance.highContrast.value_or(false));
    // The forced value wins even when it is false: forced false with a desktop true gives false.
    setReducedMotion(forcedMotion.value_or(appearance.reducedMotion.value_or(false)));
  };
  apply(portal->appearance());
  QObject::connect(portal, &DesktopSettingsPortal::appearanceChanged, portal, apply);
  return portal;
}

}  // namespace core::theme
