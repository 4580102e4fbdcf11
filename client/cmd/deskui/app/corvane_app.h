#pragma once

// The root view that the start-up gate shows once the texts are loaded: theme and locale, the
// application menu, the window-wide shortcuts, the router, and around the router's page area
// the app-wide listeners (feedback, plugin channels, sign-in, storage set-up).

#include "app/app_route_table.h"
#include "core/state/container.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_prefs.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenuBar;
class QShortcut;

namespace core::feedback {
class AppFeedbackListener;
}
namespace features::agent {
class GlobalSpeechWakeListener;
}

namespace app {

class PluginChannelInitializer;
class ReturnGateHold;

struct CorvaneAppOptions final {
  // The window whose title, shortcuts and menu bar the root view owns.
  QWidget* window = nullptr;
  QMenuBar* menuBar = nullptr;
  // The Quit item: ends the process with exit code 0 at once.
  std::function<void()> quit;
  // The About item; none: the toolkit's standard about dialog.
  std::function<void()> about;
  // Shown instead of the stored theme mode, without storing it (screenshots).
  std::optional<core::theme::ThemeMode> forcedThemeMode;
  // Records route visits; none: the shared telemetry reporter.
  RouteTelemetryTracker::Recorder recordRouteVisit;
  // Decides the plugin channels; none: the shared PluginChannelManager.
  std::function<std::unique_ptr<PluginChannelInitializer>(QObject* parent)> pluginChannels;
};

// The application title: "app.title", else "Corvane".
[[nodiscard]] QString applicationTitle(core::state::ProviderContainer& scope);

class CorvaneApp final : public QWidget {
  Q_OBJECT

 public:
  // scope: the bootstrap scope (language and texts overridden); it must outlive the view.
  CorvaneApp(core::state::ProviderContainer& scope, CorvaneAppOptions options, QWidget* parent = nullptr);
  ~CorvaneApp() override;

  [[nodiscard]] AppRouter& appRouter() { return *router_; }
  [[nodiscard]] core::router::Router& router() { return router_->router(); }
  [[nodiscard]] const QList<QAction*>& menuActions() const { return menuActions_; }
  [[nodiscard]] const QList<QShortcut*>& shortcuts() const { return shortcuts_; }
  [[nodiscard]] PluginChannelInitializer& pluginChannels() { return *pluginChannels_; }
  [[nodiscard]] QWidget* pageArea() const { return pageArea_; }

  // Re-evaluates what depends on storage set-up and sign-in: the guard and the plugin channels.
  void refreshAccess();

 private:
  void setupTheme();
  void setupMenuBarTheme();
  void setupTexts();
  void setupRouter();
  void setupPageArea();
  void setupFeedback();
  void setupShortcuts();
  void installMenu();
  void navigate(const QString& location);

  core::state::ProviderContainer* scope_;
  CorvaneAppOptions options_;
  core::theme::ThemeBinding themeBinding_;
  core::state::ProviderSubscription localeSubscription_;
  core::state::ProviderSubscription textsSubscription_;
  core::state::ProviderSubscription insetSubscription_;
  std::unique_ptr<AppRouter> router_;
  QPointer<features::agent::GlobalSpeechWakeListener> wake_;
  QPointer<core::feedback::AppFeedbackListener> feedback_;
  std::unique_ptr<PluginChannelInitializer> pluginChannels_;
  QList<QAction*> menuActions_;
  QList<QShortcut*> shortcuts_;
  QWidget* pageArea_ = nullptr;
  std::vector<core::state::ProviderSubscription> access_;
  std::unique_ptr<ReturnGateHold> returnGate_;
  // The session's telemetry ends with it.
  core::state::ProviderSubscription telemetrySession_;
};

}  // namespace app
