#pragma once

// The frame of every local plugin's settings page: an app bar with the back button, the plugin's
// icon tile, its name, a connection indicator and the run-status badge, then the tab bar and the
// tab views (built when shown, destroyed when left). A page states only what differs from the
// others in a PluginPageSpec; pages pushed from a tab (detail views) cover the frame until their
// own back button pops them.

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/plugins/domain/plugin_models.h"
#include "features/plugins/presentation/plugin_navigation.h"

class QLabel;
class QStackedLayout;
class QToolButton;

namespace core::widgets {
class LazyTabView;
}

namespace features::plugin_manager {

class PluginSettingsFrame;
class PluginStatusBadge;

// A text of the text table: the key and the text shown without a table.
struct PluginText final {
  QString key;
  QString fallback;
};

struct PluginTabSpec final {
  QString glyph;  // a Material icon name
  PluginText label;
  // The tab's view for the page's plugin; a tab without one is not shown.
  std::function<QWidget*(const InstalledPlugin&)> build;
};

// Either the live state of the plugin's channel or a fixed indicator.
struct PluginIndicatorSpec final {
  // Set on a page that shows its channel: watches the channel and tells whether there is one.
  std::function<bool(PluginSettingsFrame&)> watchChannel;
  // Channel present, or the fixed indicator.
  QString glyph = QStringLiteral("bolt");
  PluginText label;
  PluginText tooltip;
  // Channel absent.
  QString offGlyph = QStringLiteral("link_off");
  PluginText offLabel;
  PluginText offTooltip;
};

struct PluginPageSpec final {
  QString objectName;
  QString glyph;  // the app bar's icon tile
  std::vector<PluginTabSpec> tabs;
  PluginIndicatorSpec indicator;
  PluginText backTooltip{QStringLiteral("common.back"), QStringLiteral("返回")};
  bool elideName = true;
  // Runs once when the page finds its scope: the page's operation listener.
  std::function<void(PluginSettingsFrame&)> attach;
};

class PluginSettingsFrame : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  PluginSettingsFrame(InstalledPlugin plugin, PluginPageSpec spec, PluginNavigation navigation,
                      QWidget* parent = nullptr);
  ~PluginSettingsFrame() override;

  [[nodiscard]] const InstalledPlugin& plugin() const { return plugin_; }
  void setPlugin(InstalledPlugin plugin);
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }
  // The tabs shown, in order, by their label keys.
  [[nodiscard]] QStringList tabKeys() const;
  [[nodiscard]] bool showsChannel() const { return connected_.has_value() && *connected_; }
  [[nodiscard]] QLabel* indicatorLabel() const { return indicatorText_; }
  [[nodiscard]] PluginStatusBadge* badge() const { return badge_; }

  // Covers the frame with a page (a detail view) until popPage; the frame owns it.
  void pushPage(QWidget* page);
  void popPage();
  [[nodiscard]] QWidget* topPage() const;
  // The frame that holds widget, or null.
  [[nodiscard]] static PluginSettingsFrame* of(const QWidget* widget);

  // For PluginIndicatorSpec::watchChannel.
  template <class P>
  bool watchChannel(const P& channelProvider) {
    return watch(channelProvider) != nullptr;
  }

  // The operation listener of the page's operation provider: a message is posted once as a
  // success and an error once as an error, each then cleared, while the page is shown.
  template <class P>
  void followOperations(const P& operationProvider) {
    listen(operationProvider, [this, &operationProvider](const auto& state) {
      using Notifier = typename P::NotifierType;
      if constexpr (requires(Notifier & n) { n.clearMessage(); }) {
        if (state.message) {
          postSuccess(*state.message);
          read(operationProvider.notifier()).clearMessage();
        } else if (state.error) {
          postError(*state.error);
          read(operationProvider.notifier()).clearMessage();
        }
      }
    });
  }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void setupAppBar();
  void setupTabs();
  void applyIndicator();
  void postSuccess(const QString& text);
  void postError(const QString& text);

  InstalledPlugin plugin_;
  PluginPageSpec spec_;
  PluginNavigation navigation_;
  QStackedLayout* stack_ = nullptr;
  QWidget* main_ = nullptr;
  QLabel* name_ = nullptr;
  QWidget* indicator_ = nullptr;
  QLabel* indicatorIcon_ = nullptr;
  QLabel* indicatorText_ = nullptr;
  PluginStatusBadge* badge_ = nullptr;
  core::widgets::LazyTabView* tabs_ = nullptr;
  QStringList tabKeys_;
  std::optional<bool> connected_;
  std::optional<core::i18n::I18nService> table_;
  std::vector<QPointer<QWidget>> pages_;
};

// A pushed page's app bar: a back button that pops the page, the title and optional actions.
[[nodiscard]] QWidget* pluginDetailAppBar(QWidget* page, const QString& title, const QList<QWidget*>& actions = {});

}  // namespace features::plugin_manager
