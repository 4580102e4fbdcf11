/*
 * Builds the about section's rows once, then fills in their texts, handlers and busy states from
 * providers and member fields on every view update. The coroutines behind the rows store a result
 * or a busy flag in a member and schedule an update, and updateView turns that into what the user
 * sees; only the notices card is filled directly. Attaching to a scope starts the first reads,
 * since the coroutines reach the runtime gateway through that scope. A coroutine can outlive the
 * section, so each holds a QPointer and tests it before touching members after a wait. The two
 * dialogs are free functions that need only a context widget.
 */
#include "features/settings/presentation/sections/about_section.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/file/app_dir.h"
#include "core/services/session_scope.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/update/updater_commands.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/responsive_dialog.h"
#include "features/settings/domain/client_runtime_gateway.h"
#include "features/settings/presentation/pages/log_settings_page.h"
#include "features/settings/presentation/pages/node_agent_diagnostics_page.h"
#include "features/settings/presentation/pages/version_scope_page.h"
#include "features/settings/presentation/sections/plugin_notices_card.h"
#include "features/settings/presentation/settings_navigation.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/busy_spinner.h"
#include "features/settings/presentation/widgets/settings_dialog_parts.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"
#include "features/support/domain/support_inbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using core::update::ClientComponent;

constexpr auto kUnknownVersion = "1.0.0";

// The texts go to the tile's parts rather than to the tile itself, so the tile is told afterwards
// to bring its accessible text in line with them.
void setTexts(SettingsActionTile* tile, const QString& title, const QString& subtitle) {
  tile->parts().setTitle(title);
  tile->parts().setSubtitle(subtitle);
  tile->syncAccessibleText();
}

// The libraries whose licences the client carries, by their own names.
struct Licence {
  const char* library;
  const char* licence;
};
// The dialog shows the entries in this order and decodes both strings as Latin-1, so they must
// stay within that character set. An entry added here needs no other change to appear.
constexpr Licence kLicences[] = {
    {"Qt 6", "LGPL-3.0"},          {"QCoro", "MIT"},
    {"gRPC", "Apache-2.0"},        {"Protocol Buffers", "BSD-3-Clause"},
    {"OpenSSL", "Apache-2.0"},     {"libcurl", "curl"},
    {"libarchive", "BSD-2-Clause"}, {"nlohmann/json", "MIT"},
    {"zxing-cpp", "Apache-2.0"},   {"qpdf", "Apache-2.0"},
    {"giflib", "MIT"},             {"libwebp", "BSD-3-Clause"},
    {"Exiv2", "GPL-2.0-or-later"}, {"rlottie", "MIT"},
    {"OpenCC", "Apache-2.0"},      {"GStreamer", "LGPL-2.1-or-later"},
    {"Material Design Icons", "Apache-2.0"},
};

}  // namespace

// The section has to exist before setupRows runs, because the rows are created inside its card. No
// captions are set here; they come with the first updateView.
AboutSettingsSection::AboutSettingsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("settings_about_section"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::xl);
  section_ = new SettingsSection(QStringLiteral("info"), this);
  layout->addWidget(section_);
  setupRows();
  notices_ = new PluginNoticesCard(this);
  // Capturing this is sound because the card is a child of the section and so does not outlive it.
  notices_->setOpenAction([this](const auto& bundle, const auto& document) { openPluginNotice(this, bundle, document); });
  layout->addWidget(notices_);
}

// Creates the rows in the order they are shown. updateView uses every one of these pointers
// without a null check, so a row must be created here unconditionally even if it is to be hidden
// later.
void AboutSettingsSection::setupRows() {
  QWidget* card = section_->card();
  version_ = new SettingsTile(QStringLiteral("info_outline"), TileTone::primary, false, card);
  version_->setObjectName(QStringLiteral("settings_client_version"));
  section_->addRow(version_);

  // Shared builder for the rows that open something. A null key skips the debug key; the licences
  // row uses that and gets a plain object name instead.
  const auto entry = [this, card](const char* icon, const char* key, std::function<void()> open) {
    auto* tile = new SettingsActionTile(QString::fromLatin1(icon), TileTone::primary, false, card);
    tile->setChevron(true);
    tile->setAction(std::move(open));
    if (key != nullptr) {
      core::debug::applyDebugKey(tile, QString::fromLatin1(key));
    }
    section_->addRow(tile);
    return tile;
  };
  // The page and both directories are obtained on the click, not when the row is built, so each
  // opening gets a new page with the paths as they are then.
  scope_ = entry("fact_check", "settings_version_scope_entry", [this] {
    pushSettingsPage(this, new VersionScopeAndDataPage(core::config::kAppFlavor, core::file::AppDir::basePath(),
                                                       core::file::AppDir::nodeAgentDir()));
  });
  diagnostics_ = entry("monitor_heart", "settings_diagnostics_entry",
                       [this] { pushSettingsPage(this, new NodeAgentDiagnosticsPage); });
  logs_ = entry("receipt_long", "settings_logs_entry", [this] { pushSettingsPage(this, new LogSettingsPage); });

  // The switch gets no change handler here. updateView attaches or removes it depending on whether
  // a switch of the mode is under way.
  background_ = new SettingsSwitchRow(card);
  background_->setObjectName(QStringLiteral("settings_background_service_row"));
  background_->parts().setIcon(QStringLiteral("settings_suggest"));
  section_->addRow(background_);

  update_ = entry("system_update", "settings_check_update", [this] { checkForUpdates(); });

  licences_ = entry("gavel", nullptr, [this] { openLicences(); });
  licences_->setObjectName(QStringLiteral("settings_licences_entry"));
  support_ = entry("support_agent", "settings_support_entry",
                   [this] { goToLocation(this, QStringLiteral("/settings/support")); });
}

// The reads start here and not in the constructor because they return at once, with nothing done,
// when scope() is null. Their tasks are dropped on purpose: a QCoro task starts running when
// called and carries on after its handle is destroyed.
void AboutSettingsSection::attachedToScope() {
  refreshNodeAgentVersion();
  refreshBackgroundServiceMode();
  // After the first frame, like a page that shows itself before it asks anything.
  QPointer<AboutSettingsSection> self(this);
  core::async::singleShot(core::async::Duration::zero(), this, [self] {
    if (self) {
      self->loadPluginNotices();
    }
  });
  // The notices are the signed-in profile's: each session lists its own, none signed out.
  listen(core::services::sessionScopeProvider,
         [this](const std::optional<core::services::SessionScope>* previous,
                const std::optional<core::services::SessionScope>& next) {
           // With no previous value this is the first report, which the delayed load above already
           // covers. After that only a real change reloads, including the change from a session to
           // none on signing out.
           if (previous != nullptr && *previous != next) loadPluginNotices();
         });
}

// Runs again when a watched provider changes or a coroutine calls scheduleUpdate, so each step
// must give the same result when repeated. The watch calls are what subscribe the section; the
// coroutines use read, which fetches the value once.
void AboutSettingsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto runtime = watch(clientRuntimeGatewayProvider);
  const int unread = watch(features::support::supportInboxProvider).unreadCount;
  section_->setTitle(settings::tr(table, "settings.about.title", "关于"));

  version_->parts().setTitle(settings::tr(table, "settings.about.version", "客户端版本"));
  QString versionLine = runtime->clientVersion();
  if (!runtime->canUpdateClient()) {
    // This copy cannot replace itself: the check covers the node agent only.
    versionLine += QStringLiteral("\n") + settings::tr(table, "settings.about.client_update_unavailable",
                                                       "此副本不是从 AppImage 启动，客户端无法在应用内更新，只检查 Node Agent 更新。");
  }
  version_->parts().setSubtitle(versionLine);

  setTexts(scope_, settings::tr(table, "settings.scope.entry", "版本范围与数据"),
           settings::tr(table, "settings.scope.entry.desc", "本版本包含的能力、处理位置和数据目录"));
  setTexts(diagnostics_, settings::tr(table, "settings.diagnostics.entry", "本地服务诊断"),
           settings::tr(table, "settings.diagnostics.entry.desc", "检查 Node Agent 的运行状态并导出诊断包"));
  setTexts(logs_, settings::tr(table, "settings.logs.entry", "日志"),
           settings::tr(table, "settings.logs.entry.desc", "日志级别、保留策略与日志预览"));

  background_->setTexts(settings::tr(table, "settings.about.background_service", "后台服务"),
                        settings::tr(table, "settings.about.background_service.desc",
                                     "让 Node Agent 作为系统后台服务运行，关闭窗口后仍可处理任务"));
  // The switch is set from the stored mode, not from the user's click. That is how a failed change
  // is undone on screen: the stored mode was not altered, so the next update puts the old position
  // back.
  background_->setValue(backgroundServiceEnabled_.value_or(true));
  // Taking the handler away while a change runs keeps a second toggle from starting one.
  // setBackgroundServiceMode tests the same flag itself, for callers that do not come through the
  // row.
  if (switchingBackgroundService_) {
    background_->setOnChanged(nullptr);
  } else {
    background_->setOnChanged([this](bool enabled) { setBackgroundServiceMode(enabled); });
  }

  // The subtitle is the node agent's version, not the client's. The placeholder stands here as
  // long as no read has delivered a version, for example "Node Agent 版本: 1.0.0".
  setTexts(update_, settings::tr(table, "settings.about.check_update", "检查更新"),
           settings::tr(table, "settings.about.node_version", "Node Agent 版本") + QStringLiteral(": ") +
               nodeAgentVersion_.value_or(QString::fromLatin1(kUnknownVersion)));
  if (checkingForUpdates_) {
    // Several updates can happen during one check, for instance on a language change. The null
    // test keeps the spinner that is already turning instead of building another each time.
    if (spinner_ == nullptr) {
      spinner_ = new BusySpinner(20, 2, update_);
      spinner_->setObjectName(QStringLiteral("settings_check_update_progress"));
      update_->parts().setTrailing(spinner_);
    }
    update_->setAction(nullptr);
  } else {
    // A non-null spinner_ means the spinner occupies the trailing place. Clearing the pointer
    // together with that place lets the next check build a new spinner, and the chevron is put
    // back only afterwards.
    if (spinner_ != nullptr) {
      update_->parts().setTrailing(nullptr);
      spinner_ = nullptr;
    }
    update_->setChevron(true);
    update_->setAction([this] { checkForUpdates(); });
  }

  setTexts(licences_, settings::tr(table, "settings.about.license", "开源许可"), QString());
  setTexts(support_, settings::tr(table, "settings.about.help", "帮助与支持"), QString());
  if (unread > 0) {
    // Built anew on each update with unread requests, so the count and the theme colours are
    // current. The badge takes over the trailing place, so the chevron has to be part of the same
    // widget: 3 unread requests show as a "3" followed by the chevron.
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::lg);
    auto* badge = new QLabel(QString::number(unread), trailing);
    badge->setObjectName(QStringLiteral("settings_support_badge"));
    badge->setAlignment(Qt::AlignCenter);
    // A 20 by 20 minimum with a 10 pixel radius gives a round badge for one digit. A longer count
    // such as 128 widens it through the 6 pixel side padding into a pill.
    badge->setMinimumSize(20, 20);
    const auto& scheme = ThemeContextX::scheme(this);
    badge->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:10px;padding:0 6px;font-weight:bold;}")
                             .arg(core::theme::cssColor(scheme.error), core::theme::cssColor(scheme.onError)));
    row->addWidget(badge);
    row->addWidget(makeChevron(trailing));
    support_->parts().setTrailing(trailing);
    support_->setAccessibleDescription(settings::tr(table, "settings.about.help.unread", "{count} 个未处理的支持请求",
                                                    {{QStringLiteral("count"), unread}}));
  } else {
    support_->parts().setTrailing(nullptr);
    support_->setChevron(true);
  }
}

// Runs on attaching and again after the node agent has been updated, so the update row follows the
// newly installed version without the page being reopened.
QCoro::Task<> AboutSettingsSection::refreshNodeAgentVersion() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<AboutSettingsSection> self(this);
  const auto runtime = container->read(clientRuntimeGatewayProvider);
  const QString version = co_await runtime->installedNodeAgentVersion();
  if (self) {
    self->nodeAgentVersion_ = version;
    self->scheduleUpdate();
  }
}

// The result is stored even when the read failed. A mode known to be off is then replaced by
// "unknown", which updateView shows as on.
QCoro::Task<> AboutSettingsSection::refreshBackgroundServiceMode() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<AboutSettingsSection> self(this);
  const auto runtime = container->read(clientRuntimeGatewayProvider);
  std::optional<bool> enabled;
  try {
    enabled = co_await runtime->isBackgroundServiceEnabled();
  } catch (...) {
    // The switch shows "on" when the mode cannot be read.
  }
  if (self) {
    self->backgroundServiceEnabled_ = enabled;
    self->scheduleUpdate();
  }
}

// Runs after attaching and on each session change. A failure is passed to the card as a flag of
// its own, so that it can be told apart from a profile that simply has no notices.
QCoro::Task<> AboutSettingsSection::loadPluginNotices() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<AboutSettingsSection> self(this);
  QList<InstalledPluginNoticeBundleView> bundles;
  bool unavailable = false;
  try {
    // Without the invalidation the read could answer with the list already held by the provider,
    // which after a session change would be the previous profile's.
    container->invalidate(installedPluginNoticesProvider);
    bundles = co_await container->read(installedPluginNoticesProvider.future());
  } catch (...) {
    unavailable = true;
    bundles.clear();
  }
  if (self) {
    self->notices_->setNotices(bundles, unavailable);
  }
}

// The flag and the update request belong together: a flag changed without scheduling an update
// would leave the row in its old state.
void AboutSettingsSection::setChecking(bool checking) {
  checkingForUpdates_ = checking;
  scheduleUpdate();
}

void AboutSettingsSection::setSwitching(bool switching) {
  switchingBackgroundService_ = switching;
  scheduleUpdate();
}

// Asks for the checks once, then goes through the available updates with one confirmation each.
// The busy flag is set before the first wait, so a second call on the same thread finds it and
// returns.
QCoro::Task<> AboutSettingsSection::checkForUpdates() {
  auto* container = scope();
  if (container == nullptr || checkingForUpdates_) {
    co_return;
  }
  QPointer<AboutSettingsSection> self(this);
  // The container can end independently of the section, so it has its own liveness handle, tested
  // at the end before feedback is sent through it.
  const auto alive = container->liveness();
  const auto runtime = container->read(clientRuntimeGatewayProvider);
  // Reads the translations at each call and not once at the start, so a language changed while a
  // dialog is open applies to the texts that follow.
  const auto text = [container](const char* key, const char* fallback) {
    return settings::tr(container->read(core::i18n::effectiveI18nProvider), key, fallback);
  };
  // This exit comes before the busy flag is set and therefore has nothing to reset.
  if (!runtime->isUpdateEnabled()) {
    feedbackOf(*container).warning(text("settings.about.update_disabled", "当前版本未配置更新地址"));
    co_return;
  }
  setChecking(true);
  bool failed = false;
  try {
    const auto checks = co_await runtime->checkAll();
    if (!self) {
      co_return;
    }
    const auto available = availableUpdatesInOrder(checks);
    if (available.isEmpty()) {
      auto* dialog = core::widgets::AppDialog::info(self, text("settings.about.update_title", "软件更新"),
                                                    text("settings.about.no_update", "已是最新版本"),
                                                    text("settings.about.update_close", "关闭"));
      dialog->setObjectName(QStringLiteral("settings_update_dialog"));
      co_await core::widgets::AppDialog::result(dialog);
    }
    for (const auto& check : available) {
      // The previous pass may have waited on a dialog or an installation, during which the section
      // can have been destroyed. It must be tested before it serves as the next dialog's parent.
      if (!self) {
        co_return;
      }
      const bool nodeAgent = check.component == ClientComponent::nodeAgent;
      const QString label = nodeAgent ? text("settings.about.node_component", "Node Agent")
                                      : text("settings.about.ui_component", "客户端");
      core::widgets::AppDialog::ConfirmOptions options;
      options.cancelLabel = text("settings.about.update_cancel", "稍后");
      options.confirmKey = QStringLiteral("settings_apply_update_") +
                           core::debug::MCPDebugKeys::slug(nodeAgent ? QStringLiteral("nodeAgent") : QStringLiteral("uiTessel"));
      // The message has two lines, for example "Node Agent 1.2.0 → 1.3.0" and below it the release
      // id.
      auto* dialog = core::widgets::AppDialog::confirm(
          self, text("settings.about.update_title", "软件更新"),
          label + QLatin1Char(' ') + check.currentVersion + QStringLiteral(" → ") + check.version + QLatin1Char('\n') +
              check.releaseId,
          text("settings.about.update_apply", "立即更新"), options);
      dialog->setObjectName(QStringLiteral("settings_update_dialog"));
      const auto answer = co_await core::widgets::AppDialog::result(dialog);
      // Both the cancel button and closing the dialog without an answer count as a refusal. It
      // applies to this component only; the loop goes on to the next one.
      if (answer != std::optional<bool>(true)) {
        continue;
      }
      if (!nodeAgent) {
        // Hands over to the updater and ends this process; it returns only when that failed.
        runtime->applyClientAndExit();
        continue;
      }
      co_await runtime->applyNodeAgent();
      if (!self) {
        co_return;
      }
      self->refreshNodeAgentVersion();
      feedbackOf(*container).success(text("settings.about.node_updated", "Node Agent 已更新"));
    }
  } catch (...) {
    failed = true;
  }
  // After setChecking(true), the only exits that skip setChecking(false) are those where the
  // section or the container is gone. A new early return above must keep to that, or the row stays
  // busy and later checks are refused.
  if (!self || alive.expired()) {
    co_return;
  }
  if (failed) {
    feedbackOf(*container).error(text("settings.about.update_failed", "检查或安装更新失败，请稍后重试"));
  }
  self->setChecking(false);
}

// Changes the mode, then reads it back before reporting success. The busy flag stays set through
// both steps, so the switch accepts no input until the stored mode is up to date.
QCoro::Task<> AboutSettingsSection::setBackgroundServiceMode(bool enabled) {
  auto* container = scope();
  if (container == nullptr || switchingBackgroundService_) {
    co_return;
  }
  QPointer<AboutSettingsSection> self(this);
  const auto runtime = container->read(clientRuntimeGatewayProvider);
  setSwitching(true);
  bool ok = true;
  try {
    co_await runtime->setBackgroundServiceEnabled(enabled);
  } catch (...) {
    ok = false;
  }
  if (!self) {
    co_return;
  }
  // Read after the wait so that the feedback appears in the language in use now, not the one at
  // the click.
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  if (ok) {
    // The row shows what the runtime reports after the change rather than what was asked for. A
    // second test of the section follows because this is another wait.
    co_await self->refreshBackgroundServiceMode();
    if (!self) {
      co_return;
    }
    feedbackOf(*container).success(enabled ? settings::tr(table, "settings.about.background_service.enabled",
                                                          "已切换为系统后台服务")
                                           : settings::tr(table, "settings.about.background_service.disabled",
                                                          "已切换为普通进程运行"));
  } else {
    feedbackOf(*container).error(
        settings::tr(table, "settings.about.background_service.failed", "后台服务切换失败，已恢复原来的运行方式"));
  }
  self->setSwitching(false);
}

void AboutSettingsSection::openLicences() { showLicencesDialog(this); }

// Works over any widget, as both the section and the about dialog open it. Without a context
// nothing is shown.
void showLicencesDialog(QWidget* context) {
  if (context == nullptr) {
    return;
  }
  const QString appName = core::i18n::tr(context, QStringLiteral("app.title"), QStringLiteral("Corvane"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  auto* intro = new QLabel(settings::tr(context, "settings.about.license.intro", "{app} 使用了以下开源软件，感谢它们的作者。",
                                        {{QStringLiteral("app"), appName}}),
                           content);
  intro->setWordWrap(true);
  column->addWidget(intro);
  column->addSpacing(6);
  for (const auto& licence : kLicences) {
    auto* row = new QWidget(content);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Insets::none);
    // visible-text-ok: library names and licence identifiers are the same in every language
    auto* name = core::widgets::plainLabel(QString::fromLatin1(licence.library), row);
    // visible-text-ok: library names and licence identifiers are the same in every language
    auto* kind = core::widgets::plainLabel(QString::fromLatin1(licence.licence), row);
    kind->setProperty("tone", QStringLiteral("variant"));
    // The stretch factor gives the spare width to the name, which lines the licences up at the
    // right edge.
    line->addWidget(name, 1);
    line->addWidget(kind);
    column->addWidget(row);
  }
  auto* close = dialogButton(settings::tr(context, "common.close", "关闭"), "text", QStringLiteral("settings_licences_close"));
  core::widgets::ResponsiveDialog::Options options;
  const QString title = settings::tr(context, "settings.about.license", "开源许可");
  options.title = core::widgets::pageLabel(title, core::theme::TextRole::titleLarge, nullptr, nullptr, true);
  options.content = content;
  options.actions = {close};
  options.scrollable = true;
  options.barrierDismissible = true;
  options.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("settings_licences_dialog"));
  // open() returns at once and nothing here keeps the pointer, so the dialog has to free itself
  // when it closes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Done before opening, so that the dialog's contents can reach the same providers as the widget
  // it was opened from.
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  dialog->open();
}

// Returns null without a context. Otherwise the pointer is valid only until the dialog closes,
// since it deletes itself then; a caller that keeps it needs a QPointer.
core::widgets::ResponsiveDialog* showAboutDialog(QWidget* context, const QString& clientVersion) {
  if (context == nullptr) {
    return nullptr;
  }
  const QString appName = core::i18n::tr(context, QStringLiteral("app.title"), QStringLiteral("Corvane"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* slogan = new QLabel(core::i18n::tr(context, QStringLiteral("app.slogan"), QString::fromUtf8("端侧智能体运行与编排平台")),
                            content);
  slogan->setObjectName(QStringLiteral("about_dialog_slogan"));
  slogan->setWordWrap(true);
  slogan->setProperty("tone", QStringLiteral("variant"));
  column->addWidget(slogan);
  auto* version = core::widgets::plainLabel(settings::tr(context, "settings.about.dialog.version", "版本 {version}",
                                          {{QStringLiteral("version"), clientVersion}}),
                             content);
  version->setObjectName(QStringLiteral("about_dialog_version"));
  // Lets the user select the version with the mouse and copy it, for instance into a support
  // request.
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(version);
  // The same list of licences as the about page's entry.
  auto* licences = new QPushButton(settings::tr(context, "settings.about.license", "开源许可"), content);
  licences->setObjectName(QStringLiteral("about_dialog_licences"));
  licences->setProperty("variant", QStringLiteral("text"));
  licences->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("gavel"),
                                                     toQColor(ThemeContextX::scheme(context).primary), 18));
  // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could open the
  // licences instead of closing the dialog.
  licences->setAutoDefault(false);
  licences->setCursor(Qt::PointingHandCursor);
  column->addWidget(licences, 0, Qt::AlignLeft);

  auto* close = dialogButton(settings::tr(context, "common.close", "关闭"), "filled", QStringLiteral("about_dialog_close"));
  core::widgets::ResponsiveDialog::Options options;
  options.icon = QStringLiteral("info_outline");
  options.title = core::widgets::pageLabel(appName, core::theme::TextRole::titleLarge, nullptr, nullptr, true);
  options.content = content;
  options.actions = {close};
  options.barrierDismissible = true;
  options.semanticLabel = settings::tr(context, "settings.about.dialog.title", "关于 {app}", {{QStringLiteral("app"), appName}});
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("about_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Takes the title from the accessible name, so the window and a screen reader call the dialog
  // the same. It has to follow the construction, which receives the label through the options.
  dialog->setWindowTitle(dialog->accessibleName());
  // The licences dialog also depends on this: it is opened with this dialog as its context and
  // takes its translations and scope from it.
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  // Opens the list over this dialog, which stays open underneath. With the dialog as the
  // connection's context object, the handler cannot run once the dialog is destroyed.
  QObject::connect(licences, &QPushButton::clicked, dialog, [dialog] { showLicencesDialog(dialog); });
  dialog->open();
  return dialog;
}

}  // namespace features::settings
