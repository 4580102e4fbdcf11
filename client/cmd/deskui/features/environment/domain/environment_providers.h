#pragma once

// The environment state of the root scope: one asynchronous state holder per area (operating
// system, CPU, memory, disk, GPU). Each fetches when first read, again once for each node agent
// that answers (the first connection, then each return), and on refresh(). A fetch never fails:
// without a channel it is the area's empty model with the disconnected text (nothing asked); a
// failed call is the empty model with the failure text.

#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "features/environment/domain/environment_gateways.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <memory>

namespace features::environment {

// The node agent's hardware services on the connector of the scope (defined by the data layer);
// tests override it.
extern const core::state::Provider<std::shared_ptr<HardwareEnvironmentGateway>> hardwareEnvironmentGatewayProvider;

// The text of the table read through ref (without following it), else the fallback with its
// placeholders filled.
[[nodiscard]] QString environmentProviderText(core::state::Ref& ref, const QString& key, const QString& fallback,
                                              const core::i18n::I18nArgs& args = {});
// "后端服务未连接".
[[nodiscard]] QString environmentDisconnectedText(core::state::Ref& ref);
// "获取失败: " and the public message of the failure.
[[nodiscard]] QString environmentFetchFailedText(core::state::Ref& ref, const std::exception_ptr& error);

// Which node agent the environment is read from: one more at the first connection and at each
// return (told once the new process may be asked), and nothing else. The attempts, errors and
// outages in between change nothing, so that a return reads each area once.
extern const core::state::Provider<std::uint64_t> environmentSourceProvider;

template <class Model>
class EnvironmentNotifier : public core::state::AsyncNotifier<Model> {
 public:
  QCoro::Task<Model> build() override {
    // Each node agent that answers fetches again; so does a new language, whose texts the model
    // carries in its errorMessage.
    (void)this->ref().watch(environmentSourceProvider);
    (void)this->ref().watch(core::i18n::effectiveI18nProvider);
    auto gateway = this->ref().watch(hardwareEnvironmentGatewayProvider);
    co_return co_await fetch(std::move(gateway));
  }

  // Loading (the skeleton shows; the previous model stays readable), then the fresh model.
  // Completes once set. A second refresh while one runs starts a second call; the later
  // finisher wins.
  QCoro::Task<void> refresh() {
    auto alive = this->token();
    auto gateway = this->ref().read(hardwareEnvironmentGatewayProvider);
    this->setState(core::state::AsyncValue<Model>::loading().copyWithPrevious(this->state(), false));
    auto work = [this, gateway] { return fetch(gateway); };
    auto next = co_await core::state::guard<Model>(work);
    if (alive.isAlive()) {
      this->setState(next);
    }
  }

 protected:
  virtual QCoro::Task<Model> load(HardwareEnvironmentGateway& gateway) = 0;
  [[nodiscard]] virtual const char* loggerTag() const = 0;
  [[nodiscard]] virtual const char* failureLogText() const = 0;
  [[nodiscard]] virtual QString failureText(core::state::Ref& ref, const std::exception_ptr& error) const {
    return environmentFetchFailedText(ref, error);
  }

 private:
  QCoro::Task<Model> fetch(std::shared_ptr<HardwareEnvironmentGateway> gateway) {
    auto alive = this->token();
    if (!gateway->channelAvailable()) {
      co_return Model::empty(environmentDisconnectedText(this->ref()));
    }
    // Taken before the call: the holder may be gone when it returns.
    const char* tag = loggerTag();
    const char* text = failureLogText();
    std::exception_ptr failure;
    try {
      co_return co_await load(*gateway);
    } catch (...) {
      failure = std::current_exception();
    }
    logFailure(tag, text, failure);
    if (!alive.isAlive()) {
      co_return Model::empty(QString());
    }
    co_return Model::empty(failureText(this->ref(), failure));
  }
  static void logFailure(const char* tag, const char* text, const std::exception_ptr& error);
};

class OsEnvNotifier final : public EnvironmentNotifier<OsInfo> {
 protected:
  QCoro::Task<OsInfo> load(HardwareEnvironmentGateway& gateway) override { return gateway.loadOs(); }
  [[nodiscard]] const char* loggerTag() const override { return "OsProvider"; }
  // visible-text-ok: log line
  [[nodiscard]] const char* failureLogText() const override { return "获取 OS 信息失败"; }
};
class CpuEnvNotifier final : public EnvironmentNotifier<CpuInfo> {
 protected:
  QCoro::Task<CpuInfo> load(HardwareEnvironmentGateway& gateway) override { return gateway.loadCpu(); }
  [[nodiscard]] const char* loggerTag() const override { return "CpuProvider"; }
  // visible-text-ok: log line
  [[nodiscard]] const char* failureLogText() const override { return "获取 CPU 信息失败"; }
};
class MemoryEnvNotifier final : public EnvironmentNotifier<MemoryInfo> {
 protected:
  QCoro::Task<MemoryInfo> load(HardwareEnvironmentGateway& gateway) override { return gateway.loadMemory(); }
  [[nodiscard]] const char* loggerTag() const override { return "MemProvider"; }
  // visible-text-ok: log line
  [[nodiscard]] const char* failureLogText() const override { return "获取内存信息失败"; }
};
class DiskEnvNotifier final : public EnvironmentNotifier<DiskInfo> {
 protected:
  QCoro::Task<DiskInfo> load(HardwareEnvironmentGateway& gateway) override { return gateway.loadDisk(); }
  [[nodiscard]] const char* loggerTag() const override { return "DiskProvider"; }
  // visible-text-ok: log line
  [[nodiscard]] const char* failureLogText() const override { return "获取磁盘信息失败"; }
};
class GpuEnvironmentNotifier final : public EnvironmentNotifier<GpuEnvironment> {
 protected:
  QCoro::Task<GpuEnvironment> load(HardwareEnvironmentGateway& gateway) override { return gateway.loadGpu(); }
  [[nodiscard]] const char* loggerTag() const override { return "GpuEnvProvider"; }
  // visible-text-ok: log line
  [[nodiscard]] const char* failureLogText() const override { return "获取 GPU 环境信息失败"; }
  // "获取 GPU 环境信息失败: " and the public message.
  [[nodiscard]] QString failureText(core::state::Ref& ref, const std::exception_ptr& error) const override;
};

extern const core::state::AsyncNotifierProvider<OsEnvNotifier> osEnvProvider;
extern const core::state::AsyncNotifierProvider<CpuEnvNotifier> cpuEnvProvider;
extern const core::state::AsyncNotifierProvider<MemoryEnvNotifier> memoryEnvProvider;
extern const core::state::AsyncNotifierProvider<DiskEnvNotifier> diskEnvProvider;
extern const core::state::AsyncNotifierProvider<GpuEnvironmentNotifier> gpuEnvironmentProvider;

}  // namespace features::environment
