/*
 * Checks the path rules with made-up executables, environments and platform names, so the rules of
 * each platform can be tested on one machine. Most cases compare plain strings; only the Linux
 * lookup of the "bundled" folder needs a real temporary directory. Error cases compare the message
 * too where callers may show it.
 */
#include "core/update/component_paths.h"

#include "core/update/update_errors.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace core::update {
namespace {

// The defaults give a usable data directory and an empty environment, so a test names only what
// its rule depends on.
ComponentPaths pathsOn(const QString& platform, const QString& executable, QMap<QString, QString> env = {},
                       std::optional<QString> data = QStringLiteral("/home/u/Data")) {
  return ComponentPaths(executable, std::move(env), platform, std::move(data));
}

TEST(ComponentPaths, DerivesRuntimePathsFromTheDataDirectory) {
  const auto paths = pathsOn("macos", "/Applications/Corvane.app/Contents/MacOS/Corvane");
  EXPECT_EQ(paths.nodeAgentPath(), "/home/u/Data/components/node_agent/node_agent");
  EXPECT_EQ(paths.updaterPath(), "/home/u/Data/components/updater/updater");
  EXPECT_EQ(paths.updateRoot("deskui"), "/home/u/Data/components/update/deskui");
  EXPECT_EQ(paths.updateStateFile("node_agent"), "/home/u/Data/components/update/node_agent/state.json");
  EXPECT_EQ(paths.backgroundServiceDisabledMarker(), "/home/u/Data/components/node_agent/background-service.disabled");
  // No "components" part here, unlike the executable and the marker above.
  EXPECT_EQ(paths.nodeAgentProcessFile(), "/home/u/Data/node_agent/pid");
  EXPECT_EQ(paths.nodeAgentPortFile(), "/home/u/Data/node_agent/port");
  EXPECT_EQ(paths.bundledNodeAgentPath(), "/Applications/Corvane.app/Contents/Resources/bundled/node_agent");
  EXPECT_EQ(paths.uiInstallTarget(), "/Applications/Corvane.app");

  // Covers both forms of a missing data directory: no value at all, and a value that is an empty
  // string.
  for (const std::optional<QString>& data : {std::optional<QString>(), std::optional<QString>(QString())}) {
    const auto none = pathsOn("macos", "/a/b/c/d", {}, data);
    try {
      (void)none.nodeAgentPath();
      ADD_FAILURE() << "expected a state error";
    } catch (const StateError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("无法确定客户端数据目录"));
    }
    EXPECT_THROW((void)none.nodeAgentPortFile(), StateError);
  }
}

TEST(ComponentPaths, PlatformRulesForShippedCopiesAndInstallTarget) {
  const auto windows = pathsOn("windows", "C:/Corvane/Corvane.exe");
  EXPECT_EQ(windows.bundledUpdaterPath(), "C:/Corvane/resources/bundled/updater");
  EXPECT_EQ(windows.uiInstallTarget(), "C:/Corvane");
  EXPECT_TRUE(windows.hasUiInstallTarget());

  // The double slash in APPIMAGE is deliberate: the install target comes back cleaned, with a
  // single one. APPDIR alone decides where the shipped copies lie.
  const auto appImage = pathsOn("linux", "/tmp/.mount_x/usr/bin/Corvane",
                                {{"APPDIR", "/tmp/.mount_x"}, {"APPIMAGE", "/home/u/apps//Corvane.AppImage"}});
  EXPECT_EQ(appImage.bundledNodeAgentPath(), "/tmp/.mount_x/usr/lib/corvane/bundled/node_agent");
  EXPECT_EQ(appImage.uiInstallTarget(), "/home/u/apps/Corvane.AppImage");

  EXPECT_TRUE(appImage.hasUiInstallTarget());

  // A plain build: programs beside App, or in "bundled" beside it when a package has that folder.
  // Nothing of it is what a client update may replace.
  QTemporaryDir dir;
  // Variables set to nothing must behave like variables that are not set.
  for (const auto& env : {QMap<QString, QString>{{"APPDIR", ""}, {"APPIMAGE", ""}}, QMap<QString, QString>{}}) {
    const auto plain = pathsOn("linux", dir.path() + "/bin/Corvane", env);
    EXPECT_FALSE(plain.hasUiInstallTarget());
    try {
      (void)plain.uiInstallTarget();
      ADD_FAILURE() << "a plain build has no install target";
    } catch (const StateError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("当前 Linux 进程不是由 AppImage 启动"));
    }
  }
  const auto plain = pathsOn("linux", dir.path() + "/bin/Corvane", {{"APPDIR", ""}, {"APPIMAGE", ""}});
  EXPECT_EQ(plain.bundledNodeAgentPath(), dir.path() + "/bin/node_agent");
  // The same object answers differently before and after this line: first bin/node_agent, then
  // bin/bundled/updater, because the folder is looked up on every call.
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/bin/bundled"));
  EXPECT_EQ(plain.bundledUpdaterPath(), dir.path() + "/bin/bundled/updater");

  // A platform without a rule must be refused by name, not handled like one of the known ones.
  const auto other = pathsOn("haiku", "/x/y");
  try {
    (void)other.bundledDirectory();
    ADD_FAILURE() << "expected an unsupported-platform error";
  } catch (const UnsupportedOperationError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("不支持的平台: haiku"));
  }
  EXPECT_THROW((void)other.uiInstallTarget(), UnsupportedOperationError);
}

}  // namespace
}  // namespace core::update
