#include "app/corvane_app.h"

#include "app/app_shell_parts.h"
#include "app/plugin_channel_initializer.h"
#include "app/root_access.h"
#include "app/startup_pages.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/qt_translations.h"
#include "core/keyboard/app_menu_bar.h"
#include "core/keyboard/app_shortcut_bindings.h"
#include "core/log/log.h"
#include "core/router/location.h"
#include "core/state/consumer.h"
#include "core/startup/startup_trace.h"
#include "core/telemetry/telemetry_transport.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_manager.h"
#include "core/update/client_update_service.h"
#include "core/widgets/app_snack_bar_host.h"
#include "features/account/auth/presentation/grpc_auth_required_listener.h"
#include "features/agent/workbench/presentation/global_speech_wake_listener.h"
#include "features/home/presentation/home_page.h"
#include "features/onboarding/presentation/startup_onboarding_page.h"
#include "features/settings/presentation/sections/about_section.h"
#include "features/shell/bars/app_status_bar.h"
#include "features/shell/bars/app_top_bar.h"
#include "features/shell/domain/app_shell_layout_metrics.h"
#include "features/shell/presentation/shell_page.h"
#include "features/storage_setup/presentation/storage_setup_gate.h"
#include "features/storage_setup/presentation/storage_setup_page.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace app {
namespace {

using core::log::Log;
using core::log::LogError;

// The router's page area, given its own object name so the feedback host and tests find it.
QWidget* wrapPageArea(QWidget* routerView, QWidget* parent) {
  auto* area = new QWidget(parent);
  area->setObjectName(QStringLiteral("root_page_area"));
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::none);
  layout->addWidget(routerView);
  return area;
}

// The bars of the shell frame; they open pages through the shell's router.
features::shell::ShellPageParts shellParts(core::router::Router* router) {
  features::shell::ShellPageParts parts;
  parts.topBar = [router](QWidget* parent) -> QWidget* {
    return new features::shell::AppTopBar(router, appTopBarParts(router), parent);
  };
  parts.statusBar = [router](QWidget* parent) -> QWidget* { return new features::shell::AppStatusBar(router, parent); };
  return parts;
}

}  // namespace

QString applicationTitle(core::state::ProviderContainer& scope) {
  return core::i18n::tr(&scope, QStringLiteral("app.title"), QStringLiteral("Corvane"));
}

CorvaneApp::CorvaneApp(core::state::ProviderContainer& scope, CorvaneAppOptions options, QWidget* parent)
    : QWidget(parent), scope_(&scope), options_(std::move(options)) {
  setObjectName(QStringLiteral("corvane_app"));
  // Dialogs are the window's children, and pages open them with the window as their context: the
  // window reads the application's scope too, or their texts would show as keys.
  if (options_.window != nullptr) core::state::attachScope(*options_.window, *scope_);
  setupTheme();
  setupMenuBarTheme();
  setupRouter();
  setupPageArea();
  setupFeedback();
  setupShortcuts();
  setupTexts();
  access_ = followAccess(
      *scope_, [this] { router_->refresh(); }, [this] { refreshAccess(); });
  returnGate_ = std::make_unique<ReturnGateHold>(*scope_);
  telemetrySession_ = core::telemetry::followTelemetrySession(*scope_);
  // Every rebuild of the root looks again, so a failed plugin channel start is retried then.
  connect(&core::theme::ThemeManager::instance(), &core::theme::ThemeManager::themeChanged, this,
          &CorvaneApp::refreshAccess);
  refreshAccess();
}

CorvaneApp::~CorvaneApp() {
  // The router's view lives in the page area; it goes before the router that fills it.
  feedback_.clear();
  delete pageArea_;
  pageArea_ = nullptr;
}

void CorvaneApp::setupTheme() {
  themeBinding_ = core::theme::bindThemeManager(*scope_);
  if (options_.forcedThemeMode) {
    const auto mode = *options_.forcedThemeMode;
    themeBinding_.mode =
        scope_->listen(core::theme::themeModeProvider,
                       [mode](const core::theme::ThemeMode&) { core::theme::ThemeManager::instance().setMode(mode); },
                       {.fireImmediately = true});
  }
  localeSubscription_ = scope_->listen(core::i18n::localeProvider,
                                       [this](const QLocale& locale) {
                                         QLocale::setDefault(locale);
                                         core::i18n::useQtTranslations(
                                             locale, [scope = scope_](const QString& key, const QString& fallback) {
                                               return core::i18n::tr(scope, key, fallback);
                                             });
                                         setLocale(locale);
                                         if (options_.window != nullptr) {
                                           options_.window->setLocale(locale);
                                         }
                                       },
                                       {.fireImmediately = true});
}

void CorvaneApp::setupMenuBarTheme() {
  if (options_.menuBar == nullptr) {
    return;
  }
  // The bar is the window's own on this platform: it takes the theme's surface.
  core::theme::onThemeChange(options_.menuBar, [bar = QPointer<QMenuBar>(options_.menuBar)] {
    if (!bar) {
      return;
    }
    const auto& scheme = core::theme::ThemeContextX::scheme(bar);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(scheme.surface));
    palette.setColor(QPalette::Button, QColor::fromRgba(scheme.surface));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(scheme.onSurface));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(scheme.onSurface));
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
  });
}

void CorvaneApp::setupTexts() {
  // The title and the menu follow the text table; pages follow it themselves.
  textsSubscription_ = scope_->listen(core::i18n::effectiveI18nProvider,
                                      [this](const std::optional<core::i18n::I18nService>&) {
                                        if (options_.window != nullptr) {
                                          options_.window->setWindowTitle(applicationTitle(*scope_));
                                        }
                                        installMenu();
                                        if (pluginChannels_) {
                                          refreshAccess();
                                        }
                                      },
                                      {.fireImmediately = true});
}

void CorvaneApp::installMenu() {
  if (options_.menuBar == nullptr) {
    return;
  }
  options_.menuBar->clear();
  core::keyboard::AppMenuActions actions;
  auto* scope = scope_;
  actions.text = [scope](const QString& key, const QHash<QString, QString>& args) {
    core::i18n::I18nArgs values;
    for (auto it = args.begin(); it != args.end(); ++it) {
      values.push_back({it.key(), it.value()});
    }
    return core::i18n::tr(scope, key, std::nullopt, values);
  };
  actions.applicationTitle = applicationTitle(*scope_);
  actions.navigate = [this](const QString& location) { navigate(location); };
  actions.quit = options_.quit;
  actions.about = options_.about;
  if (!actions.about) {
    actions.about = [this] {
      (void)features::settings::showAboutDialog(this, core::update::ClientUpdateService::clientVersion());
    };
  }
  menuActions_ = core::keyboard::installAppMenuBar(options_.menuBar, std::move(actions));
}

void CorvaneApp::setupRouter() {
  AppRouterDependencies dependencies;
  dependencies.guard = routeGuardInputs(*scope_);
  dependencies.recordRouteVisit = options_.recordRouteVisit;
  if (!dependencies.recordRouteVisit) {
    dependencies.recordRouteVisit = [](TelemetryRouteId id) {
      return core::telemetry::visitRoute(id);
    };
  }
  dependencies.shellBuilder = [](core::router::NavigationShell* shell) -> QWidget* {
    return new features::shell::ShellPage(shell, shellParts(shell->router()));
  };
  // The home page opens other pages by location, through the router like every navigation.
  auto navigateTo = [this](const QString& location) { navigate(location); };
  dependencies.pages[QStringLiteral("home")] = [navigateTo](const core::router::RouteState&) -> QWidget* {
    core::startup::markStartup("home page built");
    return new features::home::HomePage(navigateTo);
  };
  router_ = std::make_unique<AppRouter>(std::move(dependencies));
}

void CorvaneApp::setupPageArea() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::none);
  // From the outside in: voice wake, sign-in, storage set-up, the router's pages. Feedback and
  // the plugin channels hang on the root itself.
  features::storage_setup::StorageSetupGateParts gateParts;
  // A re-read of the storage status looks like the splash.
  gateParts.brandPanel = [](QWidget* parent) -> QWidget* { return new StartupBrandPanel(parent); };
  gateParts.onboarding = [](QWidget* parent) -> QWidget* {
    return new features::onboarding::StartupOnboardingPage(
        features::onboarding::OnboardingStep::welcome,
        [](QWidget*, std::function<QCoro::Task<>()> onInitialized) -> QWidget* {
          return new features::storage_setup::StorageSetupPage(std::move(onInitialized));
        },
        parent);
  };
  QWidget* pages = new features::storage_setup::StorageSetupGate(router_->router().view(), std::move(gateParts));
  QWidget* signIn = new features::auth::GrpcAuthRequiredListener(pages);
  wake_ = new features::agent::GlobalSpeechWakeListener(false, &router_->router(), signIn);
  wake_->setObjectName(QStringLiteral("global_speech_wake_listener"));
  pageArea_ = wrapPageArea(wake_, this);
  layout->addWidget(pageArea_);
  pluginChannels_ = options_.pluginChannels
                        ? options_.pluginChannels(this)
                        : std::make_unique<PluginChannelInitializer>(PluginChannelInitializer::standardChannels());
}

void CorvaneApp::setupFeedback() {
  QWidget* host = options_.window != nullptr ? options_.window : this;
  auto* snacks = core::widgets::AppSnackBarHost::attach(host);
  feedback_ = new core::feedback::AppFeedbackListener(*scope_, snacks, this);
  // Bars centre over the content beside the sidebar, wherever the shell puts its edge.
  insetSubscription_ = scope_->listen(features::shell::appShellLayoutMetricsProvider,
                                      [snacks = QPointer<core::widgets::AppSnackBarHost>(snacks)](
                                          const features::shell::AppShellLayoutMetrics& metrics) {
                                        if (snacks) {
                                          snacks->setContentLeftInset(metrics.contentLeftInset);
                                        }
                                      },
                                      {.fireImmediately = true});
  auto& router = router_->router();
  feedback_->setLocation(router.location().toString());
  connect(&router, &core::router::Router::locationChanged, this, [this](const core::router::Location& location) {
    if (feedback_) {
      feedback_->setLocation(location.toString());
    }
  });
}

void CorvaneApp::setupShortcuts() {
  QWidget* target = options_.window != nullptr ? options_.window : this;
  shortcuts_ =
      core::keyboard::AppShortcutBindings::install(target, [this](const QString& location) { navigate(location); });
}

void CorvaneApp::navigate(const QString& location) {
  try {
    router_->router().go(location);
  } catch (...) {
    // A navigation that fails is dropped without a message.
  }
}

void CorvaneApp::refreshAccess() {
  const auto ready = currentStorageSetupReady(*scope_);
  const bool signedIn = currentSignedIn(*scope_);
  if (wake_) {
    wake_->setListening(ready.value_or(false) && signedIn);
  }
  pluginChannels_->update(ready, signedIn);
}

}  // namespace app
