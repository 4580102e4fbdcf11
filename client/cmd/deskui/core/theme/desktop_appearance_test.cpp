/*
 * Tests the reading of desktop appearance at two levels. The first tests call the parsing
 * functions directly with tables, temporary settings files and made-up environments. The fixture
 * tests then run a real dbus-daemon with a fake portal on it, start a follower with
 * followDesktopAppearance and watch its effect on ThemeManager and the reduced motion switch.
 * Those two are shared by the whole process, so the fixture resets them after each test. Bus
 * answers and signals arrive asynchronously, which is why the fixture tests wait on conditions
 * while the event loop runs.
 */
#include "core/theme/desktop_appearance.h"
#include "core/theme/desktop_settings_portal.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_manager.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace core::theme {
namespace {

// Spelled out again because the constants in desktop_appearance.cpp sit in an unnamed namespace
// and cannot be reached from here.
constexpr auto kAppearance = "org.freedesktop.appearance";
constexpr auto kGnome = "org.gnome.desktop.interface";

// A session bus of the test's own, so that nothing of the machine's desktop answers.
class PrivateSessionBus final {
 public:
  // A constructor cannot use the ASSERT macros, so every failure here just leaves address_ empty,
  // and SetUp of the fixture checks for that.
  PrivateSessionBus() {
    const QString config = dir_.path() + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
      return;
    }
    // The socket is created inside the temporary directory, and the policy lets any client own any
    // name, which the fake portal needs to register the portal's service name.
    file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                   .arg(dir_.path())
                   .toUtf8());
    // Closing flushes the text to disk before the daemon is started and reads it.
    file.close();
    // With --nofork the daemon stays the direct child of this process, so the destructor's kill
    // reaches it. With --print-address it writes the address clients must use to its standard
    // output.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
    // The address line shows that the daemon is listening, so waiting for the process to start
    // would not be enough. Each of the two waits may take up to five seconds.
    if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000)) {
      address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
  }
  ~PrivateSessionBus() {
    // Waiting after the kill makes sure the process has ended before the QProcess and the
    // directory with its socket are destroyed.
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
  [[nodiscard]] const QString& address() const { return address_; }

 private:
  // Declared before daemon_ so that it is destroyed after it: the directory outlives the process
  // that uses it.
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
};

// org.freedesktop.portal.Desktop with the Settings interface: Read, ReadAll and the
// SettingChanged signal, answering from a table the test changes.
class FakeSettingsPortal final : public QDBusVirtualObject {
 public:
  // The map type is registered first because Qt cannot marshal it in a ReadAll reply otherwise.
  // The object comes before the service name, so a client that sees the name already finds
  // something answering at the path. The connection name "fake-portal" is fixed, so only one
  // instance may live at a time.
  FakeSettingsPortal(const QString& address, PortalSettings settings)
      : settings_(std::move(settings)),
        bus_(QDBusConnection::connectToBus(address, QStringLiteral("fake-portal"))) {
    qDBusRegisterMetaType<PortalSettings>();
    bus_.registerVirtualObject(QLatin1String(DesktopSettingsPortal::kPath), this);
    registered_ = bus_.registerService(QLatin1String(DesktopSettingsPortal::kService));
  }
  // Takes the object off the bus before its members go, then frees the connection name for the
  // next test's portal.
  ~FakeSettingsPortal() override {
    bus_.unregisterObject(QLatin1String(DesktopSettingsPortal::kPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
  }
  [[nodiscard]] bool registered() const { return registered_; }

  // Updates the table before sending the signal, so a client that reads again on the signal gets
  // the new value. The lock covers only the table and is released before the message is sent.
  void change(const QString& space, const QString& key, const QVariant& value) {
    {
      QMutexLocker lock(&mutex_);
      settings_[space][key] = value;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(DesktopSettingsPortal::kPath),
                                                     QLatin1String(DesktopSettingsPortal::kInterface),
                                                     QStringLiteral("SettingChanged"));
    // The QDBusVariant wrapper gives the argument the D-Bus type "v" that the signal declares; a
    // bare uint would be sent as "u".
    signal << space << key << QVariant::fromValue(QDBusVariant(value));
    bus_.send(signal);
  }

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.portal.Settings\">"
        "<method name=\"ReadAll\"><arg type=\"as\" direction=\"in\"/><arg type=\"a{sa{sv}}\" direction=\"out\"/></method>"
        "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method>"
        "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal></interface>");
  }

  // Runs on the bus's own thread.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(DesktopSettingsPortal::kInterface)) {
      // False tells Qt that this object did not handle the call.
      return false;
    }
    QMutexLocker lock(&mutex_);
    const QList<QVariant> args = message.arguments();
    if (message.member() == QLatin1String("ReadAll") && args.size() == 1) {
      PortalSettings answer;
      // Namespaces that are not in the table are left out of the answer, not returned as empty
      // maps, so the reader sees them as absent.
      for (const QString& space : args[0].toStringList()) {
        if (settings_.contains(space)) {
          answer.insert(space, settings_.value(space));
        }
      }
      return connection.send(message.createReply(QVariant::fromValue(answer)));
    }
    if (message.member() == QLatin1String("Read") && args.size() == 2) {
      // A missing namespace or key both end in an invalid QVariant and so in the NotFound error; a
      // stored false or 0 is valid and is answered normally.
      const QVariant value = settings_.value(args[0].toString()).value(args[1].toString());
      if (!value.isValid()) {
        return connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("none")));
      }
      // The first version of the interface wraps the value twice.
      return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
    }
    return false;
  }

 private:
  // Guards settings_, which the test changes on its own thread while handleMessage reads it on the
  // bus's thread.
  QMutex mutex_;
  PortalSettings settings_;
  QDBusConnection bus_;
  bool registered_ = false;
};

// Opening with WriteOnly truncates, so a second call for the same folder replaces the file. QFile
// closes on return, which puts the text on disk before the caller reads it. The function must
// return void for ASSERT_TRUE to compile.
void writeGtkSettings(const QString& config, const char* folder, const QByteArray& text) {
  QDir(config).mkpath(QString::fromLatin1(folder));
  QFile file(config + "/" + folder + "/settings.ini");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

TEST(DesktopAppearance, PortalValuesByNamespace) {
  using B = Brightness;
  struct Case {
    const char* name;
    PortalSettings settings;
    DesktopAppearance expected;
  };
  // An expected value of {} means that all three values are unset. In the case of GNOME's own
  // switches a contrast of 0 passes the decision on to "high-contrast", and animations being false
  // turns into reduced motion being true.
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"dark, high contrast, reduced motion",
       {{kAppearance, {{"color-scheme", 1u}, {"contrast", 1u}, {"reduced-motion", 1u}}}},
       {B::dark, true, true}},
      {"light", {{kAppearance, {{"color-scheme", 2u}}}}, {B::light, std::nullopt, std::nullopt}},
      // No preference leaves each value to the desktop's own keys or the files.
      {"no preference", {{kAppearance, {{"color-scheme", 0u}, {"contrast", 0u}, {"reduced-motion", 0u}}}}, {}},
      {"unknown scheme number", {{kAppearance, {{"color-scheme", 7u}}}}, {}},
      {"GNOME's own switches",
       {{kAppearance, {{"contrast", 0u}}},
        {kGnome, {{"enable-animations", false}}},
        {"org.gnome.desktop.a11y.interface", {{"high-contrast", true}}}},
       {std::nullopt, true, true}},
      {"GNOME animations on", {{kGnome, {{"enable-animations", true}}}}, {std::nullopt, std::nullopt, false}},
      {"a text where a switch belongs", {{kGnome, {{"enable-animations", QStringLiteral("false")}}}}, {}},
      {"KDE without animations", {{"org.kde.kdeglobals.KDE", {{"AnimationDurationFactor", 0.0}}}},
       {std::nullopt, std::nullopt, true}},
      {"KDE at half speed", {{"org.kde.kdeglobals.KDE", {{"AnimationDurationFactor", 0.5}}}},
       {std::nullopt, std::nullopt, false}},
      {"the appearance key wins over GNOME's",
       {{kAppearance, {{"reduced-motion", 1u}}}, {kGnome, {{"enable-animations", true}}}},
       {std::nullopt, std::nullopt, true}},
  };
  for (const Case& c : cases) {
    // The case name is added to the message, since the line number is the same for the whole
    // table.
    EXPECT_EQ(appearanceFromPortal(c.settings), c.expected) << c.name;
  }
}

TEST(DesktopAppearance, GtkSettingsFilesGtk4First) {
  QTemporaryDir config;
  QProcessEnvironment env;
  env.insert("XDG_CONFIG_HOME", config.path());
  // The directory is still empty here, so missing files must give no values instead of false ones.
  EXPECT_EQ(appearanceFromGtkSettings(env), DesktopAppearance{});
  writeGtkSettings(config.path(), "gtk-3.0",
                   "[Settings]\ngtk-enable-animations=false\ngtk-theme-name=HighContrast\n"
                   "gtk-application-prefer-dark-theme=1\n");
  // The preference of 1 gives dark, the theme name gives high contrast, and animations switched
  // off give reduced motion.
  EXPECT_EQ(appearanceFromGtkSettings(env), (DesktopAppearance{Brightness::dark, true, true}));
  // GTK 4's file speaks first, value by value; GTK 3's fills in what it leaves out.
  writeGtkSettings(config.path(), "gtk-4.0", "[Settings]\ngtk-enable-animations=1\ngtk-theme-name=Adwaita\n");
  // The GTK 4 file states no high contrast through its plain theme name and full motion through
  // the 1. It says nothing about darkness, so dark still comes from the GTK 3 file.
  EXPECT_EQ(appearanceFromGtkSettings(env), (DesktopAppearance{Brightness::dark, false, false}));
  writeGtkSettings(config.path(), "gtk-4.0", "[Settings]\ngtk-theme-name=Adwaita-dark\n");
  EXPECT_EQ(appearanceFromGtkSettings(env).brightness, Brightness::dark);
  writeGtkSettings(config.path(), "gtk-4.0", "[Settings]\ngtk-application-prefer-dark-theme=false\n");
  // An explicit false counts as a statement for light and beats the 1 that is still in the GTK 3
  // file.
  EXPECT_EQ(appearanceFromGtkSettings(env).brightness, Brightness::light);

  EXPECT_EQ(forcedReducedMotion(env), std::nullopt);
  env.insert("CORVANE_REDUCED_MOTION", "1");
  EXPECT_EQ(forcedReducedMotion(env), true);
  env.insert("CORVANE_REDUCED_MOTION", "no");
  EXPECT_EQ(forcedReducedMotion(env), false);
  // Text that is no known switch must act like no override, not like "0".
  env.insert("CORVANE_REDUCED_MOTION", "maybe");
  EXPECT_EQ(forcedReducedMotion(env), std::nullopt);
}

TEST(DesktopAppearance, SessionBusFromTheEnvironmentOnly) {
  QTemporaryDir runtime;
  QProcessEnvironment env;
  EXPECT_EQ(sessionBusAddress(env), QString());
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  EXPECT_EQ(sessionBusAddress(env), QString());  // no socket there
  QFile socket(runtime.path() + "/bus");
  // The lookup asks only whether the path exists, so an ordinary file can stand in for the socket.
  ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
  EXPECT_EQ(sessionBusAddress(env), "unix:path=" + runtime.path() + "/bus");
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/elsewhere");
  // The explicit address wins over the socket that was just found and is returned as it stands,
  // although nothing exists at that path.
  EXPECT_EQ(sessionBusAddress(env), "unix:path=/elsewhere");
}

// Gives each test its own bus, empty configuration directory and environment, so neither the
// machine's GTK files nor its portal can affect the result.
class DesktopSettingsPortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(QStandardPaths::findExecutable("dbus-daemon").isEmpty()) << "dbus-daemon is not installed";
    // Catches any failure in the PrivateSessionBus constructor; a fatal failure in SetUp keeps the
    // test body from running.
    ASSERT_FALSE(bus_.address().isEmpty());
    env_.insert("XDG_CONFIG_HOME", config_.path());
    env_.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
  }
  // The theme manager and the motion switch outlive a test, so what one test made dark or still
  // would otherwise show up in the next.
  void TearDown() override {
    auto& manager = ThemeManager::instance();
    manager.setSystemBrightness(Brightness::light);
    manager.setHighContrast(false);
    setReducedMotion(false);
  }

  PrivateSessionBus bus_;
  QTemporaryDir config_;
  QProcessEnvironment env_;
};

TEST_F(DesktopSettingsPortalTest, ReadsThePortalAtStartAndFollowsItsChanges) {
  // The files say high contrast; the portal has no contrast preference, so they keep it.
  writeGtkSettings(config_.path(), "gtk-3.0", "[Settings]\ngtk-theme-name=HighContrast\ngtk-enable-animations=true\n");
  FakeSettingsPortal portal(bus_.address(), {{kAppearance, {{"color-scheme", 1u}, {"contrast", 0u}}},
                                             {kGnome, {{"enable-animations", false}}}});
  ASSERT_TRUE(portal.registered());
  auto& manager = ThemeManager::instance();
  // Starts from light, so that the dark expected further down must have come from the portal.
  manager.setSystemBrightness(Brightness::light);

  QObject owner;
  DesktopSettingsPortal* follower = followDesktopAppearance(env_, &owner);
  // Before the answer the files speak.
  EXPECT_EQ(follower->appearance(), (DesktopAppearance{std::nullopt, true, false}));
  // qWaitFor keeps processing events while it polls; without that the reply could not be delivered
  // to the follower.
  ASSERT_TRUE(QTest::qWaitFor([&] { return follower->portalAnswered(); }, 5000));
  // Dark comes from the portal's 1. High contrast comes from the theme name, as the portal's 0
  // states nothing. Motion is reduced because GNOME's false beats the animations enabled in the
  // file.
  EXPECT_EQ(manager.systemBrightness(), Brightness::dark);
  EXPECT_TRUE(manager.highContrast());
  EXPECT_TRUE(reducedMotion());

  portal.change(kAppearance, "color-scheme", 2u);
  // The signal travels through the daemon, so the test waits for the effect and not for the send.
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.systemBrightness() == Brightness::light; }, 5000));
  portal.change(kGnome, "enable-animations", true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reducedMotion(); }, 5000));
  // These changes have no wait of their own. They go out on one connection and D-Bus keeps their
  // order, so once the brightness change sent last has taken effect, the two before it have been
  // delivered too.
  portal.change(kAppearance, "contrast", 1u);
  portal.change("org.example.other", "contrast", 0u);  // not ours: ignored
  portal.change(kAppearance, "color-scheme", 1u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.systemBrightness() == Brightness::dark; }, 5000));
  EXPECT_TRUE(manager.highContrast());
  // Back to no preference: the palette's guess and the files decide again.
  portal.change(kAppearance, "color-scheme", 0u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.systemBrightness() == Brightness::light; }, 5000));
  EXPECT_TRUE(manager.highContrast());
}

TEST_F(DesktopSettingsPortalTest, TheUsersMotionOverrideBeatsThePortal) {
  FakeSettingsPortal portal(bus_.address(), {{kAppearance, {{"reduced-motion", 1u}}}});
  ASSERT_TRUE(portal.registered());
  // Must be set before the follower is created, because the environment is handed over in that
  // call.
  env_.insert("CORVANE_REDUCED_MOTION", "0");
  QObject owner;
  DesktopSettingsPortal* follower = followDesktopAppearance(env_, &owner);
  ASSERT_TRUE(QTest::qWaitFor([&] { return follower->portalAnswered(); }, 5000));
  // The follower still reports what the portal said; the override shows only in the switch that
  // the application uses.
  EXPECT_EQ(follower->appearance().reducedMotion, true);
  EXPECT_FALSE(reducedMotion());
}

TEST_F(DesktopSettingsPortalTest, WithoutAPortalOrABusTheFilesDecide) {
  writeGtkSettings(config_.path(), "gtk-4.0", "[Settings]\ngtk-application-prefer-dark-theme=1\ngtk-enable-animations=0\n");
  auto& manager = ThemeManager::instance();
  {
    // A bus without the portal: the read fails and the files' values stay.
    QObject owner;
    DesktopSettingsPortal* follower = followDesktopAppearance(env_, &owner);
    QSignalSpy changes(follower, &DesktopSettingsPortal::appearanceChanged);
    // A fixed wait, since there is no event to wait for: it gives a failed read time to come back
    // before the test checks that nothing changed.
    QTest::qWait(200);
    EXPECT_FALSE(follower->portalAnswered());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(manager.systemBrightness(), Brightness::dark);
    EXPECT_TRUE(reducedMotion());
    // The file names no theme, so contrast stays unset and the manager keeps its value of false.
    EXPECT_FALSE(manager.highContrast());
  }
  // Called by hand between the two halves to go back to light and full motion. Otherwise the
  // checks below would pass on values left over from the first half.
  TearDown();
  {
    // No bus at all.
    env_.remove("DBUS_SESSION_BUS_ADDRESS");
    QObject owner;
    DesktopSettingsPortal* follower = followDesktopAppearance(env_, &owner);
    // Checked at once, without waiting: with no bus the files' values must already be applied when
    // followDesktopAppearance returns.
    EXPECT_FALSE(follower->portalAnswered());
    EXPECT_EQ(manager.systemBrightness(), Brightness::dark);
    EXPECT_TRUE(reducedMotion());
  }
}

}  // namespace
}  // namespace core::theme
