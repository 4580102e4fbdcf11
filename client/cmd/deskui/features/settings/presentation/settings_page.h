#pragma once

// The settings page: the account, storage, appearance, network, AI model, plugin and about
// sections in one scrolling list, and the pages they open stacked above it (back returns to the
// list where it was left).

#include <QWidget>

#include <functional>

namespace features::settings {

class SettingsNavigator;

class SettingsPage final : public QWidget {
  Q_OBJECT

 public:
  // push opens a location above this page (the plugin manager); none: the app's router, when the
  // page is inside a shell.
  explicit SettingsPage(std::function<void(const QString&)> push = {}, QWidget* parent = nullptr);

  [[nodiscard]] SettingsNavigator* navigator() const { return navigator_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SettingsNavigator* navigator_ = nullptr;
  bool followsShell_ = false;
};

}  // namespace features::settings
