#pragma once

// The preparation that runs behind the splash: telemetry operation, node agent copy and start,
// connection, the recovery of a node agent lost later, initial language and its texts. Failures of the node agent steps never fail it:
// the program then starts offline and the connector's own reconnect takes over.

#include "core/async/clock.h"
#include "core/i18n/i18n_service.h"
#include "core/i18n/language.h"
#include "core/i18n/language_providers.h"
#include "core/telemetry/telemetry_reporter.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace app {

struct AppBootstrapSnapshot final {
  core::i18n::Language language = core::i18n::Language::LANGUAGE_ZH_CN;
  core::i18n::I18nService texts;
  // The node agent's language setting as start-up read it (see core::i18n::StartupLanguage).
  std::optional<std::optional<core::i18n::Language>> nodeAgentLanguage;
};

inline constexpr core::async::Duration kNodeAgentPreparationLimit{120'000};

// Each step of the preparation, so that tests can stand in for the node agent and the stores.
struct BootstrapSteps final {
  using Operation = std::optional<core::telemetry::TelemetryOperation>;
  // Waited for; complete and fail are started and not waited for.
  std::function<QCoro::Task<Operation>()> startTelemetry;
  std::function<void(const Operation&)> completeTelemetry;
  std::function<void(const Operation&)> failTelemetry;
  // Refreshes the runtime copies, then starts the node agent when none runs.
  std::function<QCoro::Task<>()> prepareNodeAgent;
  std::function<QCoro::Task<>()> initializeConnection;
  // From here on a node agent lost while App runs is started again; not waited for.
  std::function<void()> followNodeAgent;
  std::function<QCoro::Task<core::i18n::StartupLanguage>()> resolveLanguage;
  std::function<QCoro::Task<core::i18n::I18nService>(core::i18n::Language)> loadTexts;
  core::async::Duration nodeAgentLimit = kNodeAgentPreparationLimit;
};

// The running client's steps: the process-wide telemetry reporter, the supervisor, the connector and
// its recovery, the
// language bootstrap on the shared stores and the bundled translation files. A forced language
// (screenshots, see AppLaunchOptions) replaces the resolution without storing anything.
[[nodiscard]] BootstrapSteps standardBootstrapSteps(std::optional<core::i18n::Language> forcedLanguage = std::nullopt);

// Whether the supervisor is still preparing or starting the node agent for a start-up: the
// failure page of a start-up that ran out of time says then that the local service did not start.
[[nodiscard]] bool nodeAgentPreparationUnderway();

// Runs the steps in order. Raises only when the language or its texts fail; the telemetry
// operation is then recorded as failed.
[[nodiscard]] QCoro::Task<AppBootstrapSnapshot> loadApplicationBootstrap(BootstrapSteps steps);
[[nodiscard]] QCoro::Task<AppBootstrapSnapshot> loadApplicationBootstrap();

}  // namespace app
