/*
 * Checks the home page from its plain rules up to the assembled widgets. The first tests call the
 * text and layout functions directly, the next ones drive the two cards alone, and the last ones
 * run the whole page in a provider container whose environment, preferences and sign-in state are
 * replaced. The page fixture lets queued work finish before a test looks at the widgets, and it
 * records opened locations in a list instead of navigating. Expected texts are the Chinese
 * fallbacks, so changing a fallback means changing it here too.
 */
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/tool_catalog.h"
#include "features/environment/domain/environment_gateways.h"
#include "features/environment/domain/environment_providers.h"
#include "features/first_task/domain/first_task_providers.h"
#include "features/home/domain/home_features.h"
#include "features/home/domain/readiness_presentation.h"
#include "features/home/presentation/core_readiness_card.h"
#include "features/home/presentation/first_task_path_card.h"
#include "features/home/presentation/home_page.h"
#include "features/onboarding/domain/core_readiness_providers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace features::home {
namespace {

using onboarding::CoreReadinessItem;
using onboarding::CoreReadinessSnapshot;
using first_task::FirstTaskProgress;
using K = onboarding::CoreReadinessKind;
using L = onboarding::CoreReadinessLevel;

// Starts from the all-loading snapshot so that an item of each kind in it is present, then
// overwrites the levels. Counts and details stay as allLoading() left them, so this suits tests
// that depend on levels alone.
CoreReadinessSnapshot snapshotWith(L providerLevel, L others = L::ready) {
  CoreReadinessSnapshot s = CoreReadinessSnapshot::allLoading();
  for (auto& item : s.items) {
    item.level = item.kind == K::aiProvider ? providerLevel : others;
  }
  return s;
}

TEST(HomeReadinessText, BytesFormat) {
  // The rows sit on the edges of the rule: 1000 stays in bytes because it is below 1024, 1536 and
  // 1048576 show one decimal, 20 GB shows none, and 2048 TB has no larger unit to move to.
  const std::pair<qint64, const char*> cases[] = {
      {0, "0 B"},        {-5, "0 B"},           {1000, "1000 B"},       {1536, "1.5 KB"},
      {1048576, "1.0 MB"}, {20LL << 30, "20 GB"}, {999LL << 30, "999 GB"}, {5LL << 40, "5.0 TB"},
      {2048LL << 40, "2048 TB"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(formatReadinessBytes(bytes), text) << bytes;
  }
}

TEST(HomeReadinessText, SummaryAndItemDetailsByFirstRuleThatApplies) {
  EXPECT_EQ(readinessSummaryText({}, CoreReadinessSnapshot::allLoading()), "正在检查系统、硬件和已配置的 AI 服务…");
  // Two rules apply here, an unavailable item and a missing provider; the unavailable text must
  // win.
  EXPECT_EQ(readinessSummaryText({}, snapshotWith(L::actionRequired, L::unavailable)),
            "部分信息暂时无法读取；本地任务不会因此自动发送到远端。");
  EXPECT_EQ(readinessSummaryText({}, snapshotWith(L::authenticationRequired)), "本机环境已检测，本地导入和全文搜索可以继续。");
  EXPECT_EQ(readinessSummaryText({}, snapshotWith(L::ready)), "本机环境与 AI 服务均已检测。");

  // The first two rows carry a count, and the second a detail as well, which must not show: their
  // level decides before their kind. The GPU row with "RTX" likewise shows its count and not its
  // detail.
  const std::pair<CoreReadinessItem, const char*> details[] = {
      {{K::disk, L::loading, "", 5}, "检查中"},
      {{K::cpu, L::unavailable, "x", 8}, "暂时无法读取"},
      {{K::aiProvider, L::authenticationRequired, "", 0}, "登录后可配置"},
      {{K::aiProvider, L::actionRequired, "", 0}, "尚未配置"},
      {{K::aiProvider, L::ready, "", 2}, "2 个已配置服务"},
      {{K::disk, L::ready, "", 1536}, "最多 1.5 KB 可用"},
      {{K::gpu, L::advisory, "", 0}, "未检测到，不影响全文搜索"},
      {{K::gpu, L::ready, "RTX", 2}, "检测到 2 个设备"},
      {{K::memory, L::ready, "", 16LL << 30}, "共 16 GB"},
      {{K::cpu, L::ready, "Ryzen", 12}, "12 个逻辑核心"},
      {{K::operatingSystem, L::ready, "Debian 12", 0}, "Debian 12"},
      {{K::operatingSystem, L::ready, "", 0}, "已检测"},
  };
  for (const auto& [item, text] : details) {
    EXPECT_EQ(readinessItemDetail({}, item), QString::fromUtf8(text)) << text;
  }
  EXPECT_EQ(readinessItemTitle({}, K::cpu), "CPU");
  EXPECT_EQ(readinessItemTitle({}, K::operatingSystem), "系统");
}

TEST(HomeLayoutRules, GridColumnsAndSearchFieldWidth) {
  // Each limit is tested on both sides, since the limit itself belongs to the larger number of
  // columns.
  EXPECT_EQ(readinessItemColumns(839), 2);
  EXPECT_EQ(readinessItemColumns(840), 3);
  EXPECT_EQ(readinessItemColumns(419), 1);
  EXPECT_EQ(readinessItemColumns(420), 2);
  const auto wide = homeFeatureGridGeometry(1700);
  // 1700 / (400 + 20) is 4.05 and rounds up to 5, leaving (1700 - 4 * 20) / 5 = 324 for a tile.
  EXPECT_EQ(wide.columns, 5);
  EXPECT_DOUBLE_EQ(wide.tileHeight, wide.tileWidth / 1.6);
  const auto normal = homeFeatureGridGeometry(1000);
  EXPECT_EQ(normal.columns, 3);
  EXPECT_DOUBLE_EQ(normal.tileWidth, (1000 - 2 * 20) / 3.0);
  EXPECT_DOUBLE_EQ(normal.tileHeight, normal.tileWidth / 1.4);
  EXPECT_DOUBLE_EQ(homeSearchFieldWidth(500), 220);
  // The middle value shows the plain share, 800 * 0.32; its neighbours, 160 and 640 before
  // clamping, show the lower and the upper bound.
  EXPECT_DOUBLE_EQ(homeSearchFieldWidth(800), 256);
  EXPECT_DOUBLE_EQ(homeSearchFieldWidth(2000), 320);
}

TEST(FirstTaskPathCard, TitleChipAndStepStatusFollowTheProgress) {
  using S = FirstTaskStepStatus;
  struct Case {
    first_task::FirstTaskProgress progress;
    const char* title;
    const char* chip;
    const char* chipIcon;
    std::array<S, 4> steps;
  };
  // The second row sets the search flag without the import flag: the chip counts 1, step 2 is
  // completed, yet step 1 stays current because the stage is the first flag not set.
  const Case cases[] = {
      {{}, "从这里获得第一次结果", "0/4", "route", {S::current, S::pending, S::pending, S::pending}},
      {{false, true, false, false}, "从这里获得第一次结果", "1/4", "route",
       {S::current, S::completed, S::pending, S::pending}},
      {{true, true, false, false}, "从这里获得第一次结果", "2/4", "route",
       {S::completed, S::completed, S::current, S::pending}},
      {{true, true, true, true}, "第一次知识任务已完成", "4/4", "check_circle",
       {S::completed, S::completed, S::completed, S::completed}},
  };
  // One card takes the cases in turn, so each setProgress must also undo what the case before it
  // showed. The checks after the loop rely on the last case, in which all four steps are done.
  FirstTaskPathCard card({}, {});
  for (const auto& c : cases) {
    card.setProgress(c.progress);
    EXPECT_EQ(card.titleText(), QString::fromUtf8(c.title));
    EXPECT_EQ(card.chipText(), c.chip);
    EXPECT_EQ(card.chipIcon(), c.chipIcon);
    // The accessible name is checked against completedCount(), which counts flags in any order,
    // just as the chip text does.
    EXPECT_EQ(card.chipAccessibleName(), QStringLiteral("已完成 %1 / 4").arg(c.progress.completedCount()));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(card.stepCard(i)->status(), c.steps[i]) << c.chip << " step " << i;
    }
  }
  EXPECT_EQ(card.descriptionText(), "你已经完成导入、搜索、提问和保存，可以继续添加资料或开始新的任务。");
  EXPECT_EQ(card.stepCard(0)->statusText(), "已完成");
  EXPECT_EQ(card.stepCard(1)->findChild<QWidget*>("home_core_search_status")->objectName(), "home_core_search_status");

  card.resize(899 + 40, 600);  // the card's content is its width less 20 on each side
  EXPECT_FALSE(card.stepsSideBySide());
  card.resize(900 + 40, 600);
  EXPECT_TRUE(card.stepsSideBySide());
}

TEST(CoreReadinessCard, LoadingDisablesRefreshAndAProviderNeedShowsItsHelp) {
  int refreshes = 0;
  int configures = 0;
  // The callbacks capture the counters by reference, so the counters are declared before the card
  // and outlive it.
  CoreReadinessCard card(CoreReadinessSnapshot::allLoading(), [&] { ++refreshes; }, [&] { ++configures; });
  card.resize(900, 400);
  card.show();
  EXPECT_FALSE(card.refreshButton()->isEnabled());
  EXPECT_TRUE(card.showsProgressRing());
  EXPECT_TRUE(card.providerHelpText().isEmpty());

  // The same card moves on from loading: refresh becomes available, the ring goes, and the
  // provider help appears with the sign-in wording.
  card.setSnapshot(snapshotWith(L::authenticationRequired));
  EXPECT_TRUE(card.refreshButton()->isEnabled());
  EXPECT_FALSE(card.showsProgressRing());
  EXPECT_EQ(card.providerHelpText(), "全文搜索已经可以使用；登录后可配置 AI 服务并对资料提问。");
  EXPECT_EQ(card.configureButton()->text(), "登录后配置");
  card.refreshButton()->click();
  card.configureButton()->click();
  // Each button must reach its own callback exactly once; swapped callbacks would still give 1 and
  // 1 here.
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(configures, 1);

  card.setSnapshot(snapshotWith(L::actionRequired));
  EXPECT_EQ(card.configureButton()->text(), "配置 AI 服务");
  // A ready provider must take away the help that the two snapshots before it brought up.
  card.setSnapshot(snapshotWith(L::ready));
  EXPECT_TRUE(card.providerHelpText().isEmpty());

  // The added 40 makes up for the card's side margins, so the content is 839 and then 840 wide, on
  // both sides of the limit for three columns.
  card.resize(839 + 40, 400);
  EXPECT_EQ(card.itemColumns(), 2);
  card.resize(840 + 40, 400);
  EXPECT_EQ(card.itemColumns(), 3);
}

// The environment answers at once with figures of a small machine.
class FixedGateway final : public environment::HardwareEnvironmentGateway {
 public:
  // Counts the system queries, so that a test can tell a new check from figures that were merely
  // kept.
  int osLoads = 0;
  [[nodiscard]] bool channelAvailable() const override { return true; }
  QCoro::Task<environment::OsInfo> loadOs() override {
    ++osLoads;
    co_return environment::OsInfo{.os = "linux", .distroPretty = "Debian GNU/Linux 12 (bookworm)"};
  }
  QCoro::Task<environment::CpuInfo> loadCpu() override { co_return environment::CpuInfo{.logicalCores = 8}; }
  QCoro::Task<environment::MemoryInfo> loadMemory() override {
    co_return environment::MemoryInfo{.totalBytes = 16LL << 30};
  }
  QCoro::Task<environment::DiskInfo> loadDisk() override {
    co_return environment::DiskInfo{.partitions = {environment::DiskPartition{.freeBytes = 200LL << 30}}};
  }
  // The default value holds no device, which the page test expects to see as an advisory GPU item.
  QCoro::Task<environment::GpuEnvironment> loadGpu() override { co_return environment::GpuEnvironment{}; }
};

// Keeps the progress in a plain field. The marks return it unchanged, so clicking a step in these
// tests cannot move the progress; a test sets the field before the page loads.
class MemoryPreferences final : public first_task::FirstTaskPreferences {
 public:
  first_task::FirstTaskProgress progress;
  QCoro::Task<first_task::FirstTaskProgress> load() override { co_return progress; }
  QCoro::Task<first_task::FirstTaskProgress> markImportSubmitted() override { co_return progress; }
  QCoro::Task<first_task::FirstTaskProgress> markSearchSucceeded() override { co_return progress; }
  QCoro::Task<first_task::FirstTaskProgress> markAiAnswerSucceeded() override { co_return progress; }
  QCoro::Task<first_task::FirstTaskProgress> markResultSaved() override { co_return progress; }
};

// The order of the members matters. The container's initializer calls overrides(), which uses
// gateway and preferences, so both must be constructed before it. The page comes last and is
// therefore destroyed first, while the container it is attached to and the list its callback
// writes to still exist.
struct PageFixture {
  std::shared_ptr<FixedGateway> gateway = std::make_shared<FixedGateway>();
  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  core::state::ProviderContainer container;
  QStringList opened;
  HomePage page;

  explicit PageFixture(first_task::FirstTaskProgress progress = {}, bool signedIn = false)
      : container(overrides(progress, signedIn)),
        page([this](const QString& location) { opened << location; }) {
    // The scope is attached before the page is shown and settled, so that the page works with the
    // replaced providers.
    core::state::attachScope(page, container);
    page.resize(1280, 850);
    page.show();
    settle();
  }
  std::vector<core::state::Override> overrides(first_task::FirstTaskProgress progress, bool signedIn) {
    // Set before the container exists, so the first load already returns the progress the test
    // asked for.
    preferences->progress = progress;
    // The overrides take interface pointers, while the fixture keeps typed pointers to the same
    // objects; this is how a test reads osLoads after the page has used the gateway.
    return {environment::hardwareEnvironmentGatewayProvider.overrideWithValue(
                std::shared_ptr<environment::HardwareEnvironmentGateway>(gateway)),
            first_task::firstTaskPreferencesProvider.overrideWithValue(
                std::shared_ptr<first_task::FirstTaskPreferences>(preferences)),
            onboarding::coreReadinessSignedInProvider.overrideWithValue(signedIn)};
  }
  // One finished task can queue further work or Qt events, so both loops are run in turn, five
  // rounds in all. A longer chain of asynchronous steps would need more rounds.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }
  [[nodiscard]] QStringList visibleCardNames() const {
    QStringList names;
    for (auto* card : page.findChildren<core::widgets::FeatureCard*>()) {
      // isHidden() reflects the widget's own hidden state, which is what the filter sets;
      // isVisible() would also be false when only a parent is not shown.
      if (!card->isHidden()) {
        names << card->objectName();
      }
    }
    return names;
  }
};

TEST(HomePage, ShowsTheProvidersStateAndRefreshChecksAgain) {
  // Import is done and the user is not signed in, hence 1/4 with the search step current, and a
  // provider item that asks for authentication.
  PageFixture f({true, false, false, false});
  const auto& snapshot = f.page.readinessCard()->snapshot();
  EXPECT_EQ(snapshot.item(K::operatingSystem).detail, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(snapshot.item(K::gpu).level, L::advisory);
  EXPECT_EQ(snapshot.item(K::aiProvider).level, L::authenticationRequired);
  EXPECT_EQ(f.page.firstTaskCard()->chipText(), "1/4");
  EXPECT_EQ(f.page.firstTaskCard()->stepCard(1)->status(), FirstTaskStepStatus::current);

  // Compared with a count taken now, so the test does not depend on how many loads the first
  // settling caused.
  const int before = f.gateway->osLoads;
  f.page.readinessCard()->refreshButton()->click();
  f.settle();
  EXPECT_EQ(f.gateway->osLoads, before + 1);
  EXPECT_FALSE(f.page.readinessCard()->snapshot().isLoading());
}

TEST(HomePage, TypingFiltersTheCardsAndHidesBothTaskCards) {
  PageFixture f;
  EXPECT_EQ(f.visibleCardNames().size(), 8);
  f.page.searchField()->setText("PDF");
  EXPECT_TRUE(f.page.firstTaskCard()->isHidden());
  EXPECT_TRUE(f.page.readinessCard()->isHidden());
  // "PDF" occurs only in the description of the document tools, so a single card remains.
  EXPECT_EQ(f.visibleCardNames(), QStringList{"home_feature_document_tools"});

  f.page.searchField()->setText(" ");  // not trimmed: matches texts with a blank
  // Among the fallback texts, those of the document tools and of the AI workbench contain a blank;
  // the other six cards have none.
  const QStringList withBlank = f.visibleCardNames();
  EXPECT_FALSE(withBlank.isEmpty());
  EXPECT_LT(withBlank.size(), 8);

  f.page.searchField()->setText("zzz");
  EXPECT_TRUE(f.visibleCardNames().isEmpty());
  auto* empty = f.page.findChild<core::widgets::EmptyState*>("home_search_empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->subtitle().contains("zzz"));
  // Typing on keeps the one empty view and tells it the new query.
  const QPointer<core::widgets::EmptyState> kept = empty;
  f.page.searchField()->setText("zzzq");
  EXPECT_EQ(f.page.findChild<core::widgets::EmptyState*>("home_search_empty"), kept.data());
  EXPECT_TRUE(kept->subtitle().contains("zzzq"));

  auto* clear = f.page.findChild<QAction*>("home_search_clear");
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->isVisible());
  clear->trigger();
  // The clear action must bring back everything the query hid: both task cards and all eight
  // feature cards.
  EXPECT_EQ(f.page.query(), "");
  EXPECT_FALSE(clear->isVisible());
  EXPECT_FALSE(f.page.firstTaskCard()->isHidden());
  EXPECT_FALSE(f.page.readinessCard()->isHidden());
  EXPECT_EQ(f.visibleCardNames().size(), 8);
  // The empty view is hidden, not deleted, when the query is cleared; were it deleted, the guarded
  // pointer would be null and this call would fail.
  EXPECT_TRUE(kept->isHidden());
}

TEST(HomePage, CardsOpenTheirLocations) {
  PageFixture f;
  // The clicks follow the order findChildren returns, which has to agree with the card table for
  // the comparison below to hold.
  for (auto* card : f.page.findChildren<core::widgets::FeatureCard*>()) {
    card->click();
  }
  for (int i = 0; i < 4; ++i) {
    f.page.firstTaskCard()->stepCard(i)->click();
  }
  f.page.readinessCard()->configureButton()->click();
  // Thirteen locations in click order: eight feature cards, four steps and the configure button.
  // The ask step carries the example prompt as percent-encoded UTF-8, while the save step opens
  // the same page without one. The last address asks for sign-in because the fixture is signed out
  // by default.
  const QStringList expected = {
      "/file-processor", "/image-tools", "/document-tools", "/video-tools", "/convert", "/llm",
      "/knowledge-base", "/settings",
      "/knowledge-base", "/file-index",
      "/llm?prompt=%E8%AF%B7%E6%80%BB%E7%BB%93%E6%88%91%E5%88%9A%E5%AF%BC%E5%85%A5%E7%9A%84%E8%B5%84%E6%96%99%EF%BC%8C"
      "%E5%B9%B6%E5%88%97%E5%87%BA%E5%BC%95%E7%94%A8%E6%9D%A5%E6%BA%90%E3%80%82",
      "/llm",
      "/auth/required?returnTo=%2Fsettings&featureName=AI+%E6%9C%8D%E5%8A%A1",
  };
  EXPECT_EQ(f.opened, expected);
  // The signed-in case is checked on the function itself, as the page above is signed out.
  EXPECT_EQ(readinessConfigureLocation(false), "/settings");
}

}  // namespace
}  // namespace features::home
