#pragma once

// The page from which the user manages the local AI plugins: the installed plugins, the V1
// official market and, with experimental features on, the experimental market. It owns what
// every plugin operation shows while the page is open: the blocking progress overlay over the
// tabs (the top bar stays usable) and the relay of results into app-wide feedback.

#include "core/state/consumer.h"
#include "features/plugins/presentation/plugin_navigation.h"

#include <QPointer>

#include <optional>

class QLabel;
class QToolButton;

namespace core::router {
class Router;
}
namespace core::widgets {
class LazyTabView;
}

namespace features::plugin_manager {

class PluginSpinner;

// The overlay's label and accessible text: the stage message (or "处理中..."), and with a
// progress the label, "，" and the rounded percentage.
struct PluginOverlayTexts final {
  QString label;
  QString accessible;
};
[[nodiscard]] PluginOverlayTexts pluginOverlayTexts(const QString& processing, const std::optional<QString>& stage,
                                                    std::optional<double> progress);

// A scrim at 30 % over its parent with a card holding the progress indicator and the label. While
// shown it holds the keyboard focus that would land on anything it covers.
class PluginOperationOverlay final : public QWidget {
  Q_OBJECT

 public:
  // announced: one live-region container with the accessible text (the manager page's form).
  PluginOperationOverlay(bool announced, QWidget* parent);
  // Covers area from now on (a rebuilt area takes the overlay over, shown or not).
  void cover(QWidget* area);
  void setOperation(const QString& processing, const std::optional<QString>& stage, std::optional<double> progress);
  [[nodiscard]] QString labelText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  [[nodiscard]] bool covers(const QWidget* widget) const;

  bool announced_;
  QMetaObject::Connection focusWatch_;
  QWidget* card_ = nullptr;
  PluginSpinner* spinner_ = nullptr;
  QLabel* label_ = nullptr;
};

// A page's top bar: back, title, actions at the end.
[[nodiscard]] QWidget* pluginTopBar(QWidget* parent, const QString& title, const std::function<void()>& onBack,
                                    const QList<QWidget*>& actions, QLabel** titleLabel = nullptr);

class PluginManagerPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit PluginManagerPage(bool experimentalFeaturesEnabled, core::router::Router* router = nullptr,
                             QWidget* parent = nullptr);
  ~PluginManagerPage() override;

  [[nodiscard]] bool experimentalFeaturesEnabled() const { return experimental_; }
  // As a rebuild with another flag: the tab stays, clamped to the tabs there are.
  void setExperimentalFeaturesEnabled(bool enabled);
  [[nodiscard]] int tabCount() const;
  [[nodiscard]] int currentTab() const;
  void setCurrentTab(int index);
  [[nodiscard]] QWidget* currentTabContent() const;
  [[nodiscard]] PluginOperationOverlay* overlay() const { return overlay_; }
  void refresh();

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void setupTopBar();
  void setupTabs(int index);
  // The tab content takes no keyboard focus while an operation runs; the overlay stays above it.
  void coverContent(bool loading);

  bool experimental_;
  PluginNavigation navigation_;
  QWidget* body_ = nullptr;
  QPointer<core::widgets::LazyTabView> tabs_;
  PluginOperationOverlay* overlay_ = nullptr;
  bool covering_ = false;
  QLabel* title_ = nullptr;
  core::state::ProviderSubscription relay_;
};

}  // namespace features::plugin_manager
