#pragma once

// The application's installed themes: the light and dark theme of the chosen family,
// the mode that picks one, and the text scale. Installing restyles every open window.

#include "core/theme/app_theme.h"

#include <QObject>

#include <memory>
#include <optional>

namespace core::theme {

// The user's text size choice; medium leaves the system's text scale unchanged.
enum class FontScale { medium };

// The text scale of the application from the system's scale (none when the platform
// reports none: no scaling) and the user's choice.
[[nodiscard]] double combineSystemTextScaler(std::optional<double> systemScale, FontScale fontScale);

class ThemeManager final : public QObject {
  Q_OBJECT

 public:
  static ThemeManager& instance();

  void setThemes(ThemeData light, ThemeData dark);
  void setMode(ThemeMode mode);
  // The operating system's appearance, followed in mode system.
  void setSystemBrightness(Brightness brightness);
  void setTextScale(double scale);
  // The platform's accessibility wishes: no animations, high contrast. Views re-read them
  // on themeChanged. "No animations" is the client's one reduced-motion flag
  // (reduced_motion.h); setting either place is the same.
  void setAnimationsDisabled(bool disabled);
  void setHighContrast(bool highContrast);
  [[nodiscard]] bool animationsDisabled() const;
  [[nodiscard]] bool highContrast() const { return highContrast_; }

  [[nodiscard]] ThemeMode mode() const { return mode_; }
  [[nodiscard]] double textScale() const { return textScale_; }
  [[nodiscard]] Brightness systemBrightness() const { return systemBrightness_; }
  // The theme on screen: light, dark, or the one matching the system in mode system.
  [[nodiscard]] std::shared_ptr<const ThemeData> current() const;

 signals:
  void themeChanged();

 private:
  ThemeManager();
  void install();
  // The theme that mode and system appearance pick (installed by install()).
  [[nodiscard]] std::shared_ptr<const ThemeData> chosen() const;

  std::shared_ptr<const ThemeData> light_;
  std::shared_ptr<const ThemeData> dark_;
  ThemeMode mode_ = ThemeMode::system;
  Brightness systemBrightness_ = Brightness::light;
  double textScale_ = 1.0;
  bool highContrast_ = false;
  std::shared_ptr<const ThemeData> installed_;
  double installedScale_ = 0;
};

}  // namespace core::theme
