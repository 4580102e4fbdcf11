#include "app/app_main.h"

#include "core/theme/reduced_motion.h"

#include "app/app_services.h"
#include "app/bootstrap.h"
#include "app/corvane_app.h"
#include "app/main_window.h"
#include "app/root_access.h"
#include "app/startup_gate_view.h"
#include "app/startup_pages.h"
#include "core/async/event_loop.h"
#include "core/file/app_dir.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/app_log_service.h"
#include "core/log/log.h"
#include "core/persistence/preferences_store.h"
#include "core/startup/window_geometry.h"
#include "core/startup/window_state_service.h"
#include "core/startup/window_tray.h"
#include "core/state/consumer.h"
#include "core/theme/desktop_settings_portal.h"
#include "core/theme/theme_manager.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace app {
namespace {

using core::log::Log;
using core::log::LogError;

constexpr char kIgnoredFrameworkError[] = "KeyDownEvent is dispatched, but the state shows";

// Errors that escape an event handler end up here instead of ending the process.
class CorvaneApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      reportFrameworkError(QString::fromUtf8(error.what()), LogError::of(error));
    } catch (...) {
      reportFrameworkError(QString(), LogError::of(std::current_exception()));
    }
    return false;
  }
};

std::optional<core::i18n::Language> languageNamed(const QString& name) {
  if (name == QLatin1String("zh_CN")) {
    return core::i18n::Language::LANGUAGE_ZH_CN;
  }
  if (name == QLatin1String("zh_TW")) {
    return core::i18n::Language::LANGUAGE_ZH_TW;
  }
  if (name == QLatin1String("en_US")) {
    return core::i18n::Language::LANGUAGE_EN_US;
  }
  return std::nullopt;
}

std::optional<core::theme::ThemeMode> themeNamed(const QString& name) {
  if (name == QLatin1String("light")) {
    return core::theme::ThemeMode::light;
  }
  if (name == QLatin1String("dark")) {
    return core::theme::ThemeMode::dark;
  }
  if (name == QLatin1String("system")) {
    return core::theme::ThemeMode::system;
  }
  return std::nullopt;
}

struct Running {
  core::state::ProviderContainer root{rootScopeOverrides()};
  MainWindow window;
  AppLaunchOptions launch;
};

// A data directory or log folder that cannot be made would leave the process running without a
// window and with no way to reach it; the program opens anyway, logging to the console, with
// preferences held for this run only.
QCoro::Task<> prepareDataDirectory() {
  std::optional<QString> base;
  try {
    base = co_await core::file::AppDir::ensureBasePath();
  } catch (...) {
    Log::e(QString::fromUtf8("数据目录不可用，本次运行不保存任何数据"), LogError::of(std::current_exception()), true);
    co_return;
  }
  try {
    co_await core::log::AppLogService::instance().initialize(base);
  } catch (...) {
    Log::e(QString::fromUtf8("日志文件不可用，日志仅输出到控制台"), LogError::of(std::current_exception()), true);
  }
}

// The sequence behind the first frame. An error ends it where it happened: before the window is
// shown the program stays without one, as the log then says.
QCoro::Task<> startUp(Running& running) {
  try {
    co_await prepareDataDirectory();
    installNodeAgentServices();

    auto& store = core::persistence::PreferencesStore::shared();
    const auto options = core::startup::windowOptionsFor(core::startup::readSavedWindowSize(store));

    // The start-up pages' own themes until the root view installs the user's.
    auto& themes = core::theme::ThemeManager::instance();
    themes.setThemes(core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::minimal, kStartupSeedColor),
                     core::theme::AppTheme::darkThemeFor(core::theme::AppThemeFamily::minimal, kStartupSeedColor));
    themes.setMode(running.launch.themeMode.value_or(core::theme::ThemeMode::system));

    auto& window = running.window;
    auto* menuBar = window.menuBar();
    const auto launch = running.launch;
    auto* gate = new AppStartupGateView(
        running.root,
        [language = launch.language] { return loadApplicationBootstrap(standardBootstrapSteps(language)); },
        [&window, menuBar, launch](core::state::ProviderContainer& scope, QWidget* parent) -> QWidget* {
          CorvaneAppOptions app;
          app.window = &window;
          app.menuBar = menuBar;
          app.quit = quitApplication;
          app.forcedThemeMode = launch.themeMode;
          return new CorvaneApp(scope, std::move(app), parent);
        },
        &window);
    window.setCentralWidget(gate);

    core::startup::applyWindowOptions(window, options);
    window.show();
    window.raise();
    window.activateWindow();
    Log::i(QString::fromUtf8("主窗口已显示"));

    QPointer<QSystemTrayIcon> tray = core::startup::installWindowTray(&window, quitApplication);
    QObject::connect(gate, &AppStartupGateView::applicationReady, gate, [tray](QWidget* application) {
      // The tray's texts follow the language like the window's.
      core::i18n::followTexts(application, [application, tray](const std::optional<core::i18n::I18nService>&) {
        if (auto* scope = core::state::findScope(application); scope != nullptr && tray) {
          const auto title = applicationTitle(*scope);
          core::startup::setWindowTrayTexts(
              tray, core::i18n::tr(scope, QStringLiteral("tray.show"), QStringLiteral("Show {app}"), {{"app", title}}),
              core::i18n::tr(scope, QStringLiteral("tray.quit"), QStringLiteral("Quit {app}"), {{"app", title}}));
        }
      });
      Log::i(QStringLiteral("CorvaneApp 已就绪"));
    });
    core::startup::WindowStateService::instance().init(&window, store, core::startup::closeBehaviourForDesktop(),
                                                       quitApplication);
  } catch (...) {
    Log::e(QString::fromUtf8("捕获到未处理的异步错误"), LogError::of(std::current_exception()), true);
  }
}

}  // namespace

void quitApplication() { QCoreApplication::exit(0); }

void reportFrameworkError(const QString& text, const LogError& error) {
  if (text.contains(QLatin1String(kIgnoredFrameworkError))) {
    return;
  }
  Log::e(QString::fromUtf8("Tessel 框架捕获到未处理错误"), error, true);
  // The toolkit's own presentation: the text on the console.
  std::fprintf(stderr, "%s\n", qPrintable(text));
}

AppLaunchOptions parseLaunchOptions(const QStringList& arguments, const QProcessEnvironment& environment) {
  AppLaunchOptions options;
  options.language = languageNamed(environment.value(QStringLiteral("CORVANE_LANGUAGE")));
  options.themeMode = themeNamed(environment.value(QStringLiteral("CORVANE_THEME")));
  for (const QString& argument : arguments) {
    if (argument.startsWith(QLatin1String("--language="))) {
      if (const auto language = languageNamed(argument.section(QLatin1Char('='), 1))) {
        options.language = language;
      }
    } else if (argument.startsWith(QLatin1String("--theme="))) {
      if (const auto mode = themeNamed(argument.section(QLatin1Char('='), 1))) {
        options.themeMode = mode;
      }
    }
  }
  return options;
}

int bootstrapApp(int argc, char** argv) {
  core::log::installSafeDebugPrint();
  CorvaneApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  // Closing the window hides it (or, without a tray, quits through the window state service).
  QApplication::setQuitOnLastWindowClosed(false);

  auto running = std::make_unique<Running>();
  const auto environment = QProcessEnvironment::systemEnvironment();
  running->launch = parseLaunchOptions(QCoreApplication::arguments(), environment);
  // Mode system's light or dark, high contrast and reduced motion follow the desktop live.
  core::theme::followDesktopAppearance(environment, &application);
  QTimer::singleShot(0, &application, [&running] { startUp(*running); });
  const int code = QApplication::exec();
  // Let the queued log lines reach the file, then leave without tearing down the process-wide
  // services: the connector's channel and the node agent are not ours to stop on Quit.
  core::async::drainEvents();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace app
