/*
 * Checks the settings domain functions against fixed inputs: switch text, update order,
 * diagnostics figures, bundle files, plugin notices and byte sizes. Most tests call a free
 * function and compare its result. The read-back test instead runs asynchronous providers to
 * completion with blockingWait, over an in-memory preference store put in place of the real one.
 * The bundle file test works on real files in a temporary folder that goes away with the test.
 * Edge cases sit in tables whose rows name their input on failure or stand beside the expected
 * value.
 */
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/file/file_error.h"
#include "features/settings/domain/client_runtime_gateway.h"
#include "features/settings/domain/developer_settings.h"
#include "features/settings/domain/node_agent_diagnostics.h"
#include "features/settings/domain/plugin_notices.h"
#include "features/storage_setup/domain/profile_storage_providers.h"
#include "vantrel/client/common/error.pb.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <stdexcept>

namespace features::settings {
namespace {

using core::update::ClientComponent;
using core::update::ComponentUpdateCheck;

// Keeps preferences in a map so that a test can inspect what was written, count reads and make
// writes fail. The test keeps its own shared pointer after handing the store to the container and
// changes these fields between calls.
class MemoryPreferences final : public UserPreferenceStore {
 public:
  QCoro::Task<std::optional<QString>> getSetting(QString key) override {
    ++reads;
    const auto it = values.find(key);
    // A missing key answers nullopt, which is not the same as a stored empty string. Naming the
    // optional type gives both branches of the conditional a common type.
    co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
  }
  QCoro::Task<void> storeSetting(QString key, QString value) override {
    // Thrown before the map is touched, so a refused write leaves the earlier value for the next
    // read.
    if (refuseWrites) {
      throw std::runtime_error("not stored");
    }
    values[key] = value;
    co_return;
  }
  std::map<QString, QString> values;
  bool refuseWrites = false;
  int reads = 0;
};

TEST(DeveloperSwitches, OnlyTheExactTextTrueIsOn) {
  struct Case {
    std::optional<QString> stored;
    bool on;
  };
  // The comparison neither trims nor folds case: " true" and "True" are off, as are a missing and
  // an empty value.
  for (const Case& c : {Case{QStringLiteral("true"), true}, Case{std::nullopt, false}, Case{QString(), false},
                        Case{QStringLiteral("True"), false}, Case{QStringLiteral("1"), false},
                        Case{QStringLiteral(" true"), false}, Case{QStringLiteral("false"), false}}) {
    EXPECT_EQ(switchValueOn(c.stored), c.on) << c.stored.value_or(QStringLiteral("<none>")).toStdString();
  }
}

TEST(DeveloperSwitches, AWriteIsReadBackWhateverItAnswered) {
  auto store = std::make_shared<MemoryPreferences>();
  core::state::ProviderContainer scope(
      {userPreferenceStoreProvider.overrideWithValue(std::shared_ptr<UserPreferenceStore>(store))});
  // Nothing is stored yet, so the switch reads as off. This read also gives the provider a result
  // it could hold on to; the later read can turn true only because the write made it read the
  // store again.
  EXPECT_FALSE(core::async::blockingWait(scope.read(developerModeProvider.future())));
  const auto actions = scope.read(developerSettingsActionsProvider);
  EXPECT_TRUE(core::async::blockingWait(actions->setDeveloperMode(true)));
  EXPECT_EQ(store->values[QString::fromLatin1(kDeveloperModeKey)], QStringLiteral("true"));
  EXPECT_TRUE(core::async::blockingWait(scope.read(developerModeProvider.future())));

  // A refused write still re-reads, so the switch shows what the node agent holds.
  store->refuseWrites = true;
  // The switch is on both before and after the refused write, so its value cannot show whether a
  // new read took place. The counter can.
  const int readsBefore = store->reads;
  // The exception from the store does not reach the caller: the action answers false instead.
  EXPECT_FALSE(core::async::blockingWait(actions->setDeveloperMode(false)));
  EXPECT_TRUE(core::async::blockingWait(scope.read(developerModeProvider.future())));
  EXPECT_GT(store->reads, readsBefore);
  // Only developer mode was written, so the experimental switch still finds no value and stays
  // off.
  EXPECT_FALSE(core::async::blockingWait(scope.read(experimentalFeaturesProvider.future())));
}

TEST(UpdateOrder, TheNodeAgentComesBeforeTheClientAndUnavailableOnesAreLeftOut) {
  const ComponentUpdateCheck client{ClientComponent::uiTessel, "1.0.0", "2.0.0", true, "r-1"};
  const ComponentUpdateCheck agent{ClientComponent::nodeAgent, "1.3.0", "1.4.0", true, "r-1"};
  const ComponentUpdateCheck agentCurrent{ClientComponent::nodeAgent, "1.4.0", "1.4.0", false, "r-1"};
  // The client is passed first and comes out second, so the order is made by component and not
  // taken from the input.
  EXPECT_EQ(availableUpdatesInOrder({client, agent}), (QList<ComponentUpdateCheck>{agent, client}));
  EXPECT_EQ(availableUpdatesInOrder({client, agentCurrent}), (QList<ComponentUpdateCheck>{client}));
  EXPECT_TRUE(availableUpdatesInOrder({agentCurrent}).isEmpty());
  EXPECT_TRUE(availableUpdatesInOrder({}).isEmpty());
}

TEST(DiagnosticsFigures, RuntimeFactsCountExpiredCertificatesOverTheSpaces) {
  NodeAgentDiagnosticSnapshot health;
  health.serviceStatus = core::connection::kServiceStatusServing;
  health.errorCode = vantrel::client::common::ERROR_CODE_SUCCESS;
  core::services::SystemInfo info;
  info.activeProfileId = QStringLiteral("profile-demo");
  info.activeSpaceId = QStringLiteral("public");
  info.pluginConnected = 3;
  info.pluginTotal = 5;
  info.profileRuntimeState = QStringLiteral("ready");
  // Three spaces with two expired give a total of 3 and an expired count of 2: the total includes
  // the expired ones.
  info.workspaces = {{.spaceId = "public"}, {.spaceId = "a", .isExpired = true}, {.spaceId = "b", .isExpired = true}};
  const auto full = withSystemInfo(health, info);
  EXPECT_EQ(full.certificateTotal, 3);
  EXPECT_EQ(full.certificatesExpired, 2);
  EXPECT_EQ(full.pluginsConnected, 3);
  EXPECT_EQ(full.pluginsTotal, 5);
  EXPECT_EQ(full.profile, QStringLiteral("profile-demo"));
  EXPECT_EQ(full.activeSpace, QStringLiteral("public"));
  EXPECT_EQ(full.profileRuntimeState, QStringLiteral("ready"));
  // Health follows the service status and error code set above; two expired certificates and 3 of
  // 5 connected plugins do not change it.
  EXPECT_TRUE(full.isHealthy());
}

TEST(DiagnosticsFigures, GuidanceByErrorCodeAndDurations) {
  namespace ec = vantrel::client::common;
  // Several codes may share one message, as the two authorization rows do. A number outside the
  // enum, here 9999, gets the internal failure message rather than an empty key.
  const std::pair<int, const char*> guidance[] = {
      {ec::ERROR_CODE_CONNECTION_TIMEOUT, "settings.diagnostics.failure.timeout"},
      {ec::ERROR_CODE_AUTHENTICATION_FAILED, "settings.diagnostics.failure.authorization"},
      {ec::ERROR_CODE_PERMISSION_DENIED, "settings.diagnostics.failure.authorization"},
      {ec::ERROR_CODE_RESOURCE_EXHAUSTED, "settings.diagnostics.failure.resource_exhausted"},
      {ec::ERROR_CODE_CONNECTION_FAILED, "settings.diagnostics.failure.unavailable"},
      {ec::ERROR_CODE_SERVICE_UNAVAILABLE, "settings.diagnostics.failure.unavailable"},
      {ec::ERROR_CODE_UNSPECIFIED, "settings.diagnostics.failure.internal"},
      {9999, "settings.diagnostics.failure.internal"},
  };
  for (const auto& [code, key] : guidance) {
    EXPECT_EQ(failureMessageKey(code), QString::fromLatin1(key)) << code;
  }
  using std::chrono::microseconds;
  using std::chrono::seconds;
  EXPECT_EQ(formatDiagnosticDuration(microseconds(0)), QStringLiteral("00:00:00"));
  // Fractions are cut, not rounded: 3599.999999 seconds stay at 00:59:59 instead of becoming
  // 01:00:00.
  EXPECT_EQ(formatDiagnosticDuration(seconds(3599) + microseconds(999999)), QStringLiteral("00:59:59"));
  // Hours are not folded into days and may take more than two digits: 360000 / 3600 = 100.
  EXPECT_EQ(formatDiagnosticDuration(seconds(360000)), QStringLiteral("100:00:00"));
  EXPECT_EQ(formatDiagnosticDuration(microseconds(-5)), QStringLiteral("00:00:00"));
}

TEST(DiagnosticBundle, NameIsTheGenerationTimeInCompactUtc) {
  // The 42 milliseconds must appear as 042; without the padding, names would differ in length and
  // no longer sort by time.
  const QDateTime at(QDate(2026, 12, 15), QTime(9, 30, 5, 42), Qt::UTC);
  EXPECT_EQ(diagnosticBundleFileName(at), QStringLiteral("vantrel-diagnostic-20261215T093005042Z.zip"));
  // A local time names the same instant.
  EXPECT_EQ(diagnosticBundleFileName(at.toOffsetFromUtc(8 * 3600)), diagnosticBundleFileName(at));
}

TEST(DiagnosticBundle, WrittenWholeOverTheChosenFileOrNotAtAll) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bundle.zip"));
  {
    // The inner scope destroys the QFile, which flushes and closes it, so the old content is on
    // disk and the file is not held open when the bundle replaces it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old bundle");
  }
  static constexpr char kZip[] = "PK\x03\x04 demo bundle";
  // The length is passed explicitly and leaves out the terminating zero of the literal, which
  // would otherwise become an extra byte of the bundle.
  const DiagnosticBundle bundle{QByteArray(kZip, sizeof kZip - 1), QDateTime::currentDateTimeUtc()};
  writeDiagnosticBundle(bundle, path);
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), bundle.bytes);
  // Listing the folder, not just reading the file, shows that no temporary file remains beside the
  // result.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bundle.zip")});

  // A place the bundle cannot take (a folder stands there): raised, and the staged copy is gone.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
  EXPECT_THROW(writeDiagnosticBundle(bundle, dir.filePath(QStringLiteral("taken"))), core::file::FileError);
  EXPECT_THROW(writeDiagnosticBundle(bundle, QStringLiteral("  ")), core::file::FileError);
  // The filter lists files only, so the folder "taken" does not appear, and a copy left over from
  // either failed write would.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bundle.zip")});
}

TEST(PluginNotices, TheOpenedDocumentIsTheNvidiaNoticeThenTheFirstMarkdownThenTheFirst) {
  const auto doc = [](const char* path) { return InstalledPluginNoticeDocumentView{QString::fromLatin1(path), "d"}; };
  struct Case {
    QList<InstalledPluginNoticeDocumentView> documents;
    std::optional<QString> chosen;
  };
  for (const Case& c : {
           // The exact name wins even from last place, ahead of a.md. In the next row the
           // lower-case spelling is chosen as the first Markdown file, before b.md.
           Case{{doc("LICENSE.txt"), doc("a.md"), doc("THIRD-PARTY-NOTICES-NVIDIA.md")},
                QStringLiteral("THIRD-PARTY-NOTICES-NVIDIA.md")},
           Case{{doc("LICENSE.txt"), doc("third-party-notices-nvidia.md"), doc("b.md")},
                QStringLiteral("third-party-notices-nvidia.md")},
           Case{{doc("LICENSE.txt"), doc("NOTICE.MD")}, QStringLiteral("NOTICE.MD")},
           Case{{doc("LICENSE.txt"), doc("COPYING")}, QStringLiteral("LICENSE.txt")},
           Case{{}, std::nullopt},
       }) {
    const auto chosen = primaryNoticeDocument({"id", "subject", c.documents});
    EXPECT_EQ(chosen ? std::optional<QString>(chosen->relativePath) : std::nullopt, c.chosen);
  }
  // Sixteen characters are cut to twelve; a shorter digest comes back whole, without padding.
  EXPECT_EQ(shortNoticeSubject(QStringLiteral("0123456789abcdef")), QStringLiteral("0123456789ab"));
  EXPECT_EQ(shortNoticeSubject(QStringLiteral("abc")), QStringLiteral("abc"));
  EXPECT_EQ(decodeNoticeText(QByteArray("Apache 2.0 \xe2\x9c\x93")), QStringLiteral("Apache 2.0 ✓"));
  // The bytes 0xff and 0xfe occur in no valid UTF-8 text, so decoding has to throw rather than put
  // in replacement characters.
  EXPECT_THROW((void)decodeNoticeText(QByteArray("bad \xff\xfe")), PluginNoticeFormatError);
}

TEST(ProfileStorageFigures, BytesInBinaryUnits) {
  // Units step by 1024 and plain bytes carry no decimal: 1023 stays "1023 B", and 1536 / 1024
  // gives "1.5 KB". TB is the largest unit, so 2048 TB is not turned into a higher one.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1024LL * 1024 * 1024 * 3 / 2, "1.5 GB"},
      {1024LL * 1024 * 1024 * 1024 * 2048, "2048.0 TB"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(features::storage_setup::formatStorageBytes(bytes), QString::fromLatin1(text)) << bytes;
  }
}

}  // namespace
}  // namespace features::settings
