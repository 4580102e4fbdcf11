#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/state/state.h"
#include "features/environment/data/hardware_environment_gateway.h"
#include "features/environment/presentation/environment_providers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::environment {
namespace {

using core::state::AsyncValue;
using core::state::ProviderContainer;

TEST(LocalEnvironmentParsers, MeminfoAndCpuinfo) {
  const auto memory = parseMeminfo(
      "MemTotal:       16000 kB\nMemFree:         1000 kB\nMemAvailable:    4000 kB\n"
      "SwapTotal:       2048 kB\nSwapFree:        1024 kB\n");
  EXPECT_EQ(memory.totalBytes, 16000 * 1024);
  EXPECT_EQ(memory.availableBytes, 4000 * 1024);
  EXPECT_EQ(memory.usedBytes, 12000 * 1024);
  EXPECT_DOUBLE_EQ(memory.usagePercent, 75.0);
  EXPECT_EQ(memory.swapUsedBytes, 1024 * 1024);
  EXPECT_THROW((void)parseMeminfo("MemFree: 1 kB\n"), std::runtime_error);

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
  EXPECT_FALSE(readLocalOs().os.isEmpty());
  EXPECT_GE(readLocalCpu().logicalCores, 1);
  EXPECT_GT(readLocalMemory().totalBytes, 0);
  EXPECT_FALSE(readLocalDisk().partitions.isEmpty());
}

// Answers fixed models; the disk load fails until `diskFails` is cleared.
class FakeGateway final : public HardwareEnvironmentGateway {
 public:
  bool diskFails = true;
  int cpuLoads = 0;
  std::shared_ptr<core::async::Completer<>> diskGate;  // while set, disk loads wait for it
  QCoro::Task<OsInfo> loadOs() override { co_return OsInfo{.os = "linux"}; }
  QCoro::Task<CpuInfo> loadCpu() override {
    ++cpuLoads;
    co_return CpuInfo{.logicalCores = cpuLoads};
  }
  QCoro::Task<MemoryInfo> loadMemory() override { co_return MemoryInfo{.totalBytes = 1}; }
  QCoro::Task<DiskInfo> loadDisk() override {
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
  ProviderContainer container(
      {hardwareEnvironmentGatewayProvider.overrideWithValue(std::shared_ptr<HardwareEnvironmentGateway>(gateway))});
  auto diskSub = container.listen(diskEnvProvider, [](const AsyncValue<DiskInfo>&) {});
  auto disk = container.read(diskEnvProvider.future());
  const DiskInfo failed = core::async::blockingWait(disk);
  EXPECT_TRUE(failed.partitions.isEmpty());
  EXPECT_TRUE(failed.errorMessage.startsWith(QStringLiteral("获取失败: "))) << failed.errorMessage.toStdString();
  EXPECT_FALSE(container.read(diskEnvProvider).hasError());

  gateway->diskFails = false;
  gateway->diskGate = std::make_shared<core::async::Completer<>>();
  auto gate = gateway->diskGate;
  auto refresh = container.read(diskEnvProvider.notifier()).refresh();
  const auto during = container.read(diskEnvProvider);
  EXPECT_TRUE(during.isLoading());
  ASSERT_TRUE(during.hasValue());  // the previous model stays visible while loading
  EXPECT_EQ(during.valueOrNone()->errorMessage, failed.errorMessage);
  gateway->diskGate.reset();
  gate->complete();
  core::async::blockingWait(refresh);
  EXPECT_EQ(container.read(diskEnvProvider).valueOrNone()->largestFreeBytes(), 5);

  auto cpuSub = container.listen(cpuEnvProvider, [](const AsyncValue<CpuInfo>&) {});
  auto cpu = container.read(cpuEnvProvider.future());
  EXPECT_EQ(core::async::blockingWait(cpu).logicalCores, 1);
  auto again = container.read(cpuEnvProvider.notifier()).refresh();
  core::async::blockingWait(again);
  EXPECT_EQ(container.read(cpuEnvProvider).valueOrNone()->logicalCores, 2);
}

}  // namespace
}  // namespace features::environment
