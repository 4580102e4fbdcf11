#pragma once

// Where the environment state holders get the machine's figures from. The default reads the
// local machine (the node agent runs on the same machine and reports the same figures); a
// gateway over the node agent's environment services can take its place without the state
// holders noticing.

#include "core/state/state.h"
#include "features/environment/domain/environment_models.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>

namespace features::environment {

// Each load either answers a model (its errorMessage says what the machine could not tell)
// or throws; the state holders turn a throw into a model with the failure text.
class HardwareEnvironmentGateway {
 public:
  virtual ~HardwareEnvironmentGateway() = default;
  virtual QCoro::Task<OsInfo> loadOs() = 0;
  virtual QCoro::Task<CpuInfo> loadCpu() = 0;
  virtual QCoro::Task<MemoryInfo> loadMemory() = 0;
  virtual QCoro::Task<DiskInfo> loadDisk() = 0;
  virtual QCoro::Task<GpuEnvironment> loadGpu() = 0;
};

// Reads this machine: the system's product and kernel names, /proc for CPU, memory and
// uptime, the mounted volumes for disks and the display devices for graphics.
class LocalHardwareEnvironmentGateway final : public HardwareEnvironmentGateway {
 public:
  QCoro::Task<OsInfo> loadOs() override;
  QCoro::Task<CpuInfo> loadCpu() override;
  QCoro::Task<MemoryInfo> loadMemory() override;
  QCoro::Task<DiskInfo> loadDisk() override;
  QCoro::Task<GpuEnvironment> loadGpu() override;
};

// Synchronous readers behind the local gateway, one per platform file.
[[nodiscard]] OsInfo readLocalOs();
[[nodiscard]] CpuInfo readLocalCpu();
[[nodiscard]] MemoryInfo readLocalMemory();
[[nodiscard]] DiskInfo readLocalDisk();
[[nodiscard]] GpuEnvironment readLocalGpu();

// Parsers of the text the local readers take in, kept apart so they can be checked on fixtures.
// /proc/meminfo: sizes in kB; fails (std::runtime_error) without a MemTotal line.
[[nodiscard]] MemoryInfo parseMeminfo(const QByteArray& text);
// /proc/cpuinfo: the first model name and clock, the distinct physical cores.
[[nodiscard]] CpuInfo parseCpuinfo(const QByteArray& text, qint64 logicalCores);

inline const core::state::Provider<std::shared_ptr<HardwareEnvironmentGateway>> hardwareEnvironmentGatewayProvider(
    [](core::state::Ref&) -> std::shared_ptr<HardwareEnvironmentGateway> {
      return std::make_shared<LocalHardwareEnvironmentGateway>();
    },
    {.name = "hardwareEnvironmentGatewayProvider"});

}  // namespace features::environment
