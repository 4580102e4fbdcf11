/*
 * Covers the hardware parsers and readers, the state holders that fetch through the gateway, and
 * the pages that display them. The parser cases use fixed text and the reader case uses the
 * machine running the test; the others override the gateway provider with FakeGateway, so the
 * figures they expect are set here. The fake answers from coroutines, so the state holder case
 * blocks on futures, while the page case turns the event loop by hand before it looks at any
 * label.
 */
#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/state/state.h"
#include "features/environment/data/hardware_environment_gateway.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/domain/environment_providers.h"
#include "core/async/event_loop.h"
#include "core/state/consumer.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::environment {
namespace {

using core::state::AsyncValue;
using core::state::ProviderContainer;

TEST(LocalEnvironmentParsers, MeminfoAndCpuinfo) {
  // Used memory is total minus available, not total minus free: 16000 - 4000 = 12000 kB, which is
  // 75%. MemFree would give 15000 kB. Swap has no available figure, so there it is total minus
  // free: 2048 - 1024 = 1024 kB.
  const auto memory = parseMeminfo(
      "MemTotal:       16000 kB\nMemFree:         1000 kB\nMemAvailable:    4000 kB\n"
      "SwapTotal:       2048 kB\nSwapFree:        1024 kB\n");
  EXPECT_EQ(memory.totalBytes, 16000 * 1024);
  EXPECT_EQ(memory.availableBytes, 4000 * 1024);
  EXPECT_EQ(memory.usedBytes, 12000 * 1024);
  EXPECT_DOUBLE_EQ(memory.usagePercent, 75.0);
  EXPECT_EQ(memory.swapUsedBytes, 1024 * 1024);
  // Text with neither a total nor an available figure throws instead of yielding a model of zeros.
  EXPECT_THROW((void)parseMeminfo("MemFree: 1 kB\n"), std::runtime_error);

  // Physical cores are the distinct pairs of physical id and core id. The three blocks give (0,0),
  // (0,0) and (0,1), so three logical cores make two physical ones. The model comes from the first
  // block, with its run of spaces reduced to one, although the second block spells it differently.
  const auto cpu = parseCpuinfo(
      "processor\t: 0\nmodel name\t: Example   CPU @ 3.00GHz\ncpu MHz\t\t: 2999.9\nphysical id\t: 0\ncore id\t\t: 0\n"
      "flags\t\t: fpu sse2\n\nprocessor\t: 1\nmodel name\t: Example CPU\nphysical id\t: 0\ncore id\t\t: 0\n\n"
      "processor\t: 2\nphysical id\t: 0\ncore id\t\t: 1\n",
      3);
  EXPECT_EQ(cpu.model, "Example CPU @ 3.00GHz");
  EXPECT_EQ(cpu.logicalCores, 3);
  EXPECT_EQ(cpu.physicalCores, 2);
  EXPECT_DOUBLE_EQ(cpu.baseFreqMhz, 2999.9);
  EXPECT_EQ(cpu.features, QStringList({"fpu", "sse2"}));
}

TEST(LocalEnvironmentReaders, ThisMachineReportsFigures) {
  // The figures differ from one machine to the next, so only lower bounds and non-empty answers
  // can be checked.
  EXPECT_FALSE(readLocalOs().os.isEmpty());
  EXPECT_GE(readLocalCpu().logicalCores, 1);
  EXPECT_GT(readLocalMemory().totalBytes, 0);
  EXPECT_FALSE(readLocalDisk().partitions.isEmpty());
}

// Answers fixed models; the disk load fails until `diskFails` is cleared.
class FakeGateway final : public HardwareEnvironmentGateway {
 public:
  bool diskFails = true;
  // Returned as the number of logical cores, so a result tells which load produced it.
  int cpuLoads = 0;
  std::shared_ptr<core::async::Completer<>> diskGate;  // while set, disk loads wait for it
  QCoro::Task<OsInfo> loadOs() override { co_return OsInfo{.os = "linux"}; }
  QCoro::Task<CpuInfo> loadCpu() override {
    ++cpuLoads;
    co_return CpuInfo{.logicalCores = cpuLoads};
  }
  QCoro::Task<MemoryInfo> loadMemory() override { co_return MemoryInfo{.totalBytes = 1}; }
  QCoro::Task<DiskInfo> loadDisk() override {
    // The local copy keeps the completer alive while this load is suspended, even if the test
    // resets diskGate meanwhile. diskFails is read after the wait, so its value at resumption
    // decides the outcome.
    if (auto gate = diskGate) {
      co_await gate->future();
    }
    if (diskFails) {
      throw std::runtime_error("no disks");
    }
    co_return DiskInfo{.partitions = {DiskPartition{.freeBytes = 5}}};
  }
  QCoro::Task<GpuEnvironment> loadGpu() override { co_return GpuEnvironment{}; }
};

TEST(EnvironmentNotifiers, AFailedFetchIsAModelWithTheFailureTextAndRefreshFetchesAgain) {
  auto gateway = std::make_shared<FakeGateway>();
  // The provider holds the interface type, hence the conversion; the test keeps the FakeGateway
  // pointer to steer the same object.
  ProviderContainer container(
      {hardwareEnvironmentGatewayProvider.overrideWithValue(std::shared_ptr<HardwareEnvironmentGateway>(gateway))});
  auto diskSub = container.listen(diskEnvProvider, [](const AsyncValue<DiskInfo>&) {});
  auto disk = container.read(diskEnvProvider.future());
  const DiskInfo failed = core::async::blockingWait(disk);
  EXPECT_TRUE(failed.partitions.isEmpty());
  // The exception has become an ordinary value with a message, so the provider reports no error
  // and a page takes its content path, not its error path.
  EXPECT_TRUE(failed.errorMessage.startsWith(QStringLiteral("获取失败: "))) << failed.errorMessage.toStdString();
  EXPECT_FALSE(container.read(diskEnvProvider).hasError());

  gateway->diskFails = false;
  // The gate must be in place before refresh(), or the load could finish before the loading state
  // is observed.
  gateway->diskGate = std::make_shared<core::async::Completer<>>();
  auto gate = gateway->diskGate;
  auto refresh = container.read(diskEnvProvider.notifier()).refresh();
  const auto during = container.read(diskEnvProvider);
  EXPECT_TRUE(during.isLoading());
  ASSERT_TRUE(during.hasValue());  // the previous model stays visible while loading
  EXPECT_EQ(during.valueOrNone()->errorMessage, failed.errorMessage);
  // Later loads no longer wait; the suspended one still has its own pointer to the gate and
  // resumes on complete().
  gateway->diskGate.reset();
  gate->complete();
  core::async::blockingWait(refresh);
  EXPECT_EQ(container.read(diskEnvProvider).valueOrNone()->largestFreeBytes(), 5);

  auto cpuSub = container.listen(cpuEnvProvider, [](const AsyncValue<CpuInfo>&) {});
  auto cpu = container.read(cpuEnvProvider.future());
  // The first fetch reports 1 and the refresh below 2, which shows that refresh loads again
  // instead of reusing the stored model.
  EXPECT_EQ(core::async::blockingWait(cpu).logicalCores, 1);
  auto again = container.read(cpuEnvProvider.notifier()).refresh();
  core::async::blockingWait(again);
  EXPECT_EQ(container.read(cpuEnvProvider).valueOrNone()->logicalCores, 2);
}

TEST(EnvironmentPages, AreaPagesShowWhatTheirStateHolderKnowsAndTheOverviewHasSixTabs) {
  auto gateway = std::make_shared<FakeGateway>();
  ProviderContainer container(
      {hardwareEnvironmentGatewayProvider.overrideWithValue(std::shared_ptr<HardwareEnvironmentGateway>(gateway))});
  EnvironmentPage overview;
  CpuEnvPage cpu;
  DiskEnvPage disk;
  for (QWidget* page : {static_cast<QWidget*>(&overview), static_cast<QWidget*>(&cpu), static_cast<QWidget*>(&disk)}) {
    // The scope goes on before the page is shown, because the page reads its providers through it.
    core::state::attachScope(*page, container);
    page->resize(1000, 700);
    page->show();
  }
  // Finished loads and the widget updates they schedule can each queue more work, so both queues
  // are run several times.
  for (int i = 0; i < 4; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
  const auto facts = [](const QWidget& page) {
    QStringList out;
    for (auto* label : page.findChildren<QLabel*>("environment_page_fact")) {
      out << label->text();
    }
    return out;
  };
  EXPECT_TRUE(facts(cpu).contains("1 个逻辑核心")) << facts(cpu).join('|').toStdString();
  EXPECT_EQ(facts(disk).size(), 1);  // the failed fetch shows its failure text
  EXPECT_TRUE(facts(disk).value(0).startsWith(QStringLiteral("获取失败: ")));
  auto* bar = overview.findChild<QTabBar*>();
  // Stops the test here when there is no tab bar, since the next lines dereference it.
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->count(), 6);
  EXPECT_EQ(bar->tabText(5), "软件");
}

}  // namespace
}  // namespace features::environment
