/*
 * Supplies the default answers to what the settings page needs from other areas. The provider at
 * the end hands out a set of callbacks, and the page calls them when it needs a widget or the
 * sign-in route. Most destinations lead to one placeholder page whose icon and texts come from a
 * lookup by destination; speech routing has a real page. Real-name verification is derived
 * separately, from the account's status provider.
 */
#include "features/settings/presentation/settings_hooks.h"

#include "core/i18n/i18n_providers.h"
#include "core/widgets/feature_placeholder.h"
#include "core/widgets/plain_text.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/settings/presentation/pages/speech_routing_settings_page.h"
#include "features/settings/presentation/settings_navigation.h"
#include "features/settings/presentation/widgets/os_trust_status_tile.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QLabel>
#include <QVBoxLayout>

namespace features::settings {

namespace {

// Holds plain pointers to string literals, which live as long as the program, so the struct can be
// copied freely. Icons and keys are converted as Latin-1, title and description as UTF-8 because
// they hold Chinese text.
struct DestinationText final {
  const char* icon;
  const char* titleKey;
  const char* title;
  const char* descriptionKey;
  const char* description;
};

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a destination added without texts.
DestinationText destinationText(SettingsDestination destination) {
  switch (destination) {
    case SettingsDestination::modelProviders:
      return {"hub", "settings.ai.provider", "模型服务", "settings.ai.provider.desc", "管理 AI 模型服务商、密钥和默认模型"};
    case SettingsDestination::speechRouting:
      return {"record_voice_over", "feature.voiceAssistant.name", "语音助手", "feature.voiceAssistant.description",
              "语音识别、合成与唤醒的路由设置"};
    case SettingsDestination::voiceGuests:
      return {"admin_panel_settings", "settings.voice_guest.title", "语音访客", "settings.voice_guest.entry.desc",
              "管理可以通过语音使用本机的访客及其权限"};
    case SettingsDestination::mcp:
      return {"extension", "settings.ai.mcp", "MCP 服务", "settings.ai.mcp.desc", "管理 MCP 服务器和工具"};
    case SettingsDestination::lifecycleHooks:
      return {"account_tree", "settings.lifecycle_hooks.title", "Agent 生命周期 Hook", "settings.lifecycle_hooks.entry.desc",
              "配置宿主可信 Handler，并查看不含原始输出的执行审计"};
    case SettingsDestination::connectors:
      return {"link", "connector.title", "连接器", "connector.entry.description", "连接浏览器与外部应用，供 Agent 使用"};
    case SettingsDestination::remoteControl:
      return {"phonelink_lock", "remote_control.title", "远程控制", "remote_control.entry.description",
              "管理可以远程操作本机 Agent 的设备"};
  }
  // Reached only with a value outside the listed enumerators. The call ends after one step,
  // because the modelProviders case returns directly.
  return destinationText(SettingsDestination::modelProviders);
}

// Named after the area, with the placeholder body below the bar.
class DestinationPlaceholderPage final : public SettingsPageFrame {
 public:
  // Keeps its own copy of the request, since updatePage() reads it after the caller's object may
  // be gone. The detail label starts hidden below the placeholder, which takes the stretch.
  explicit DestinationPlaceholderPage(const SettingsDestinationRequest& request) : request_(request) {
    setObjectName(QStringLiteral("settings_destination_placeholder"));
    const DestinationText text = destinationText(request.destination);
    auto* placeholder = new core::widgets::FeaturePlaceholder(
        {.icon = QString::fromLatin1(text.icon),
         .titleKey = QString::fromLatin1(text.titleKey),
         .titleFallback = QString::fromUtf8(text.title),
         .descriptionKey = QString::fromLatin1(text.descriptionKey),
         .descriptionFallback = QString::fromUtf8(text.description)},
        bodyWidget());
    body()->addWidget(placeholder, 1);
    detail_ = core::widgets::plainLabel({}, bodyWidget());
    detail_->setObjectName(QStringLiteral("settings_destination_detail"));
    detail_->setAlignment(Qt::AlignHCenter);
    detail_->setProperty("tone", QStringLiteral("muted"));
    detail_->hide();
    body()->addWidget(detail_);
  }

 protected:
  // Only the mcp destination shows the detail line, worded by experimentalFeatures; for
  // connectors, for example, the label stays hidden. The table is watched before the branch, so
  // the text follows a language change.
  void updatePage() override {
    const auto table = watch(core::i18n::effectiveI18nProvider);
    const bool flagged = request_.destination == SettingsDestination::mcp;
    detail_->setVisible(flagged);
    if (flagged) {
      core::widgets::setPlainText(detail_, request_.experimentalFeatures
                           ? core::i18n::tr(table, QStringLiteral("settings.placeholder.experimental_on"),
                                            QStringLiteral("将带实验功能（含市场页）打开"))
                           : core::i18n::tr(table, QStringLiteral("settings.placeholder.experimental_off"),
                                            QStringLiteral("将不带实验功能打开")));
    }
  }

 private:
  SettingsDestinationRequest request_;
  QLabel* detail_ = nullptr;
};

}  // namespace

QWidget* destinationPlaceholder(const SettingsDestinationRequest& request) {
  return new DestinationPlaceholderPage(request);
}

const core::state::FutureProvider<bool> realNameVerifiedProvider(
    [](core::state::Ref& ref) -> QCoro::Task<bool> {
      // Both conditions count: an unsuccessful answer gives false whatever its status field holds.
      const auto status = co_await ref.watch(features::auth::realNameStatusProvider.future());
      co_return status.success && status.status == features::auth::RealNameVerificationStatus::verified;
    },
    {.name = "realNameVerifiedProvider"});

// networkSection is left unset on purpose of the contract: an empty function tells the settings
// list to add neither the section nor its gap.
SettingsPageHooks defaultSettingsPageHooks() {
  SettingsPageHooks hooks;
  hooks.destinationPage = [](const SettingsDestinationRequest& request) -> QWidget* {
    // The only destination with a page of its own here, and the only one for which openVoiceGuests
    // is used.
    if (request.destination == SettingsDestination::speechRouting) {
      return makeSpeechRoutingSettingsPage(request.openVoiceGuests);
    }
    return destinationPlaceholder(request);
  };
  hooks.openSignIn = [](QWidget* context) {
    // The slash in returnTo is percent-encoded as a query value; decoded it reads "/settings".
    // Outside a shell goToLocation() finds no router and nothing happens.
    goToLocation(context, QStringLiteral("/auth/required?returnTo=%2Fsettings"));
  };
  // The tile is made without a parent, so whoever calls the hook has to place it in a widget tree.
  hooks.osTrustStatusTile = [] { return new OsTrustStatusTile(); };
  return hooks;
}

}  // namespace features::settings

namespace features::settings {

const core::state::Provider<SettingsPageHooks> settingsPageHooksProvider(
    [](core::state::Ref&) { return defaultSettingsPageHooks(); }, {.name = "settingsPageHooksProvider"});

}  // namespace features::settings
