#pragma once

// What the settings page opens or shows of other areas. The areas own those pages; the program's
// composition root gives them here (by overriding the providers), so that this feature includes
// none of them. Until an area is built, its page is the shared placeholder.

#include "core/state/state.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace features::settings {

// Pages of other areas that the settings page pushes as full pages.
enum class SettingsDestination {
  modelProviders,  // AI providers: ModelProviderSettingsPage
  speechRouting,   // SpeechRoutingSettingsPage (its voice-guest row opens voiceGuests)
  voiceGuests,     // VoiceGuestSettingsPage
  mcp,             // MCPSettingsPage (market tab with experimental features)
  lifecycleHooks,  // LifecycleHookSettingsPage
  connectors,      // ConnectorSettingsPage
  remoteControl,   // RemoteControlSettingsPage
};

struct SettingsDestinationRequest final {
  SettingsDestination destination = SettingsDestination::modelProviders;
  bool experimentalFeatures = false;
  // Set for speechRouting: opens the voice-guest page above it.
  std::function<void()> openVoiceGuests;
};

struct SettingsPageHooks final {
  // The page of a destination, made for the request; never null.
  std::function<QWidget*(const SettingsDestinationRequest&)> destinationPage;
  // The network section placed between the appearance and the AI model sections; null leaves it out.
  std::function<QWidget*()> networkSection;
  // Opens the sign-in dialog over context.
  std::function<void(QWidget* context)> openSignIn;
  // The row with the operating system's trust state of the space certificates; null leaves it out.
  std::function<QWidget*()> osTrustStatusTile;
};

// The placeholder pages and no network section, sign-in through the sign-in page's route, and
// the trust row of the active space: what the program has until the areas give their own.
[[nodiscard]] SettingsPageHooks defaultSettingsPageHooks();

extern const core::state::Provider<SettingsPageHooks> settingsPageHooksProvider;

// Whether the signed-in account passed real-name verification; false while signed out, while the
// status loads and when it fails.
extern const core::state::FutureProvider<bool> realNameVerifiedProvider;

// A page stand-in for a destination, named after the area, saying what it was opened with.
[[nodiscard]] QWidget* destinationPlaceholder(const SettingsDestinationRequest& request);

}  // namespace features::settings
