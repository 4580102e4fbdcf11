#include "app/root_access.h"

#include "app/app_route_table.h"
#include "app/app_shell_parts.h"
#include "core/async/frame.h"
#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/session.h"
#include "features/account/auth/data/auth_grpc_service.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/identity/data/profile_identity_grpc_gateway.h"
#include "features/account/identity/data/user_self_profile_grpc_gateway.h"
#include "features/account/identity/domain/profile_identity_scope.h"
#include "features/account/identity/domain/profile_space_gateway.h"
#include "features/account/spaces/data/space_management_grpc_service.h"
#include "features/agent/domain/capabilities/mcp_install_review.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/settings/presentation/mcp/mcp_install_plan_dialog.h"
#include "features/agent/workbench/presentation/voice/voice_assistant_input_settings_dialog.h"
#include "features/knowledge/search/data/search_behavior_grpc_gateway.h"
#include "features/lan/presentation/lan_password_prompt.h"
#include "features/settings/domain/speech_routing_gateway.h"
#include "features/settings/presentation/network/lan_password_dialog.h"
#include "features/settings/presentation/network/network_settings_section.h"
#include "features/settings/presentation/pages/speech_routing_settings_page.h"
#include "features/settings/presentation/settings_hooks.h"
#include "features/storage_setup/presentation/storage_setup_readiness_providers.h"
#include "features/voice/domain/current_project_provider.h"
#include "features/voice/domain/speech_input_controller.h"
#include "features/voice/domain/voice_session_controller.h"

namespace app {

namespace {

// Reads the speech capabilities once before the settings show them.
QCoro::Task<void> openVoiceInputSettings(QWidget* context) {
  auto* scope = core::state::findScope(context);
  if (scope == nullptr) co_return;
  const auto controller = scope->read(features::voice::speechInputControllerProvider);
  if (!controller) co_return;
  co_await controller->initialize();
  (void)co_await features::agent::VoiceAssistantInputSettingsDialog::show(context, controller);
}

}  // namespace

using features::storage_setup::storageSetupReadyProvider;

std::optional<bool> currentStorageSetupReady(core::state::ProviderContainer& scope) {
  // The one-second poll reloads the status while set-up is incomplete; the last answer stands meanwhile.
  const auto ready = scope.read(storageSetupReadyProvider);
  if (ready.hasError()) {
    return std::nullopt;
  }
  return ready.valueOrNone();
}

bool currentSignedIn(core::state::ProviderContainer& scope) {
  // The session, not the last known flag: a new node agent that has not said who is signed in
  // starts nothing of the account.
  return scope.read(features::auth::isLoggedInProvider) && scope.read(core::state::sessionScopeProvider).has_value();
}

std::vector<core::state::Override> rootScopeOverrides() {
  std::vector<core::state::Override> overrides{
      // The account is asked only once storage set-up is complete; a readiness that cannot be read
      // is the account status's failure, never a sign-out.
      features::auth::authStorageReadyProvider.overrideWith([](core::state::Ref& ref) -> QCoro::Task<bool> {
        co_return co_await ref.watch(storageSetupReadyProvider.future());
      }),
      features::auth::authGatewayProvider.overrideWith([](core::state::Ref& ref) {
        return features::auth::AuthGrpcService::gatewayFor(*ref.watch(core::connection::nodeAgentConnectorProvider));
      }),
      features::identity::signedInProfileIdentityScope(),
      // What a session showed and reads leaves with its sign-out.
      features::identity::signedInSessionScope(),
      // The skill picker reviews a dependency's MCP install plan in the MCP settings' dialog, in the
      // words of a skill's dependency.
      features::agent::mcpInstallReviewProvider.overrideWithValue(
          features::agent::MCPInstallReview(&features::agent::showSkillDependencyInstallPlanDialog)),
      // The voice features follow the chat's current project and thread.
      features::voice::voiceCurrentProjectProvider.overrideWith(
          [](core::state::Ref& ref) -> std::optional<features::voice::CurrentProject> {
            const auto project = features::agent::currentProjectValue(ref.watch(features::agent::currentProjectProvider));
            if (!project) return std::nullopt;
            return features::voice::CurrentProject{project->id, project->threadId};
          }),
      // The realtime voice session reads the speech routing policy through the settings' service.
      features::voice::voiceSpeechPolicyLoaderProvider.overrideWithValue(features::voice::VoiceSpeechPolicyLoader(
          [] { return features::settings::speechRoutingService().getPolicy(); })),
      // The settings page's sign-in row opens the same dialog as the user menu.
      features::settings::settingsPageHooksProvider.overrideWith([](core::state::Ref&) {
        auto hooks = features::settings::defaultSettingsPageHooks();
        hooks.openSignIn = [](QWidget* context) { authLoginDialogOpener()(context, {}); };
        hooks.networkSection = [] { return new features::settings::NetworkSettingsSection; };
        // The voice assistant page opens the chat's local voice input settings.
        hooks.destinationPage = [base = hooks.destinationPage](const features::settings::SettingsDestinationRequest& request) {
          if (request.destination == features::settings::SettingsDestination::speechRouting) {
            return features::settings::makeSpeechRoutingSettingsPage(request.openVoiceGuests, openVoiceInputSettings);
          }
          return base(request);
        };
        return hooks;
      }),
      // The LAN pages open the network settings' one LAN password dialog.
      features::lan_sharing::lanPasswordPromptProvider.overrideWithValue(
          features::lan_sharing::LanPasswordPrompt(&features::settings::LanPasswordDialog::show)),
      features::identity::profileIdentityGatewayProvider.overrideWith(
          [](core::state::Ref& ref) -> std::shared_ptr<features::identity::ProfileIdentityGateway> {
            return std::make_shared<features::identity::ProfileIdentityGrpcGateway>(
                *ref.watch(core::connection::nodeAgentConnectorProvider));
          }),
      // The active space goes through the same service as the persona.
      features::identity::profileSpaceGatewayProvider.overrideWith(
          [](core::state::Ref& ref) -> std::shared_ptr<features::identity::ProfileSpaceGateway> {
            return ref.watch(features::identity::profileIdentityGatewayProvider);
          }),
      features::identity::userSelfProfileGatewayProvider.overrideWith(
          [](core::state::Ref& ref) -> std::shared_ptr<features::identity::UserSelfProfileGateway> {
            return std::make_shared<features::identity::UserSelfProfileGrpcGateway>(
                *ref.watch(core::connection::nodeAgentConnectorProvider));
          }),
      features::space_management::spaceManagementServiceProvider.overrideWith(
          [](core::state::Ref& ref) -> std::shared_ptr<features::space_management::SpaceManagementService> {
            return std::make_shared<features::space_management::SpaceManagementGrpcService>(
                *ref.watch(core::connection::nodeAgentConnectorProvider));
          }),
      features::search::searchBehaviorGatewayProvider.overrideWith(
          [](core::state::Ref& ref) -> std::shared_ptr<features::search::SearchBehaviorGateway> {
            return std::make_shared<features::search::SearchBehaviorGrpcGateway>(
                *ref.watch(core::connection::nodeAgentConnectorProvider));
          }),
  };
  // The pages of the route table find their other features' parts here.
  for (auto& entry : routePageOverrides()) overrides.push_back(std::move(entry));
  return overrides;
}

RouteGuardInputs routeGuardInputs(core::state::ProviderContainer& scope) {
  RouteGuardInputs inputs;
  auto* container = &scope;
  inputs.storageSetupReady = core::async::bindFrame(
      [](auto container) -> QCoro::Task<bool> {
        co_return co_await container->read(storageSetupReadyProvider.future());
      },
      container);
  inputs.isSignedIn = core::async::bindFrame(
      [](auto container) -> QCoro::Task<bool> {
        const auto status = co_await container->read(features::auth::authStatusProvider.future());
        co_return status.loggedIn;
      },
      container);
  inputs.texts = [container] { return container->read(core::i18n::effectiveI18nProvider); };
  return inputs;
}

namespace {

// Asks process `instance` once who is signed in on it: true once it said (its own answer, or a
// status that names no process: signed out before any answer), false while it has not (the read
// failed or was late, or it came from another process), for the connector to ask again on its
// schedule. A read already under way is waited for rather than asked twice.
QCoro::Task<bool> accountToldBy(core::state::ProviderContainer* scope, std::weak_ptr<const bool> alive,
                                std::uint64_t instance) {
  if (alive.expired()) co_return true;
  // What the return's connection started (the storage status read again) starts now.
  scope->flush();
  if (scope->read(core::connection::nodeAgentConnectorProvider)->nodeAgentInstance() != instance) co_return false;
  if (!scope->read(features::auth::authStatusProvider).isLoading()) {
    scope->invalidate(features::auth::authStatusProvider);
  }
  std::optional<features::auth::AuthStatus> status;
  try {
    status = co_await scope->read(features::auth::authStatusProvider.future());
  } catch (...) {
    // A failed read says nothing of this process: it stands for no earlier answer.
  }
  if (alive.expired()) co_return true;
  if (!status || (status->nodeAgent != 0 && status->nodeAgent != instance)) co_return false;
  // A sign-out it answered ends the session before the return opens anything.
  scope->flush();
  co_return true;
}

}  // namespace

ReturnGateHold::ReturnGateHold(core::state::ProviderContainer& scope)
    : connector_(scope.read(core::connection::nodeAgentConnectorProvider)) {
  connector_->setReturnGate([scope = &scope, alive = scope.liveness()](std::uint64_t instance) {
    return accountToldBy(scope, alive, instance);
  });
}

ReturnGateHold::~ReturnGateHold() { connector_->setReturnGate({}); }

std::vector<core::state::ProviderSubscription> followAccess(core::state::ProviderContainer& scope,
                                                            std::function<void()> guardsChanged,
                                                            std::function<void()> accessChanged) {
  const auto changed = [guardsChanged, accessChanged] {
    if (guardsChanged) {
      guardsChanged();
    }
    if (accessChanged) {
      accessChanged();
    }
  };
  std::vector<core::state::ProviderSubscription> subscriptions;
  subscriptions.push_back(
      scope.listen(storageSetupReadyProvider, [changed](const core::state::AsyncValue<bool>&) { changed(); }));
  // A sign-out takes the user off a sign-in-only page at once, to its prompt.
  subscriptions.push_back(scope.listen(features::auth::isLoggedInProvider, [changed](const bool&) { changed(); }));
  subscriptions.push_back(scope.listen(core::state::sessionScopeProvider,
                                       [accessChanged](const std::optional<core::state::SessionScope>&) {
                                         if (accessChanged) accessChanged();
                                       }));
  return subscriptions;
}

}  // namespace app
