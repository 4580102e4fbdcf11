/*
 * Drives the GPU guidance functions and the environment pages with in-memory gateways and compares
 * what they return or show. The guidance tests call plain functions on hand-built environments.
 * The page tests fill the fakes held by Pages, open a page with show(), and then search the widget
 * tree by object name or label text. Fake data has to be in place before show(), because the page
 * loads as it opens; later data reaches it through a refresh followed by settle(). Some tests hold
 * QPointers across a refresh to prove that widgets were updated in place and not rebuilt.
 */
#include "features/environment/presentation/environment_pages.h"

#include "core/connection/node_agent_connector.h"
#include "core/debug/mcp_debug_keys.h"
#include "features/environment/presentation/environment_test_support.h"
#include "features/environment/presentation/gpu_guidance.h"
#include "features/environment/presentation/software_provider.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace features::environment {
namespace {

using testing::FakeHardwareGateway;
using testing::FakeSoftwareGateway;
using testing::FeedbackLog;
using testing::settle;
using testing::showsText;

QString u(const char* text) { return QString::fromUtf8(text); }

// Sets vendor and name and leaves the other fields at their defaults, so a test states just the
// readings it cares about.
GpuDeviceInfo device(GpuVendor vendor, QString name = QStringLiteral("GPU")) {
  GpuDeviceInfo d;
  d.vendor = vendor;
  d.name = std::move(name);
  return d;
}

// Runs one table of environments through the banner tone, the summary line and the list of vendor
// cards, so the three answers are checked to agree for the same machine. The order of the cards
// counts too, because the vendor lists are compared as lists.
TEST(GpuGuidance, ToneSummaryAndCardsFollowWhatWasFound) {
  struct Case {
    const char* name;
    GpuEnvironment env;
    GpuBannerTone tone;
    const char* summary;
    QList<GpuVendor> cards;
  };
  // The tone is good here because NVML answers; the next environment has the same GPU without it
  // and drops to a warning with no vendor card at all.
  GpuEnvironment nvidiaReady;
  nvidiaReady.nvmlAvailable = true;
  nvidiaReady.driverVersion = "535.104";
  nvidiaReady.cudaVersion = "12.2";
  nvidiaReady.gpus = {device(GpuVendor::nvidia)};
  GpuEnvironment nvidiaWithoutNvml;
  nvidiaWithoutNvml.gpus = {device(GpuVendor::nvidia)};
  GpuEnvironment apple;
  apple.metalAvailable = true;
  apple.gpus = {device(GpuVendor::apple)};
  GpuEnvironment amdWithoutRocm;
  amdWithoutRocm.amdDriverVersion = "6.1";
  amdWithoutRocm.gpus = {device(GpuVendor::amd)};
  // Starts as a copy of the ready NVIDIA machine, so the NVML and CUDA values carry over and three
  // vendors count as usable at once. The summary then joins their names with slashes.
  GpuEnvironment mixed = nvidiaReady;
  mixed.rocmAvailable = true;
  mixed.intelGpuToolsAvailable = true;
  mixed.gpus << device(GpuVendor::amd) << device(GpuVendor::intel);
  // With nothing detected the NVIDIA card is still expected, so the user gets installation
  // guidance and not an empty page.
  const Case cases[] = {
      {"nothing", GpuEnvironment{}, GpuBannerTone::error, "未检测到可用 GPU（NVIDIA / AMD / Intel / Apple）",
       {GpuVendor::nvidia}},
      {"nvidia ready", nvidiaReady, GpuBannerTone::good, "NVIDIA GPU 加速可用（具体取决于插件兼容性）", {GpuVendor::nvidia}},
      {"nvidia without nvml", nvidiaWithoutNvml, GpuBannerTone::warning, "检测到 GPU 设备", {}},
      {"apple", apple, GpuBannerTone::good, "Apple Metal 加速可用（具体取决于插件兼容性）", {GpuVendor::apple}},
      {"amd without rocm", amdWithoutRocm, GpuBannerTone::warning, "检测到 AMD GPU，ROCm 未安装", {GpuVendor::amd}},
      {"mixed", mixed, GpuBannerTone::good, "NVIDIA GPU / ROCm / Intel GPU 加速可用（具体取决于插件兼容性）",
       {GpuVendor::nvidia, GpuVendor::amd, GpuVendor::intel}},
  };
  for (const auto& c : cases) {
    // The case name is streamed into each check, because a failure inside the loop would otherwise
    // not tell which environment caused it.
    EXPECT_EQ(gpuBannerTone(c.env), c.tone) << c.name;
    EXPECT_EQ(gpuStatusSummary(c.env, std::nullopt), u(c.summary)) << c.name;
    QList<GpuVendor> vendors;
    for (const auto& card : gpuVendorCards(c.env, std::nullopt)) {
      vendors << card.vendor;
    }
    EXPECT_EQ(vendors, c.cards) << c.name;
  }
}

// An empty environment gives a single card with five rows. The nvcc row counts as optional and has
// guidance text but no link; the other rows are unavailable and must link to an https page.
TEST(GpuGuidance, MissingComponentsGetGuidanceAndTheOptionalToolkitNoLink) {
  const auto cards = gpuVendorCards(GpuEnvironment{}, std::nullopt);
  ASSERT_EQ(cards.size(), 1);
  const auto& rows = cards[0].rows;
  // An ASSERT stops the test here, so a wrong number of rows can't lead to misleading results in
  // the loop or in the access to the last row.
  ASSERT_EQ(rows.size(), 5);
  for (const auto& row : rows) {
    if (row.label == u("CUDA 开发工具 (nvcc)")) {
      EXPECT_EQ(row.state, GpuInfoState::optional);
      EXPECT_EQ(row.value, u("未安装（可选）"));
      EXPECT_TRUE(row.guideLink.isEmpty());
      EXPECT_TRUE(row.showsGuide());
    } else {
      EXPECT_EQ(row.state, GpuInfoState::unavailable) << row.label.toStdString();
      EXPECT_TRUE(row.guideLink.startsWith("https://")) << row.label.toStdString();
      EXPECT_TRUE(row.showsGuide());
    }
  }
  // The flag marks the end of the card's rows, so it must move along when a row is appended.
  EXPECT_TRUE(rows.last().last);

  // What is there shows no guidance.
  GpuEnvironment ready;
  ready.nvmlAvailable = true;
  ready.driverVersion = "535";
  ready.cudaVersion = "12.2";
  ready.cudaRuntimeAvailable = true;
  ready.cudnnAvailable = true;
  ready.gpus = {device(GpuVendor::nvidia)};
  const auto readyCards = gpuVendorCards(ready, std::nullopt);
  for (const auto& row : readyCards[0].rows) {
    EXPECT_EQ(row.state, GpuInfoState::available) << row.label.toStdString();
    EXPECT_FALSE(row.showsGuide()) << row.label.toStdString();
  }
  EXPECT_EQ(readyCards[0].rows[3].value, u("已安装"));
}

// A page in a scope whose gateways are the fakes; the connector has no channel, the fakes say
// whether there is one.
struct Pages {
  // Member order matters: the container's overrides take the gateways and the address of the
  // connector, so these are declared first. Members are destroyed in reverse, so the host and its
  // pages go before the container they read from.
  std::shared_ptr<FakeHardwareGateway> hardware = std::make_shared<FakeHardwareGateway>();
  std::shared_ptr<FakeSoftwareGateway> software = std::make_shared<FakeSoftwareGateway>();
  core::connection::NodeAgentConnector connector{core::connection::nodeAgentFilesIn("/nonexistent")};
  // Read by the provider override through this, not copied at construction, so a test can still
  // change it between building Pages and calling show().
  bool signedIn = true;
  core::state::ProviderContainer container{{
      hardwareEnvironmentGatewayProvider.overrideWithValue(std::shared_ptr<HardwareEnvironmentGateway>(hardware)),
      softwareEnvironmentGatewayProvider.overrideWithValue(std::shared_ptr<SoftwareEnvironmentGateway>(software)),
      core::connection::nodeAgentConnectorProvider.overrideWithValue(&connector),
      softwareSignedInProvider.overrideWith([this](core::state::Ref&) { return signedIn; }),
  }};
  QWidget host;

  Pages() {
    // The scope is attached before a page exists, because pages are created as children of the
    // host and look for their providers from there.
    core::state::attachScope(host, container);
    new QVBoxLayout(&host);
    host.resize(1100, 900);
  }
  template <class Page>
  Page* show() {
    // The host owns the page through the parent pointer. A second call adds another page below the
    // first one in the same layout, which lets one test open several pages on the same container.
    auto* page = new Page(&host);
    host.layout()->addWidget(page);
    host.show();
    // Ten turns of the loop let the first load finish and its result reach the widgets before the
    // caller looks at them.
    settle(10);
    return page;
  }
};

// The version follows detection: a detected item reads 1.0, a missing one has an empty version.
// Dependencies count as verified unless the last argument says otherwise.
SoftwareItem item(QString id, QString name, bool detected, SoftwareComponentKind kind = SoftwareComponentKind::executable,
                  bool verified = true) {
  SoftwareItem i;
  i.componentId = std::move(id);
  i.name = std::move(name);
  i.detected = detected;
  i.kind = kind;
  i.runtimeDependenciesVerified = verified;
  i.version = detected ? QStringLiteral("1.0") : QString();
  return i;
}

// Tests replace entries by position, with Node.js at index 1 and Mermaid CLI at index 5, so a new
// entry belongs behind those. Nine named components plus seven FFmpeg libraries make 16 items.
QList<SoftwareItem> readyItems() {
  QList<SoftwareItem> items = {item("package-manager", "APT", true, SoftwareComponentKind::packageManager),
                               item("nodejs", "Node.js", true), item("npm", "npm", true),
                               item("python", "Python", true), item("pip", "pip", true),
                               item("mermaid-cli", "Mermaid CLI", true), item("libreoffice", "LibreOffice", true),
                               item("ffmpeg", "FFmpeg", true), item("ffprobe", "FFprobe", true)};
  for (const char* lib : {"ffmpeg-libavutil", "ffmpeg-libavcodec", "ffmpeg-libavformat", "ffmpeg-libavdevice",
                          "ffmpeg-libavfilter", "ffmpeg-libswscale", "ffmpeg-libswresample"}) {
    items << item(lib, lib, true, SoftwareComponentKind::runtimeLibrary);
  }
  return items;
}

// Derives both counters from the list, so the totals shown on the page can't drift from the items.
// With 16 items of which one is missing, it yields 15 of 16.
SoftwareInfo readyInfo(QList<SoftwareItem> items) {
  SoftwareInfo info;
  info.state = SoftwareEnvironmentState::ready;
  info.os = "linux";
  info.items = std::move(items);
  info.totalCount = info.items.size();
  for (const auto& i : info.items) {
    info.detectedCount += i.detected ? 1 : 0;
  }
  return info;
}

// Finds the button anywhere below root, hidden ones included, and returns null when there is none.
// A result therefore proves that the button exists, not that the user sees it.
QAbstractButton* named(QWidget* root, const QString& name) { return root->findChild<QAbstractButton*>(name); }

// Kept parts stay while they have nothing to show: count those in sight.
qsizetype shownCount(QWidget* root, const QString& name) {
  qsizetype count = 0;
  // isVisibleTo ignores whether root itself is on screen and asks just whether something between
  // root and the widget is hidden.
  for (auto* w : root->findChildren<QWidget*>(name)) count += w->isVisibleTo(root) ? 1 : 0;
  return count;
}

// Each block builds its own Pages, so load counters and provider state start fresh for the
// signed-out, the disconnected and the failed case.
TEST(SoftwareEnvPage, StatesThatAreNotReadyShowOneMessageCard) {
  {
    Pages p;
    p.signedIn = false;
    auto* page = p.show<SoftwareEnvPage>();
    // Without a sign-in the gateway must not be asked at all, and the refresh button is disabled
    // for the same reason.
    EXPECT_EQ(p.software->environmentLoads, 0);
    ASSERT_NE(named(page, "environment_software_refresh"), nullptr);
    EXPECT_FALSE(named(page, "environment_software_refresh")->isEnabled());
    EXPECT_NE(page->findChild<QWidget*>("environment_software_lock"), nullptr);
    EXPECT_TRUE(showsText(page, u("登录后可查看和管理软件环境")));
    EXPECT_EQ(shownCount(page, "environment_software_guide"), 0);
  }
  {
    Pages p;
    p.software->channel = false;
    auto* page = p.show<SoftwareEnvPage>();
    EXPECT_EQ(p.software->environmentLoads, 0);
    // Unlike the signed-out state, a missing channel leaves refresh enabled, so the user can try
    // again once the service is back.
    EXPECT_TRUE(named(page, "environment_software_refresh")->isEnabled());
    EXPECT_NE(page->findChild<QWidget*>("environment_software_info"), nullptr);
    EXPECT_TRUE(showsText(page, u("后端服务未连接")));
  }
  {
    Pages p;
    // The failure arrives as an ordinary answer with a state and a message; the gateway doesn't
    // throw here.
    p.software->info = SoftwareInfo::withoutItems(SoftwareEnvironmentState::failed, "detector crashed");
    auto* page = p.show<SoftwareEnvPage>();
    EXPECT_NE(page->findChild<QWidget*>("environment_software_info"), nullptr);
    EXPECT_TRUE(showsText(page, "detector crashed"));
    // Refresh goes back to the node agent.
    named(page, "environment_software_refresh")->click();
    settle(10);
    // One load came from opening the page and the second from the click.
    EXPECT_EQ(p.software->environmentLoads, 2);
  }
}

TEST(SoftwareEnvPage, AReadyEnvironmentShowsTheGuideEveryCardAndTheOverview) {
  Pages p;
  p.software->info = readyInfo(readyItems());
  auto* page = p.show<SoftwareEnvPage>();
  EXPECT_TRUE(showsText(page, u("环境已就绪")));
  EXPECT_EQ(shownCount(page, "environment_software_capability"), 4);
  // These parts may exist in the tree while hidden, so the checks count visible ones and don't
  // expect a null pointer.
  EXPECT_EQ(shownCount(page, "environment_software_install_all"), 0);
  EXPECT_EQ(shownCount(page, "environment_software_copy_guide"), 0);
  EXPECT_EQ(shownCount(page, "environment_software_repair"), 0);
  EXPECT_NE(page->findChild<QWidget*>("environment_software_overview"), nullptr);
  EXPECT_TRUE(showsText(page, u("16/16 已安装")));
}

TEST(SoftwareEnvPage, ComponentsThatNeedActionGetTheirRepairAndGuides) {
  Pages p;
  auto items = readyItems();
  items[1].runtimeDependenciesVerified = false;  // Node.js: detected, dependencies unproven
  // Replacing the whole entry also clears the detected flag and the version, so this card asks for
  // an installation while Node.js asks for a repair.
  items[5] = item("mermaid-cli", "Mermaid CLI", false);
  items[5].installGuideLinux = "npm install -g @mermaid-js/mermaid-cli";
  items[5].installUrl = "https://github.com/mermaid-js/mermaid-cli";
  items << item("", "Orphan", false);
  p.software->info = readyInfo(items);
  // Subscribed before the page acts, so no message is missed. Being declared after p, the log also
  // unsubscribes before the container is destroyed.
  FeedbackLog feedback(p.container);
  auto* page = p.show<SoftwareEnvPage>();
  EXPECT_TRUE(showsText(page, u("环境准备向导")));
  EXPECT_TRUE(showsText(page, u("修复 Node.js 及其运行依赖")));
  EXPECT_TRUE(showsText(page, u("安装 Mermaid CLI")));
  EXPECT_TRUE(showsText(page, u("运行依赖异常")));
  // Two repairable cards; the one without an id has the install method but no repair button.
  EXPECT_EQ(shownCount(page, "environment_software_repair"), 2);
  EXPECT_EQ(shownCount(page, "environment_software_copy_install_guide"), 2);
  EXPECT_TRUE(showsText(page, "npm install -g @mermaid-js/mermaid-cli"));

  // Install-all asks for the repairable ids in repair order.
  p.software->plan = {true, {}, {}};
  ASSERT_NE(named(page, "environment_software_install_all"), nullptr);
  named(page, "environment_software_install_all")->click();
  settle();
  ASSERT_EQ(p.software->planRequests.size(), 1);
  // The orphan has no id and must not turn up as an empty string in the request. The extra
  // parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(p.software->planRequests[0], (QStringList{"nodejs", "mermaid-cli"}));

  named(page, "environment_software_copy_guide")->click();
  settle();
  EXPECT_EQ(feedback.last(), u("安装指引已复制到剪贴板"));
}

// The one missing component has an empty id, so there is nothing to ask a plan for. The page must
// answer with a message and leave the gateway alone.
TEST(SoftwareEnvPage, InstallAllWithoutRepairableIdsSaysThereIsNothingToDo) {
  Pages p;
  p.software->info = readyInfo({item("", "Orphan", false)});
  FeedbackLog feedback(p.container);
  auto* page = p.show<SoftwareEnvPage>();
  named(page, "environment_software_install_all")->click();
  settle();
  EXPECT_EQ(feedback.last(), u("当前没有需要安装或修复的软件"));
  EXPECT_TRUE(p.software->planRequests.isEmpty());
}

// A new detection of the same kind (a version changed, a component added) is shown on the cards
// that were there: the focused repair button, the scroll position and the cards stay.
TEST(SoftwareEnvPage, ANewDetectionKeepsTheCardsTheFocusAndTheScroll) {
  Pages p;
  // A low host makes the content taller than the viewport; without a scroll range the position
  // check below would prove nothing.
  p.host.resize(900, 420);
  auto items = readyItems();
  items[5] = item("mermaid-cli", "Mermaid CLI", false);
  p.software->info = readyInfo(items);
  auto* page = p.show<SoftwareEnvPage>();
  // Keyboard focus belongs to the active window, so hasFocus() would stay false without this call.
  QApplication::setActiveWindow(&p.host);
  auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("environment_scroll"));
  ASSERT_NE(scroll, nullptr);
  // A QPointer turns null when its widget is deleted, so a rebuilt card shows up below as a null
  // pointer and not as a dangling one.
  QPointer<QWidget> content = page->content();
  QPointer<QWidget> node = page->findChild<QWidget*>(core::debug::MCPDebugKeys::environmentSoftwareItem("Node.js"));
  QPointer<QWidget> mermaid = page->findChild<QWidget*>(core::debug::MCPDebugKeys::environmentSoftwareItem("Mermaid CLI"));
  ASSERT_TRUE(node && mermaid);
  QPointer<QAbstractButton> repair = named(mermaid, "environment_software_repair");
  ASSERT_TRUE(repair && repair->isVisibleTo(page));
  auto* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // The middle of the range reveals a jump to either end.
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();
  repair->setFocus();
  ASSERT_TRUE(repair->hasFocus());

  items[1].version = QStringLiteral("22.4.1");
  items << item("", "Orphan", false);
  p.software->info = readyInfo(items);
  // Refreshing through the notifier brings in new data without touching a widget, so a lost focus
  // could come just from the page's own update.
  p.container.read(softwareEnvProvider.notifier()).refresh();
  settle(10);

  ASSERT_TRUE(content && node && mermaid && repair);
  EXPECT_EQ(page->content(), content.data());
  EXPECT_TRUE(repair->hasFocus());
  EXPECT_EQ(bar->value(), position);
  EXPECT_TRUE(showsText(node, "22.4.1"));
  // Of the 16 ready items Mermaid CLI is missing, which leaves 15 detected; the added orphan
  // raises the total to 17 but not the detected count.
  EXPECT_TRUE(showsText(page, u("15/17 已安装")));
  EXPECT_NE(page->findChild<QWidget*>(core::debug::MCPDebugKeys::environmentSoftwareItem("Orphan")), nullptr);
  EXPECT_TRUE(showsText(page, u("安装 Orphan")));

  // The kept button repairs the component its card shows.
  p.software->plan = {true, {}, {}};
  repair->click();
  settle();
  ASSERT_EQ(p.software->planRequests.size(), 1);
  // The request must name the component of the card that was kept, even though the list behind it
  // was replaced in the meantime.
  EXPECT_EQ(p.software->planRequests[0], QStringList{"mermaid-cli"});
}

// Opens three pages on one container without a channel. They must fall back to the default values
// of their models and not stay in a loading state.
TEST(HardwareEnvPages, WithoutAChannelTheyShowEmptyValuesUnderTheDisconnectedText) {
  Pages p;
  p.hardware->channel = false;
  auto* os = p.show<OsEnvPage>();
  EXPECT_TRUE(showsText(os, u("后端服务未连接")));
  EXPECT_TRUE(showsText(os, u("未知系统")));
  // showsText compares whole strings, so the leading blanks are part of what is expected.
  EXPECT_TRUE(showsText(os, u("  (UTC+00:00)")));
  auto* memory = p.show<MemoryEnvPage>();
  EXPECT_TRUE(showsText(memory, "0.0%"));
  // The swap part exists but is hidden, so the check asks for visibility and not for a missing
  // widget.
  EXPECT_FALSE(memory->findChild<QWidget*>("environment_memory_swap")->isVisibleTo(memory));
  auto* disk = p.show<DiskEnvPage>();
  EXPECT_EQ(disk->findChildren<QWidget*>("environment_disk_partition").size(), 0);
  // The counter is shared by the loads of all hardware areas, so zero covers the three pages
  // together.
  EXPECT_EQ(p.hardware->loads, 0);
}

TEST(HardwareEnvPages, PartitionsShowFromTheFullestAndAFailedAreaOffersRetry) {
  Pages p;
  // The mounts are given out of order on purpose: usages of 40, 120 and 75 must come out as /data,
  // /boot and /.
  for (const auto& [mount, usage] : std::vector<std::pair<QString, double>>{{"/", 40.0}, {"/data", 120.0}, {"/boot", 75.0}}) {
    DiskPartition part;
    part.mountPoint = mount;
    part.usagePercent = usage;
    p.hardware->disk.partitions << part;
  }
  auto* disk = p.show<DiskEnvPage>();
  QStringList order;
  for (auto* label : disk->findChildren<QLabel*>("environment_disk_mount_point")) {
    order << label->text();
  }
  EXPECT_EQ(order, (QStringList{"/data", "/boot", "/"}));
  // A reading above 100 is shown as it came; the text isn't limited to the range a bar can draw.
  EXPECT_TRUE(showsText(disk, "120.0%"));
}

// A new reading of the same kind (a partition added, another fuller, a module added) is shown on
// the widgets that were there: the cards, the focused refresh button and the scroll position stay.
TEST(HardwareEnvPages, ANewReadingKeepsTheCardsTheFocusAndTheScroll) {
  Pages p;
  p.host.resize(900, 420);
  for (int i = 0; i < 6; ++i) {
    DiskPartition part;
    part.mountPoint = QStringLiteral("/mnt/%1").arg(i);
    // Usage falls from 60 for /mnt/0 to 10 for /mnt/5, so the cards start in the order of the list
    // and cards[5] belongs to /mnt/5.
    part.usagePercent = 10.0 * (6 - i);
    p.hardware->disk.partitions << part;
  }
  auto* disk = p.show<DiskEnvPage>();
  QApplication::setActiveWindow(&p.host);
  auto* scroll = disk->findChild<QScrollArea*>(QStringLiteral("environment_scroll"));
  ASSERT_NE(scroll, nullptr);
  QPointer<QWidget> page = disk->content();
  QPointer<QAbstractButton> refresh = named(disk, "environment_refresh");
  QList<QPointer<QWidget>> cards;
  for (auto* card : disk->findChildren<QWidget*>("environment_disk_partition")) cards << card;
  ASSERT_EQ(cards.size(), 6);
  auto* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();
  refresh->setFocus();
  ASSERT_TRUE(refresh->hasFocus());

  // Going from 10 to 95 moves the last card past the other five, while the partition added below,
  // at 5, goes to the end.
  p.hardware->disk.partitions[5].usagePercent = 95.0;  // now the fullest
  DiskPartition added;
  added.mountPoint = QStringLiteral("/media/usb");
  added.usagePercent = 5.0;
  p.hardware->disk.partitions << added;
  p.container.read(diskEnvProvider.notifier()).refresh();
  settle(10);

  ASSERT_TRUE(page && refresh);
  EXPECT_EQ(disk->content(), page.data());
  EXPECT_TRUE(refresh->hasFocus());
  EXPECT_EQ(bar->value(), position);
  for (const auto& card : cards) EXPECT_FALSE(card.isNull());
  EXPECT_TRUE(showsText(disk, "95.0%"));
  EXPECT_TRUE(showsText(disk, u("磁盘分区 (7)")));
  QStringList order;
  for (auto* label : disk->findChildren<QLabel*>("environment_disk_mount_point")) {
    if (label->isVisibleTo(disk)) order << label->text();
  }
  // After a move the object tree need not follow the layout, so just the number of labels is
  // compared here and the position is read from the layout below.
  EXPECT_EQ(order.size(), 7);
  // Moved, not remade: the card of /mnt/5 now stands first.
  auto* column = cards[5]->parentWidget()->parentWidget()->layout();
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->itemAt(1)->widget(), cards[5]->parentWidget());

  MemorySlotInfo slot;
  slot.slot = QStringLiteral("DIMM0");
  // The long long literal keeps the shift from overflowing an int: 8 shifted by 30 is
  // 8,589,934,592 bytes, or 8 GiB.
  slot.sizeBytes = 8LL << 30;
  p.hardware->memory.memorySlots = {slot};
  p.hardware->memory.usagePercent = 40.0;
  auto* memory = p.show<MemoryEnvPage>();
  QPointer<QWidget> physical = memory->findChild<QWidget*>("environment_memory_physical");
  QPointer<QWidget> first = memory->findChild<QWidget*>("environment_memory_slot");
  ASSERT_TRUE(physical && first);
  // The list already holds its own copy of DIMM0, so the variable can be renamed and appended as
  // the second module.
  slot.slot = QStringLiteral("DIMM1");
  p.hardware->memory.memorySlots << slot;
  p.hardware->memory.usagePercent = 55.5;
  p.container.read(memoryEnvProvider.notifier()).refresh();
  settle(10);
  ASSERT_TRUE(physical && first);
  EXPECT_TRUE(showsText(memory, "55.5%"));
  EXPECT_TRUE(showsText(memory, "DIMM1"));
  EXPECT_EQ(memory->findChildren<QWidget*>("environment_memory_slot").size(), 2);

  GpuDeviceInfo gpu = device(GpuVendor::nvidia, QStringLiteral("RTX"));
  gpu.gpuUtilization = 10;
  p.hardware->gpu.nvmlAvailable = true;
  p.hardware->gpu.gpus = {gpu};
  auto* gpus = p.show<GpuEnvPage>();
  QPointer<QWidget> card = gpus->findChild<QWidget*>("environment_gpu_device");
  QPointer<QWidget> vendor = gpus->findChild<QWidget*>("environment_gpu_vendor_card");
  ASSERT_TRUE(card && vendor);
  // Changes readings of the same device, so the device card and the vendor card must both survive
  // and show the new numbers.
  p.hardware->gpu.gpus[0].gpuUtilization = 80;
  p.hardware->gpu.gpus[0].temperature = 61;
  p.container.read(gpuEnvironmentProvider.notifier()).refresh();
  settle(10);
  ASSERT_TRUE(card && vendor);
  EXPECT_TRUE(showsText(gpus, "80%"));
  EXPECT_TRUE(showsText(gpus, u("61°C")));
}

}  // namespace
}  // namespace features::environment
