#include "app/launcher/launcher.h"

#include "app/launcher/app_module_abi.h"
#include "app/launcher/launcher_splash.h"
#include "core/file/data_folder.h"
#include "core/startup/single_instance.h"
#include "core/startup/window_geometry.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace app::launcher {
namespace {

const AppModuleTable* loadedModule = nullptr;

std::vector<LaunchLogLine>& earlyLines() {
  static std::vector<LaunchLogLine> lines;
  return lines;
}

// The texts of the early lines stay for the life of the process: the application reads them.
std::vector<std::unique_ptr<QByteArray>>& earlyTexts() {
  static std::vector<std::unique_ptr<QByteArray>> texts;
  return texts;
}

// The application log's console format: grey timestamp, coloured level, message.
void printLine(LaunchLogLevel level, const QDateTime& time, const QString& text) {
  const char* name = level == LaunchLogLevel::error ? "ERROR" : level == LaunchLogLevel::warning ? "WARN " : "INFO ";
  const int colour = level == LaunchLogLevel::error ? 196 : level == LaunchLogLevel::warning ? 198 : 253;
  const QByteArray stamp = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
  std::fprintf(stderr, "\x1B[38;5;246m%s  \x1B[0m\x1B[38;5;%dm%s \x1B[0m\x1B[38;5;246m - \x1B[0m%s\n", stamp.constData(),
               colour, name, text.toUtf8().constData());
  std::fflush(stderr);
}

// Until the application runs, a line goes to the console at once and into the application's log
// file once that is open.
void logLine(LaunchLogLevel level, const QString& text) {
  if (loadedModule != nullptr) {
    loadedModule->log(level, text.toUtf8().constData());
    return;
  }
  const QDateTime now = QDateTime::currentDateTime();
  printLine(level, now, text);
  earlyTexts().push_back(std::make_unique<QByteArray>(text.toUtf8()));
  earlyLines().push_back(LaunchLogLine{level, now.toMSecsSinceEpoch(), earlyTexts().back()->constData()});
}

// Errors that escape an event handler end up here instead of ending the process.
class LauncherApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      report(std::current_exception());
    }
    return false;
  }

 private:
  static void report(const std::exception_ptr& error) {
    if (loadedModule != nullptr) {
      loadedModule->reportFrameworkError(error);
      return;
    }
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
    }
  }
};

void showInFront(QWidget& window) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

// Before any window: a second App on the same data folder asks the first to show its window and
// leaves. None when the folder cannot be had now; the application reports that later.
std::unique_ptr<core::startup::SingleInstance> takeTheDataFolder(const std::optional<QString>& folder) {
  if (!folder) {
    return nullptr;
  }
  const QString tmp = QDir(*folder).filePath(QStringLiteral("tmp"));
  if (!QDir().mkpath(tmp)) {
    return nullptr;
  }
  auto instance = std::make_unique<core::startup::SingleInstance>(tmp, QStringLiteral("corvane"));
  switch (instance->acquire()) {
    case core::startup::SingleInstance::Outcome::first:
      return instance;
    case core::startup::SingleInstance::Outcome::handedOver:
      logLine(LaunchLogLevel::info, QString::fromUtf8("Corvane 已在运行，已显示它的窗口"));
      break;
    case core::startup::SingleInstance::Outcome::otherNotAnswering:
      logLine(LaunchLogLevel::warning, QString::fromUtf8("Corvane 已在运行但没有响应，本进程退出"));
      break;
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

// The saved window size of the preferences, read without touching the file: the application's
// preferences store reads it properly (and keeps a damaged file aside) later.
std::optional<QSizeF> savedWindowSize(const std::optional<QString>& folder) {
  if (!folder) {
    return std::nullopt;
  }
  QFile file(QDir(*folder).filePath(QStringLiteral("preferences.json")));
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object();
  const auto number = [&values](const QString& key) -> std::optional<double> {
    const QJsonObject entry = values.value(key).toObject();
    const QJsonValue value = entry.value(QStringLiteral("value"));
    if (entry.value(QStringLiteral("type")).toString() != QLatin1String("double") || !value.isDouble()) {
      return std::nullopt;
    }
    return value.toDouble();
  };
  const auto width = number(core::startup::kWindowWidthKey);
  const auto height = number(core::startup::kWindowHeightKey);
  if (!width || !height) {
    return std::nullopt;
  }
  return QSizeF(*width, *height);
}

// Runs fn one turn after the window's first expose (its first frame painted), or after a second
// when no expose comes.
class FirstFrame final : public QObject {
 public:
  FirstFrame(QWidget& window, std::function<void()> fn) : QObject(&window), fn_(std::move(fn)) {
    window.winId();
    QWindow* handle = window.windowHandle();
    if (handle != nullptr && !handle->isExposed()) {
      handle->installEventFilter(this);
    } else {
      QTimer::singleShot(0, this, [this] { run(); });
    }
    QTimer::singleShot(1000, this, [this] { run(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] { run(); });
    }
    return false;
  }

 private:
  void run() {
    if (auto fn = std::exchange(fn_, nullptr)) {
      fn();
    }
  }

  std::function<void()> fn_;
};

// Loads the application beside the program; none, with the reason in `why`, when it cannot.
const AppModuleTable* loadApplication(QString& why) {
  const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kAppModuleFileName));
  void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? QString::fromLocal8Bit(error) : path;
    return nullptr;
  }
  auto* entry = reinterpret_cast<AppModuleEntry>(::dlsym(handle, kAppModuleEntryName));
  const AppModuleTable* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr || table->abiVersion != kAppModuleAbiVersion || !table->complete()) {
    why = path + QStringLiteral(": not this build's application module");
    return nullptr;
  }
  return table;
}

void startApplication(QMainWindow& window, LauncherSplash& splash, bool holdsDataFolder, long long splashShownAtMs) {
  QString why;
  const AppModuleTable* table = loadApplication(why);
  if (table == nullptr) {
    logLine(LaunchLogLevel::error, QString::fromUtf8("应用程序库无法加载：") + why);
    splash.showFailure(QString::fromUtf8("Corvane 无法加载它的应用程序库，请重新安装 Corvane。\n"
                                         "Corvane could not load its application library. Please reinstall it.\n\n") +
                       why);
    // Nothing else can close this window: closing it ends the program.
    QApplication::setQuitOnLastWindowClosed(true);
    return;
  }
  loadedModule = table;
  AppLaunch launch;
  launch.abiVersion = kAppModuleAbiVersion;
  launch.window = &window;
  launch.holdsDataDirectory = holdsDataFolder;
  launch.earlyLines = earlyLines().data();
  launch.earlyLineCount = static_cast<int>(earlyLines().size());
  launch.splashShownAtMs = splashShownAtMs;
  table->start(launch);
}

}  // namespace

int runLauncher(int argc, char** argv) {
  LauncherApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  // Closing the window hides it (or, without a tray, quits through the application's window service).
  QApplication::setQuitOnLastWindowClosed(false);
  const auto environment = QProcessEnvironment::systemEnvironment();
  const auto folder = core::file::dataFolder();
  auto instance = takeTheDataFolder(folder);

  QMainWindow window;
  window.setObjectName(QStringLiteral("main_window"));
  window.setWindowTitle(QStringLiteral("Corvane"));
  auto* splash = new LauncherSplash(splashLookFor(QCoreApplication::arguments(), environment), &window);
  window.setCentralWidget(splash);
  core::startup::applyWindowOptions(window, core::startup::windowOptionsFor(savedWindowSize(folder)));
  window.show();
  window.raise();
  window.activateWindow();
  QElapsedTimer shown;
  shown.start();
  const long long splashShownAtMs = shown.msecsSinceReference();
  logLine(LaunchLogLevel::info, QString::fromUtf8("主窗口已显示"));
  if (instance) {
    QObject::connect(instance.get(), &core::startup::SingleInstance::activationRequested, &window, [&window] {
      logLine(LaunchLogLevel::info, QString::fromUtf8("另一个 Corvane 启动，显示已有窗口"));
      showInFront(window);
    });
  }
  const QPointer<LauncherSplash> splashGuard(splash);
  new FirstFrame(window, [&window, splashGuard, held = instance != nullptr, splashShownAtMs] {
    if (splashGuard) {
      startApplication(window, *splashGuard, held, splashShownAtMs);
    }
  });

  const int code = QApplication::exec();
  if (loadedModule != nullptr) {
    loadedModule->finish();
  }
  instance.reset();  // the data folder is free for the next App at once
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace app::launcher
