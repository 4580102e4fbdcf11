#include "app/app_main.h"

#include "core/async/frame.h"
#include "core/theme/reduced_motion.h"

#include "app/app_services.h"
#include "app/bootstrap.h"
#include "app/corvane_app.h"
#include "app/launcher/app_module_abi.h"
#include "app/root_access.h"
#include "app/startup_gate_view.h"
#include "app/startup_pages.h"
#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/file/app_dir.h"
#include "core/file/data_folder.h"
#include "core/file/file_error.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/app_log_service.h"
#include "core/log/log.h"
#include "core/persistence/preferences_store.h"
#include "core/persistence/save_file.h"
#include "core/persistence/unreadable_file.h"
#include "core/startup/first_frame.h"
#include "core/startup/single_instance.h"
#include "core/startup/startup_trace.h"
#include "core/startup/window_state_service.h"
#include "core/startup/window_tray.h"
#include "core/state/consumer.h"
#include "core/theme/desktop_settings_portal.h"
#include "core/theme/theme_manager.h"
#include "core/theme/theme_prefs.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/wheel_guard.h"
#include "features/voice/data/voice_platform_loader.h"

#include <QApplication>
#include <QMainWindow>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QEvent>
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
  explicit Running(QMainWindow& shown) : window(shown) {}

  core::state::ProviderContainer root{rootScopeOverrides()};
  // The program's window, on screen with its splash when the application starts.
  QMainWindow& window;
  AppLaunchOptions launch;
  // When the program's splash came on screen (QElapsedTimer's reference clock), none when unknown.
  long long splashShownAtMs = -1;
  // The program holds the data directory and brings the window forward on another App's start.
  bool programHoldsDataDirectory = false;
  // The program's lines from before the log ran, for the log file.
  std::vector<core::log::LogEvent> programLines;
  std::unique_ptr<core::startup::SingleInstance> instance;
  // Why the data directory cannot be used, while it cannot; the start-up gate fails with it.
  std::exception_ptr dataDirectoryError;
  bool recheckDataDirectory = false;  // the gate's first run takes the check start-up made
  std::shared_ptr<core::async::Completer<>> firstFrame = std::make_shared<core::async::Completer<>>();
  QPointer<QSystemTrayIcon> tray;
  // The text faces opened behind the splash, held until the home page has been painted.
  std::vector<QFont> openedFaces;
};

// Every failed save goes to the log; the first of the run is also shown, once there is a window
// to show it in (a save at quit is only logged).
void reportSaveFailures(Running& running) {
  core::persistence::setSaveFailureReporter([&running](const core::persistence::SaveFailure& failure) {
    Log::e(QString::fromUtf8("%1 无法写入（%2），本次更改只在本次运行中有效")
               .arg(QFileInfo(failure.path).fileName(), failure.reason));
    if (!failure.firstOfRun) {
      return;
    }
    core::async::post(&running.window, [&running] {
      if (!running.window.isVisible()) {
        return;
      }
      running.root.read(core::feedback::appFeedbackProvider.notifier())
          .localError(core::i18n::tr(&running.root, QStringLiteral("core.save_failed"),
                                     QString::fromUtf8("设置无法保存：磁盘可能已满，或数据文件夹不可写。本次的更改只在本次运行中有效。")),
                      std::nullopt, std::nullopt, core::feedback::AppFeedbackDataState::existingResultsPreserved);
    });
  });
}

// Logs once when the home page has first been painted: the start-up is over for the user there
// (bench/startup measures to this line).
class HomePageFirstPaint final : public QObject {
 public:
  HomePageFirstPaint(QObject* parent, std::function<void()> painted) : QObject(parent), painted_(std::move(painted)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("home_page")) {
      qApp->removeEventFilter(this);
      // One turn later: the frame holding that paint has gone to the screen.
      core::startup::markStartup("home page painted");
      core::async::post(this, [this] {
        Log::i(QString::fromUtf8("首页已可用"));
        if (painted_) {
          painted_();
        }
        deleteLater();
      });
    }
    return false;
  }

 private:
  std::function<void()> painted_;
};

// Once per file: its name and the name it is kept under (whole paths would be redacted).
void logSetAsideFiles() {
  core::persistence::setSetAsideReporter([](const core::persistence::SetAsideFile& file) {
    const QString name = QFileInfo(file.path).fileName();
    Log::w(file.keptAs ? QString::fromUtf8("%1 无法读取（%2），已另存为 %3，改用默认值")
                             .arg(name, file.reason, QFileInfo(*file.keptAs).fileName())
                       : QString::fromUtf8("%1 无法读取（%2）且无法移开，本次运行不写入它").arg(name, file.reason));
  });
}

// Brings the window of this App to the front, also when it was closed to the tray or minimised.
void showInFront(QWidget& window) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

// Before the log opens its files: a second App on the same data directory asks the first to
// show its window and leaves, having written nothing.
void takeTheDataDirectory(Running& running, const QString& dataDirectory) {
  if (running.instance || running.programHoldsDataDirectory) {
    return;
  }
  const QString folder = QDir(dataDirectory).filePath(QStringLiteral("tmp"));
  auto instance = std::make_unique<core::startup::SingleInstance>(folder, QStringLiteral("corvane"));
  switch (instance->acquire()) {
    case core::startup::SingleInstance::Outcome::first:
      QObject::connect(instance.get(), &core::startup::SingleInstance::activationRequested, &running.window,
                       [&running] {
                         Log::i(QString::fromUtf8("另一个 Corvane 启动，显示已有窗口"));
                         showInFront(running.window);
                       });
      running.instance = std::move(instance);
      return;
    case core::startup::SingleInstance::Outcome::handedOver:
      Log::i(QString::fromUtf8("Corvane 已在运行，已显示它的窗口"));
      break;
    case core::startup::SingleInstance::Outcome::otherNotAnswering:
      Log::w(QString::fromUtf8("Corvane 已在运行但没有响应，本进程退出"));
      break;
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

// The data directory and the start of file logging. The window opens even when the data
// directory cannot be made or written: the sequence as described stops before any window, which
// leaves a process nobody can see or end. The failure page names the folder and the reason
// instead, and its retry checks again. Answers whether the data directory is usable.
QCoro::Task<bool> prepareDataDirectory(Running& running) {
  std::optional<QString> base;
  try {
    base = co_await core::file::AppDir::ensureBasePath();
    if (!base) {
      throw core::file::DataDirectoryError(QString(), core::file::DataDirectoryProblem::noHomeFolder);
    }
  } catch (...) {
    running.dataDirectoryError = std::current_exception();
    QString reason;
    try {
      throw;
    } catch (const core::file::DataDirectoryError& e) {
      reason = QStringLiteral(" (") + core::file::dataDirectoryProblemText(e.problem(), e.systemError()) +
               QStringLiteral("): ") + e.folder();
    } catch (...) {
    }
    Log::e(QString::fromUtf8("数据目录不可用，本次运行不保存任何数据") + reason, LogError::of(std::current_exception()),
           true);
    co_return false;
  }
  running.dataDirectoryError = nullptr;
  takeTheDataDirectory(running, *base);
  try {
    core::log::AppLogService::instance().startFileLogging(base);
    // The program's lines were on the console already; the file gets them once.
    for (const auto& line : std::exchange(running.programLines, {})) {
      core::log::AppLogService::instance().output().outputToFile(core::log::formatLogEvent(line, std::nullopt));
    }
  } catch (...) {
    Log::e(QString::fromUtf8("日志文件不可用，日志仅输出到控制台"), LogError::of(std::current_exception()), true);
  }
  logSetAsideFiles();
  reportSaveFailures(running);
  // The appearance choices live in the data folder with the rest.
  core::theme::useThemePrefsDataFolder(*base);
  co_return true;
}

// The rest of the log's start (its settings copy, written and synced, and the retention pass).
QCoro::Task<> finishLogStart() {
  try {
    co_await core::log::AppLogService::instance().finishStart();
  } catch (...) {
    Log::e(QString::fromUtf8("日志文件不可用，日志仅输出到控制台"), LogError::of(std::current_exception()), true);
  }
}

// The gate's preparation: it waits for the window's first frame, then fails at once with the
// data directory's problem while there is one (a retry checks again), else runs the bootstrap.
AppStartupGateView::Gate::Loader startupLoader(Running& running) {
  return core::async::bindFrame(
      [](auto* running) -> QCoro::Task<AppBootstrapSnapshot> {
        co_await running->firstFrame->wait();
        if (running->dataDirectoryError && std::exchange(running->recheckDataDirectory, true)) {
          if (co_await prepareDataDirectory(*running)) {
            co_await finishLogStart();
          }
        }
        running->recheckDataDirectory = true;
        if (running->dataDirectoryError) {
          std::rethrow_exception(running->dataDirectoryError);
        }
        auto snapshot = co_await loadApplicationBootstrap(standardBootstrapSteps(running->launch.language));
        // The splash usually has time left here: the home page's first layout need not open the faces.
        running->openedFaces = openStartupTextFaces();
        core::startup::markStartup("text faces opened");
        co_return snapshot;
      },
      &running);
}

// What comes after the window's first frame: the tray, the window state service, the rest of
// the log's start, and then the gate's preparation.
void afterTheFirstFrame(Running& running) {
  core::startup::markStartup("gate's first frame");
  auto& window = running.window;
  // The tray's and the menu's Quit wait for the saves on their way, as the close button does.
  running.tray = core::startup::installWindowTray(&window, [] { core::startup::WindowStateService::instance().quit(); });
  core::startup::WindowStateService::instance().init(&window, core::persistence::PreferencesStore::shared(),
                                                     core::startup::closeBehaviourForDesktop(), quitApplication);
  [](Running& r) -> QCoro::Task<> {
    if (!r.dataDirectoryError) {
      co_await finishLogStart();
    }
  }(running);
  running.firstFrame->complete();
}

// The window is on screen with the program's splash: the data directory, file logging, the
// start-up themes and the gate with its own splash (the same picture) come first; the rest waits
// for the gate's first frame.
QCoro::Task<> startUp(Running& running) {
  try {
    co_await prepareDataDirectory(running);
    core::startup::markStartup("data directory ready");
    installNodeAgentServices();

    // The start-up pages' own themes until the root view installs the user's.
    installStartupThemes(running.launch.themeMode.value_or(core::theme::ThemeMode::system));

    auto& window = running.window;
    const auto launch = running.launch;
    // Counted up to now, not to the application's start: the minimum splash time is the time on
    // screen, and the steps since the application took the window belong to it.
    core::async::Duration splashShownBefore{0};
    if (running.splashShownAtMs >= 0) {
      QElapsedTimer now;
      now.start();
      splashShownBefore = core::async::Duration(std::max(0LL, now.msecsSinceReference() - running.splashShownAtMs));
    }
    auto* gate = new AppStartupGateView(
        running.root, startupLoader(running),
        [&window, launch](core::state::ProviderContainer& scope, QWidget* parent) -> QWidget* {
          CorvaneAppOptions app;
          app.window = &window;
          // Made only now: the menu bar loads the toolkit's image plugins, which the splash does not need.
          app.menuBar = window.menuBar();
          app.quit = [] { core::startup::WindowStateService::instance().quit(); };
          app.forcedThemeMode = launch.themeMode;
          return new CorvaneApp(scope, std::move(app), parent);
        },
        &window, core::startup::kMinimumSplashTime, core::startup::kStartupTimeLimit, splashShownBefore);
    window.setCentralWidget(gate);
    core::startup::markStartup("start-up gate shown");
    new HomePageFirstPaint(&window, [&running] { running.openedFaces.clear(); });
    core::startup::afterFirstFrame(&window, [&running] { afterTheFirstFrame(running); });

    QObject::connect(gate, &AppStartupGateView::applicationReady, gate, [&running](QWidget* application) {
      // The tray's texts follow the language like the window's.
      core::i18n::followTexts(application, [application, &running](const std::optional<core::i18n::I18nService>&) {
        if (auto* scope = core::state::findScope(application); scope != nullptr && running.tray) {
          const auto title = applicationTitle(*scope);
          core::startup::setWindowTrayTexts(
              running.tray,
              core::i18n::tr(scope, QStringLiteral("tray.show"), QStringLiteral("Show {app}"), {{"app", title}}),
              core::i18n::tr(scope, QStringLiteral("tray.quit"), QStringLiteral("Quit {app}"), {{"app", title}}));
        }
      });
      // A close kept for a record's write, with no saving dialog to say it, is said by the app.
      core::startup::WindowStateService::instance().setTeller([application = QPointer<QWidget>(application)](const QString& text) {
        if (auto* scope = application ? core::state::findScope(application) : nullptr) {
          scope->read(core::feedback::appFeedbackProvider.notifier()).info(text);
        }
      });
      Log::i(QStringLiteral("CorvaneApp 已就绪"));
      core::startup::markStartup("root view built");
    });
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

namespace {
std::unique_ptr<Running>& running() {
  static std::unique_ptr<Running> instance;
  return instance;
}

core::log::LogLevel levelOf(launcher::LaunchLogLevel level) {
  switch (level) {
    case launcher::LaunchLogLevel::warning:
      return core::log::LogLevel::warning;
    case launcher::LaunchLogLevel::error:
      return core::log::LogLevel::error;
    case launcher::LaunchLogLevel::info:
      break;
  }
  return core::log::LogLevel::info;
}
}  // namespace

void startApplication(const launcher::AppLaunch& launch) {
  core::startup::markStartup("application module loaded");
  core::log::installSafeDebugPrint();
  // A file picker given no folder opens in the working folder: make that where the user's files are.
  if (const auto folder = core::file::userFilesFolder()) {
    QDir::setCurrent(*folder);
  }
  auto& current = running();
  current = std::make_unique<Running>(*launch.window);
  current->programHoldsDataDirectory = launch.holdsDataDirectory;
  current->splashShownAtMs = launch.splashShownAtMs;
  for (int i = 0; i < launch.earlyLineCount; ++i) {
    core::log::LogEvent event;
    event.level = levelOf(launch.earlyLines[i].level);
    event.message = QString::fromUtf8(launch.earlyLines[i].text);
    event.time = QDateTime::fromMSecsSinceEpoch(launch.earlyLines[i].msecsSinceEpoch);
    current->programLines.push_back(std::move(event));
  }
  const auto environment = QProcessEnvironment::systemEnvironment();
  current->launch = parseLaunchOptions(QCoreApplication::arguments(), environment);
  // Mode system's light or dark, high contrast and reduced motion follow the desktop live.
  core::theme::followDesktopAppearance(environment, qApp);
  core::widgets::guardWheelInScrollAreas();
  core::widgets::installAccessibleActions();
  startUp(*current);
}

void logProgramLine(launcher::LaunchLogLevel level, const QString& text) {
  switch (levelOf(level)) {
    case core::log::LogLevel::warning:
      Log::w(text);
      break;
    case core::log::LogLevel::error:
      Log::e(text);
      break;
    default:
      Log::i(text);
      break;
  }
}

void reportEscapedError(const std::exception_ptr& error) {
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
  }
  reportFrameworkError(text, LogError::of(error));
}

void finishApplication() {
  // Let the queued log lines reach the file, then leave without tearing down the process-wide
  // services: the connector's channel and the node agent are not ours to stop on Quit.
  core::async::drainEvents();
  // The voice pipelines closed at quit stop on threads of their own; the process does not end under
  // them (a stop that hangs is left after the limit).
  (void)features::voice::waitForPipelineTeardowns(std::chrono::seconds(10));
  if (auto& current = running()) {
    current->instance.reset();  // the data directory is free for the next App at once
  }
}

}  // namespace app
