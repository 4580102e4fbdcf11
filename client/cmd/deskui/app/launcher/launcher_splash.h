#pragma once

// The program's first frame: the start-up splash as the application draws it (the brand panel's
// gradient and the AI-core mark), drawn from pictures of the mark made at build time, so that it
// needs nothing but Qt. The application's own splash takes its place without a visible change.

#include <QImage>
#include <QProcessEnvironment>
#include <QStringList>
#include <QWidget>

namespace app::launcher {

// Which picture of the mark: the application's splash looks different in dark mode, with high
// contrast (no animation, a plain tile) and with reduced motion (no glow).
struct SplashLook final {
  bool dark = false;
  bool highContrast = false;
  bool reducedMotion = false;
  bool operator==(const SplashLook&) const = default;
};

// The look the application's splash takes in its first frame: the forced theme (--theme=,
// CORVANE_THEME), else the desktop's GTK settings, else the toolkit's palette; high contrast and
// reduced motion from the same settings (CORVANE_REDUCED_MOTION wins for motion).
[[nodiscard]] SplashLook splashLookFor(const QStringList& arguments, const QProcessEnvironment& environment);

// The resource name of the mark's picture for a look and a pixel ratio (1 or 2).
[[nodiscard]] QString splashMarkResource(const SplashLook& look, int pixelRatio);

class LauncherSplash final : public QWidget {
 public:
  explicit LauncherSplash(const SplashLook& look, QWidget* parent = nullptr);

  // Replaces the mark by a message (the application could not be loaded).
  void showFailure(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SplashLook look_;
  QImage mark_;
  int markRatio_ = 0;
  QString failure_;
};

}  // namespace app::launcher
