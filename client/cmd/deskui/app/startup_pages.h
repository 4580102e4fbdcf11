#pragma once

// The two pages of the start-up gate. They stand on their own: no texts, theme settings or
// node agent are ready while they show, so their texts are fixed and bilingual and their
// colours follow the system's light or dark setting only.

#include "core/theme/app_theme.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <vector>

class QPushButton;

namespace app {

// The seed of the start-up pages' own light and dark themes.
inline constexpr unsigned kStartupSeedColor = 0xFF5B5BD6u;

// Installs the start-up pages' themes: the plain scheme of their seed in light and dark, of
// neither family (the user's family is read later, by the root view), chosen by the mode.
void installStartupThemes(core::theme::ThemeMode mode);

// Opens the font faces of the installed theme's text styles (each weight's face is a large file,
// read on its first use) and answers fonts that hold them open while they are kept.
[[nodiscard]] std::vector<QFont> openStartupTextFaces();

// The failure page's fixed bilingual texts, and the one announcement of both.
struct StartupFailureText final {
  QString title;
  QString message;
  QString spoken;
};
// What the page says for a failure: the folder and the reason when the data directory cannot
// be used, else the general "startup failed" texts.
[[nodiscard]] StartupFailureText describeStartupFailure(const std::exception_ptr& error);

// A diagonal gradient from the top-left to the bottom-right corner.
class StartupBrandPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit StartupBrandPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The brand mark on the brand panel; nothing to press.
class StartupSplashPage final : public QWidget {
  Q_OBJECT

 public:
  explicit StartupSplashPage(QWidget* parent = nullptr);
};

class StartupFailurePage final : public QWidget {
  Q_OBJECT

 public:
  // retry runs on every press of the retry button (always enabled).
  explicit StartupFailurePage(std::function<void()> retry, QWidget* parent = nullptr);
  StartupFailurePage(std::function<void()> retry, const StartupFailureText& text, QWidget* parent = nullptr);

  [[nodiscard]] QPushButton* retryButton() const { return retry_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPushButton* retry_;
  std::function<void()> fitLabels_;
};

}  // namespace app
