#pragma once

#include <QWidget>

#include <functional>

namespace features::settings {

// The settings page; until the area is built it shows what the area will do, and the entry to
// the plugin manager.
class SettingsPage final : public QWidget {
  Q_OBJECT

 public:
  // push opens a location above this page (the plugin manager); none: the entry does nothing.
  explicit SettingsPage(std::function<void(const QString&)> push = {}, QWidget* parent = nullptr);
};

}  // namespace features::settings
