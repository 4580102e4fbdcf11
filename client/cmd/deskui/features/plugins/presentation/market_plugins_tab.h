#pragma once

// The market tabs of the plugin manager (the V1 official plugins, and with experimental features
// the other market plugins), and the install, update, uninstall and GPU audit flows that they
// share with the standalone market page. Every dialog closes before the operation it confirms.

#include "core/state/consumer.h"
#include "features/plugins/domain/plugin_models.h"
#include "features/plugins/presentation/plugin_navigation.h"

#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace features::plugin_manager {

class RoundedBox;

enum class MarketPluginView { v1Official, experimental };

// The flows on the operation state of the nearest scope of context.
struct PluginMarketFlows final {
  static void install(QWidget* context, const MarketPlugin& plugin);
  static void update(QWidget* context, const MarketPlugin& plugin);
  static void uninstall(QWidget* context, const MarketPlugin& plugin);
  static void showGpuAudit(QWidget* context);
};

// The search field of the market screens: leading search icon, a clear button while not empty.
[[nodiscard]] QLineEdit* marketSearchField(QWidget* parent, const QString& scopeWord);

class MarketPluginsTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  enum class Shown { none, loading, failure, empty, list };

  MarketPluginsTab(MarketPluginView view, PluginNavigation navigation, QWidget* parent = nullptr);

  [[nodiscard]] Shown shown() const { return shown_; }
  [[nodiscard]] QString failureText() const { return failureText_; }
  [[nodiscard]] QLineEdit* searchField() const { return search_; }
  [[nodiscard]] QList<MarketPlugin> shownPlugins() const { return shownPlugins_; }
  [[nodiscard]] bool showsErrorBanner() const { return banner_ != nullptr; }
  void refreshMarket();

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void setupNotice(QVBoxLayout* column);
  void setupSearch(QVBoxLayout* column);
  void showList(Shown shown, QWidget* content);
  void renderBanner(const std::optional<QString>& error, bool canRetry);
  void openPlugin(const MarketPlugin& plugin);

  MarketPluginView view_;
  PluginNavigation navigation_;
  QVBoxLayout* bannerSlot_ = nullptr;
  QWidget* banner_ = nullptr;
  std::optional<QString> bannerError_;
  bool bannerRetry_ = false;
  QLineEdit* search_ = nullptr;
  QString searchText_;
  QLabel* notice_ = nullptr;
  RoundedBox* noticeBox_ = nullptr;
  QVBoxLayout* listSlot_ = nullptr;
  QWidget* list_ = nullptr;
  Shown shown_ = Shown::none;
  QString failureText_;
  std::optional<QList<MarketPlugin>> loaded_;
  QList<MarketPlugin> shownPlugins_;
  QString shownSearch_;
};

// The market screens' top-bar buttons (GPU audit, refresh of scopeWord) named in the table's language now.
void nameMarketBarButtons(QWidget* root, const QString& scopeWord);

// A market list's failure: the error mark, the text (wrapped and centred when wide) and a retry
// button that takes the focus once shown.
struct MarketFailureView {
  QWidget* box = nullptr;
  QPushButton* retry = nullptr;
};
[[nodiscard]] MarketFailureView marketFailureView(QWidget* context, const QString& text, bool wide);

// The empty market list, worded for a search that found nothing when searching.
[[nodiscard]] QWidget* marketEmptyView(QWidget* context, bool searching);

// The scrolled column of market cards with their flows; open runs when a card is tapped.
[[nodiscard]] QWidget* marketCardList(QWidget* context, const QList<MarketPlugin>& plugins,
                                      const std::function<void(const MarketPlugin&)>& open, bool officialNames);

// The market's failure text of a tab view.
[[nodiscard]] QString marketFailureText(const QWidget* context, MarketPluginView view, const std::exception_ptr& failure);

}  // namespace features::plugin_manager
