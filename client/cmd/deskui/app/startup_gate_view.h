#pragma once

// The screen of the start-up gate: the splash while the preparation runs (at least 420 ms),
// the failure page when it fails or passes 60 s, and once it succeeds the application inside a
// scope of the root, in which the start-up language and texts are set. The gate stays for the life of the window.

#include "app/bootstrap.h"
#include "core/startup/app_startup_gate.h"
#include "core/state/container.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace core::state {
class ProviderScope;
}

namespace app {

class AppStartupGateView final : public QWidget {
  Q_OBJECT

 public:
  using Gate = core::startup::AppStartupGate<AppBootstrapSnapshot>;
  // Builds the application in the bootstrap scope (a child of root).
  using AppBuilder = std::function<QWidget*(core::state::ProviderContainer& scope, QWidget* parent)>;

  // Starts the preparation at once; root must outlive the view. splashShownBefore: how long the
  // program's splash (the same picture) has been on screen, counted towards the first minimum.
  AppStartupGateView(core::state::ProviderContainer& root, Gate::Loader loader, AppBuilder buildApp,
                     QWidget* parent = nullptr, core::async::Duration minimumSplash = core::startup::kMinimumSplashTime,
                     core::async::Duration timeLimit = core::startup::kStartupTimeLimit,
                     core::async::Duration splashShownBefore = core::async::Duration(0));
  ~AppStartupGateView() override;

  [[nodiscard]] Gate& gate() { return *gate_; }
  // The page on screen: the splash, the failure page or the bootstrap scope holding the application.
  [[nodiscard]] QWidget* currentPage() const { return current_; }
  [[nodiscard]] QWidget* application() const { return application_; }

 signals:
  // Once, when the application has been built.
  void applicationReady(QWidget* application);

 private:
  void showPhase(core::startup::StartupGatePhase phase);
  void replacePage(QWidget* page);

  core::state::ProviderContainer* root_;
  AppBuilder buildApp_;
  std::unique_ptr<Gate> gate_;
  QStackedLayout* stack_;
  QPointer<QWidget> current_;
  QPointer<QWidget> application_;
};

}  // namespace app
