/*
 * Supplies the texts, failure logging and provider objects behind the environment state holders.
 * On a failed call, EnvironmentNotifier logs through logFailure and then asks failureText for the
 * message its empty model carries. environmentSourceProvider decides when the holders fetch again:
 * it boils connection changes down to one number that they watch in build().
 */
#include "features/environment/domain/environment_providers.h"

#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"

namespace features::environment {

// Reading the table once is enough for the holders, because EnvironmentNotifier::build() watches
// it and fetches again when the language changes.
QString environmentProviderText(core::state::Ref& ref, const QString& key, const QString& fallback,
                                const core::i18n::I18nArgs& args) {
  const auto table = ref.read(core::i18n::effectiveI18nProvider);
  if (table) {
    return table->tr(key, fallback, args);
  }
  return core::i18n::fillPlaceholders(fallback, args);
}

QString environmentDisconnectedText(core::state::Ref& ref) {
  return environmentProviderText(ref, QStringLiteral("environment.backend_disconnected"),
                                 QString::fromUtf8("后端服务未连接"));
}

QString environmentFetchFailedText(core::state::Ref& ref, const std::exception_ptr& error) {
  return environmentProviderText(ref, QStringLiteral("environment.fetch_failed"), QString::fromUtf8("获取失败: {error}"),
                                 {{QStringLiteral("error"), core::services::publicErrorMessage(error)}});
}

// Replaces the general failure text with one that names the GPU. The fetch calls it only while the
// holder is alive, because it needs the holder's ref.
QString GpuEnvironmentNotifier::failureText(core::state::Ref& ref, const std::exception_ptr& error) const {
  return environmentProviderText(ref, QStringLiteral("environment.gpu.fetch_failed"),
                                 QString::fromUtf8("获取 GPU 环境信息失败: {error}"),
                                 {{QStringLiteral("error"), core::services::publicErrorMessage(error)}});
}

// Static, and given its texts as arguments, because the holder may be gone when the call fails. It
// runs before the check for that, so the failure is logged either way.
template <class Model>
void EnvironmentNotifier<Model>::logFailure(const char* tag, const char* text, const std::exception_ptr& error) {
  core::log::TaggedLogger(QString::fromLatin1(tag)).e(QString::fromUtf8(text), core::log::LogError::of(error), true);
}

// The body of logFailure is visible only in this source, so each model needs its instantiation
// here. A holder for a new model without such a line would fail to link.
template class EnvironmentNotifier<OsInfo>;
template class EnvironmentNotifier<CpuInfo>;
template class EnvironmentNotifier<MemoryInfo>;
template class EnvironmentNotifier<DiskInfo>;
template class EnvironmentNotifier<GpuEnvironment>;

}  // namespace features::environment

namespace features::environment {

namespace {

// Whether the connection was ever up, for the life of the scope.
const core::state::Provider<std::shared_ptr<bool>> everConnectedProvider(
    [](core::state::Ref&) { return std::make_shared<bool>(false); }, {.name = "environmentEverConnectedProvider"});

}  // namespace

// Before any connection the value is 0. The first connection sets the flag and gives 0 + 1 = 1; an
// outage leaves it at 1, since the flag is not cleared; the first return then gives 1 + 1 = 2.
const core::state::Provider<std::uint64_t> environmentSourceProvider(
    [](core::state::Ref& ref) -> std::uint64_t {
      const auto returns = ref.watch(core::connection::nodeAgentReturnsProvider);
      const auto connected = ref.watch(everConnectedProvider);
      if (ref.watch(core::connection::connectionNotifierProvider).status ==
          core::connection::NodeAgentConnectionStatus::connected) {
        *connected = true;
      }
      return returns + (*connected ? 1 : 0);
    },
    {.name = "environmentSourceProvider"});

const core::state::AsyncNotifierProvider<OsEnvNotifier> osEnvProvider({.name = "osEnvProvider"});

const core::state::AsyncNotifierProvider<CpuEnvNotifier> cpuEnvProvider({.name = "cpuEnvProvider"});

const core::state::AsyncNotifierProvider<MemoryEnvNotifier> memoryEnvProvider({.name = "memoryEnvProvider"});

const core::state::AsyncNotifierProvider<DiskEnvNotifier> diskEnvProvider({.name = "diskEnvProvider"});

const core::state::AsyncNotifierProvider<GpuEnvironmentNotifier> gpuEnvironmentProvider(
    {.name = "gpuEnvironmentProvider"});

}  // namespace features::environment
