/*
 * Runs the start-up preparation as one coroutine over a table of replaceable steps, taken one
 * after another. The two node agent steps go through a guard that turns an exception or a timeout
 * into a log entry, while an exception from the language or text step marks the telemetry
 * operation failed and reaches the caller. A process-wide count of supervisor preparations is kept
 * beside this, so other code can ask about them independently of the bootstrap's own wait.
 */
#include "app/bootstrap.h"

#include "core/async/combinators.h"
#include "core/async/frame.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/startup/startup_trace.h"
#include "core/update/node_agent_recovery.h"
#include "core/update/node_agent_supervisor.h"

#include <exception>

namespace app {
namespace {

using core::log::Log;
using core::log::LogError;

// A count rather than a flag, so overlapping preparations do not clear each other: two bring it to
// 2, and it stays above 0 until both have ended.
int& nodeAgentPreparations() {
  static int running = 0;
  return running;
}

QCoro::Task<> prepareWithSupervisor() {
  auto& supervisor = core::update::NodeAgentSupervisor::instance();
  // Raised before the first await and lowered by the destructor of done, so a return, an exception
  // or a destroyed coroutine frame each take back exactly this one.
  ++nodeAgentPreparations();
  struct Done {
    ~Done() { --nodeAgentPreparations(); }
  } done;
  co_await supervisor.prepareRuntimeComponents();
  core::startup::markStartup("runtime components prepared");
  co_await supervisor.startIfNeeded();
}

// A guarded step logs its failure and lets the preparation go on.
QCoro::Task<> guarded(std::function<QCoro::Task<>()> step, const char* message,
                      std::optional<core::async::Duration> limit = std::nullopt) {
  try {
    // An unset step counts as done and logs nothing; calling an empty std::function would throw
    // and be logged as a failure.
    if (step) {
      if (limit) {
        // The step yields no value, so this wrapper reports its end as true. The step is passed as
        // a parameter because parameters live in the coroutine frame, while lambda captures would
        // die with the closure.
        auto bounded = core::async::bindFrame(
            [](auto step) -> QCoro::Task<bool> {
              co_await step();
              co_return true;
            },
            step);
        co_await core::async::withTimeout(bounded(), *limit);
      } else {
        co_await step();
      }
    }
  } catch (...) {
    Log::e(QString::fromUtf8(message), LogError::of(std::current_exception()), true);
  }
}

}  // namespace

bool nodeAgentPreparationUnderway() { return nodeAgentPreparations() > 0; }

BootstrapSteps standardBootstrapSteps(std::optional<core::i18n::Language> forcedLanguage) {
  BootstrapSteps steps;
  using core::telemetry::TelemetryReporter;
  steps.startTelemetry = [] { return TelemetryReporter::instance().start(); };
  steps.completeTelemetry = [](const BootstrapSteps::Operation& operation) {
    TelemetryReporter::instance().complete(operation);
  };
  steps.failTelemetry = [](const BootstrapSteps::Operation& operation) {
    TelemetryReporter::instance().fail(operation);
  };
  steps.prepareNodeAgent = [] { return prepareWithSupervisor(); };
  steps.initializeConnection = [] { return core::connection::initializeNodeAgent(); };
  steps.followNodeAgent = [] { core::update::NodeAgentRecovery::instance().start(); };
  if (forcedLanguage) {
    const auto language = core::i18n::AppLanguage::forApplication(*forcedLanguage);
    // Only the language is filled in; the node agent's own setting keeps its default, as it was
    // not read.
    steps.resolveLanguage = core::async::bindFrame(
        [](auto language) -> QCoro::Task<core::i18n::StartupLanguage> { co_return {language}; }, language);
  } else {
    steps.resolveLanguage = [] { return core::i18n::LanguageBootstrap::resolveInitialLanguage(); };
  }
  steps.loadTexts = [](core::i18n::Language language) { return core::i18n::I18nService::load(language); };
  return steps;
}

QCoro::Task<AppBootstrapSnapshot> loadApplicationBootstrap(BootstrapSteps steps) {
  BootstrapSteps::Operation operation;
  if (steps.startTelemetry) {
    operation = co_await steps.startTelemetry();
  }
  core::startup::markStartup("telemetry operation started");
  try {
    co_await guarded(steps.prepareNodeAgent, "Node Agent 本地进程准备失败，将继续尝试连接现有服务",
                     steps.nodeAgentLimit);
    core::startup::markStartup("node agent prepared");
    // No limit is passed here, so the start-up waits for this step as long as it takes.
    co_await guarded(steps.initializeConnection, "initializeNodeAgent 初始化失败，将以离线模式启动");
    core::startup::markStartup("connection initialised");
    // Also after a failed start: the recovery is what brings the node agent up then.
    if (steps.followNodeAgent) {
      steps.followNodeAgent();
    }
    AppBootstrapSnapshot snapshot;
    // Not guarded: without a language or its texts there is no snapshot to return.
    const auto startup = co_await steps.resolveLanguage();
    snapshot.language = startup.language;
    snapshot.nodeAgentLanguage = startup.nodeAgent;
    core::startup::markStartup("language resolved");
    snapshot.texts = co_await steps.loadTexts(snapshot.language);
    core::startup::markStartup("texts loaded");
    if (steps.completeTelemetry) {
      steps.completeTelemetry(operation);
    }
    co_return snapshot;
  } catch (...) {
    // A handler may not contain co_await, which is why this step is a plain call.
    if (steps.failTelemetry) {
      steps.failTelemetry(operation);
    }
    throw;
  }
}

QCoro::Task<AppBootstrapSnapshot> loadApplicationBootstrap() {
  return loadApplicationBootstrap(standardBootstrapSteps());
}

}  // namespace app
