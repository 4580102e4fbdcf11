#pragma once

#include <QWidget>

namespace features::settings {

// The settings page; until the area is built it shows what the area will do.
class SettingsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsPage(QWidget* parent = nullptr);
};

}  // namespace features::settings
