/*
 * Builds two cards of link rows: the AI model section and the plugin section. The constructors
 * create the rows once, with their tap handlers, and updateView later rewrites the texts and shows
 * or hides the developer row. Both sections keep the experimental flag of the last update in
 * experimental_, which the handlers read at the tap. Several rows go through the app's router when
 * there is one and otherwise call openSettingsDestination, which takes the page from the hooks or
 * falls back to a placeholder.
 */
#include "features/settings/presentation/sections/ai_model_section.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/router/router.h"
#include "core/theme/spacing.h"
#include "features/settings/domain/developer_settings.h"
#include "features/settings/presentation/pages/developer_settings_page.h"
#include "features/settings/presentation/settings_navigation.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"

#include <QVBoxLayout>

using core::theme::Insets;

namespace features::settings {

namespace {

// Needs an existing tile: there is no null check, so FeatureListTile tests its own tile before it
// calls this. The accessible text is synced last, after title and subtitle are in place.
void setTexts(SettingsActionTile* tile, const QString& title, const QString& subtitle) {
  tile->parts().setTitle(title);
  tile->parts().setSubtitle(subtitle);
  tile->syncAccessibleText();
}

}  // namespace

FeatureListTile::FeatureListTile(std::optional<core::config::FeatureInfo> feature, const QString& icon,
                                 std::function<void()> onTap, const QString& key, QWidget* parent)
    : QWidget(parent), feature_(std::move(feature)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  // Without a feature tile_ stays null, so tile() returns null and callers have to expect that;
  // applyTexts then does nothing.
  if (!feature_) {
    setFixedSize(0, 0);
    hide();
    return;
  }
  tile_ = new SettingsActionTile(icon, TileTone::primary, false, this);
  tile_->setChevron(true);
  tile_->setAction(std::move(onTap));
  if (!key.isEmpty()) {
    core::debug::applyDebugKey(tile_, key);
  }
  layout->addWidget(tile_);
  // Gives the row its first texts without a table; the owning section passes the real one in its
  // updateView.
  applyTexts(std::nullopt);
}

void FeatureListTile::applyTexts(const std::optional<core::i18n::I18nService>& table) {
  if (!feature_ || tile_ == nullptr) {
    return;
  }
  // The registry supplies both a key and a plain text; the plain text goes along as the fallback
  // for a key that the table does not resolve.
  setTexts(tile_, core::i18n::tr(table, feature_->nameKey, feature_->name),
           core::i18n::tr(table, feature_->descriptionKey, feature_->description));
}

// The request reaches the hook or the placeholder unchanged, so flags such as experimentalFeatures
// have to be set by the caller. Without a scope around context nothing is opened.
void openSettingsDestination(QWidget* context, SettingsDestinationRequest request) {
  auto* scope = core::state::findScope(context);
  if (scope == nullptr) {
    return;
  }
  const auto hooks = scope->read(settingsPageHooksProvider);
  QWidget* page = hooks.destinationPage ? hooks.destinationPage(request) : destinationPlaceholder(request);
  pushSettingsPage(context, page);
}

// Rows appear in the order in which they are added here, and dividers are placed by hand between
// them, so a new row needs its own divider. Tiles start without texts: each new one also needs a
// setTexts call in updateView.
AiModelSettingsSection::AiModelSettingsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("settings_ai_section"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  section_ = new SettingsSection(QStringLiteral("smart_toy"), this);
  layout->addWidget(section_);
  persona_ = addEntry(QStringLiteral("badge"), QStringLiteral("settings_persona_entry"),
                      [this] { goToLocation(this, QStringLiteral("/settings/persona")); });
  section_->addDivider();
  selfProfile_ = addEntry(QStringLiteral("person_outline"), QStringLiteral("settings_self_profile_entry"),
                          [this] { goToLocation(this, QStringLiteral("/settings/self-profile")); });
  section_->addDivider();
  // The empty key means that addEntry sets no debug key on this row.
  providers_ = addEntry(QStringLiteral("hub"), QString(), [this] {
    // The router is looked up at the tap, so the same row works inside a shell, where it pushes
    // the route, and outside one, where it opens the page from the hooks.
    if (auto* router = appRouterOf(this)) {
      router->push(QStringLiteral("/settings/model-providers"));
    } else {
      openSettingsDestination(this, {.destination = SettingsDestination::modelProviders});
    }
  });
  section_->addDivider();
  // The registry is asked once, at construction; a feature that is registered later does not bring
  // this row to life.
  speech_ = new FeatureListTile(
      core::config::FeatureRegistry::instance().feature(core::config::FeatureId::voiceAssistant),
      QStringLiteral("record_voice_over"),
      [this] {
        // The callback travels with the request into another page and may be called after this
        // section has gone, so it holds a QPointer and checks it instead of capturing this.
        QPointer<AiModelSettingsSection> self(this);
        openSettingsDestination(this, {.destination = SettingsDestination::speechRouting, .openVoiceGuests = [self] {
                                         if (self) {
                                           pushLocation(self, QStringLiteral("/settings/voice-guests"));
                                         }
                                       }});
      },
      QStringLiteral("settings-speech-routing-entry"), section_->card());
  section_->addRow(speech_);
  section_->addDivider();
  // Pushed, so that Back returns to the settings page.
  voiceGuests_ = addEntry(QStringLiteral("admin_panel_settings"), QStringLiteral("voice_guest_settings_entry"),
                          [this] { pushLocation(this, QStringLiteral("/settings/voice-guests")); });
  section_->addDivider();
  mcp_ = addEntry(QStringLiteral("extension"), QStringLiteral("settings_mcp_management_entry"), [this] {
    if (auto* router = appRouterOf(this)) {
      // With experimental_ true the location is "/settings/mcp?experimental=true", otherwise
      // "/settings/mcp". The branch without a router carries the same flag in the request, so both
      // ways open the page alike.
      router->push(experimental_ ? QStringLiteral("/settings/mcp?experimental=true") : QStringLiteral("/settings/mcp"));
    } else {
      openSettingsDestination(this, {.destination = SettingsDestination::mcp, .experimentalFeatures = experimental_});
    }
  });
  section_->addDivider();
  hooks_ = addEntry(QStringLiteral("account_tree"), QStringLiteral("settings_lifecycle_hooks_entry"), [this] {
    // The area's own page, as the router opens it; the stand-in only outside a shell.
    if (auto* router = appRouterOf(this)) {
      router->push(QStringLiteral("/settings/lifecycle-hooks"));
    } else {
      openSettingsDestination(this, {.destination = SettingsDestination::lifecycleHooks});
    }
  });
  section_->addDivider();
  connectors_ = addEntry(QStringLiteral("link"), QStringLiteral("settings-connector-management-entry"), [this] {
    // The area's own page, as the router opens it; the stand-in only outside a shell.
    if (auto* router = appRouterOf(this)) {
      router->push(QStringLiteral("/settings/connectors"));
    } else {
      openSettingsDestination(this, {.destination = SettingsDestination::connectors});
    }
  });
  section_->addDivider();
  remote_ = addEntry(QStringLiteral("phonelink_lock"), QStringLiteral("settings_remote_control_entry"), [this] {
    // The area's own page, as the router opens it; the stand-in only outside a shell.
    if (auto* router = appRouterOf(this)) {
      router->push(QStringLiteral("/settings/remote-control"));
    } else {
      openSettingsDestination(this, {.destination = SettingsDestination::remoteControl});
    }
  });
  // Made with makeDivider and kept in a member, unlike the other dividers, because updateView has
  // to hide it together with the row below it.
  analysisDivider_ = makeDivider(section_->card());
  section_->addRow(analysisDivider_);
  // This page has no location here: a new one is built at each tap and pushed directly.
  analysis_ = addEntry(QStringLiteral("science"), QStringLiteral("settings_developer_analysis_policy"),
                       [this] { pushSettingsPage(this, new DeveloperSettingsPage); });
}

// Appends a tile to the end of the card and returns it for updateView to fill. The tile is created
// as a child of the card, so the returned pointer is not for the caller to delete.
SettingsActionTile* AiModelSettingsSection::addEntry(const QString& icon, const QString& key, std::function<void()> onTap) {
  auto* tile = new SettingsActionTile(icon, TileTone::primary, false, section_->card());
  tile->setChevron(true);
  tile->setAction(std::move(onTap));
  if (!key.isEmpty()) {
    core::debug::applyDebugKey(tile, key);
  }
  section_->addRow(tile);
  return tile;
}

void AiModelSettingsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const bool developer = switchOn(watch(developerModeProvider));
  // Stored before the texts, because the MCP subtitle below depends on it; the MCP row's handler
  // reads the same member at a later tap, so text and opened page agree.
  experimental_ = switchOn(watch(experimentalFeaturesProvider));
  section_->setTitle(settings::tr(table, "settings.ai.title", "AI 模型"));
  setTexts(persona_, settings::tr(table, "settings.persona.title", "Agent 人设"),
           settings::tr(table, "settings.persona.entry.desc", "设定 Agent 的称呼、语气和行为准则"));
  setTexts(selfProfile_, settings::tr(table, "settings.self.title", "关于我"),
           settings::tr(table, "settings.self.entry_desc", "让 Agent 了解你的背景和偏好"));
  setTexts(providers_, settings::tr(table, "settings.ai.provider", "模型服务"),
           settings::tr(table, "settings.ai.provider.desc", "管理 AI 模型服务商、密钥和默认模型"));
  // The speech row brings its own keys from the feature registry, so it gets the table and not
  // finished texts.
  speech_->applyTexts(table);
  setTexts(voiceGuests_, settings::tr(table, "settings.voice_guest.title", "语音访客"),
           settings::tr(table, "settings.voice_guest.entry.desc", "管理可以通过语音使用本机的访客及其权限"));
  setTexts(mcp_, settings::tr(table, "settings.ai.mcp", "MCP 服务"),
           experimental_ ? settings::tr(table, "settings.ai.mcp.desc.experimental", "管理 MCP 服务器、工具和实验性的 MCP 市场")
                         : settings::tr(table, "settings.ai.mcp.desc", "管理 MCP 服务器和工具"));
  setTexts(hooks_, settings::tr(table, "settings.lifecycle_hooks.title", "Agent 生命周期 Hook"),
           settings::tr(table, "settings.lifecycle_hooks.entry.desc", "配置宿主可信 Handler，并查看不含原始输出的执行审计"));
  setTexts(connectors_, settings::tr(table, "connector.title", "连接器"),
           settings::tr(table, "connector.entry.description", "连接浏览器与外部应用，供 Agent 使用"));
  setTexts(remote_, settings::tr(table, "remote_control.title", "远程控制"),
           settings::tr(table, "remote_control.entry.description", "管理可以远程操作本机 Agent 的设备"));
  setTexts(analysis_, settings::tr(table, "settings.developer.analysis_quality.title", "分析质量策略"),
           settings::tr(table, "settings.developer.analysis_quality.entry.desc", "查看分析结果质量的评分与衰减规则"));
  // Divider and row change together; hiding the row alone would leave a line at the end of the
  // card.
  analysisDivider_->setVisible(developer);
  analysis_->setVisible(developer);
}

PluginSettingsSection::PluginSettingsSection(std::function<void(const QString&)> push, QWidget* parent)
    : ConsumerWidget(parent), push_(std::move(push)) {
  setObjectName(QStringLiteral("settings_plugin_section"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  section_ = new SettingsSection(QStringLiteral("extension"), this);
  layout->addWidget(section_);
  plugins_ = new SettingsActionTile(QStringLiteral("grid_view"), TileTone::primary, false, section_->card());
  plugins_->setChevron(true);
  core::debug::applyDebugKey(plugins_, QStringLiteral("settings_plugin_management_entry"));
  // The plugin manager is a route of its own (its market and plugin pages push above it).
  plugins_->setAction([this] {
    // The flag goes into the location at the tap, not at construction, when experimental_ is still
    // false. A given push takes precedence over the app's router.
    if (push_) {
      push_(pluginManagerLocation(experimental_));
    } else {
      openPluginManager(this, experimental_);
    }
  });
  section_->addRow(plugins_);
}

void PluginSettingsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  // Changes nothing visible in this card; it is kept for the tap handler, which passes it on to
  // the plugin manager.
  experimental_ = switchOn(watch(experimentalFeaturesProvider));
  section_->setTitle(settings::tr(table, "settings.plugin.title", "插件"));
  setTexts(plugins_, settings::tr(table, "settings.plugin.installed", "已安装插件"),
           settings::tr(table, "settings.plugin.installed.desc", "管理本地 AI 插件、模型与运行状态"));
}

}  // namespace features::settings
