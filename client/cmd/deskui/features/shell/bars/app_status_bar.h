#pragma once

// The strip along the bottom of the window: the link to the node agent (or the recovery state),
// the node agent's live figures, the transfer ticker on wide windows and the client's version.

#include "core/i18n/i18n_service.h"
#include "core/services/system_info_grpc_service.h"
#include "core/state/async_value.h"
#include "core/state/consumer.h"

#include <QPointer>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace core::router {
class Router;
}
namespace core::widgets {
class ElidedText;
template <class Row>
class KeyedRowList;
}

namespace features::shell {

class ShellRecoveryStatus;
class StatusBarStat;
class TransferTicker;

// How the bar lays itself out at its inner width.
struct StatusBarLayout final {
  bool compact = false;     // below 600
  bool showsTicker = false; // 900 or more
  bool wide = false;        // 1200 or more
  bool extraWide = false;   // 1600 or more
  bool operator==(const StatusBarLayout&) const = default;
};
[[nodiscard]] StatusBarLayout statusBarLayoutFor(int innerWidth);

// One figure of the system section: icon, text and its colour role ("primary", "neutral",
// "warning").
struct SystemStatItem final {
  QString icon;
  QString text;
  QString colorRole;
  bool operator==(const SystemStatItem&) const = default;
};
// The figures for a state of the system figures stream, as the layout shows them.
[[nodiscard]] QList<SystemStatItem> systemStatItems(const core::state::AsyncValue<core::services::SystemInfo>& info,
                                                    const StatusBarLayout& layout,
                                                    const std::optional<core::i18n::I18nService>& table);

// The version text: short when compact, with the flavour otherwise.
[[nodiscard]] QString statusBarVersionText(bool compact, const std::optional<core::i18n::I18nService>& table);

class AppStatusBar final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 32;

  explicit AppStatusBar(core::router::Router* router = nullptr, QWidget* parent = nullptr);
  ~AppStatusBar() override;

  [[nodiscard]] const StatusBarLayout& currentLayout() const { return layout_; }
  [[nodiscard]] ShellRecoveryStatus* recoveryStatus() const { return recovery_; }
  [[nodiscard]] TransferTicker* ticker() const { return ticker_; }
  [[nodiscard]] const QList<SystemStatItem>& statItems() const { return items_; }
  [[nodiscard]] QString versionText() const;
  [[nodiscard]] int versionMaxWidth() const;

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setupRow();
  void applyLayout();
  void showItems();

  QPointer<core::router::Router> router_;
  StatusBarLayout layout_;
  QList<SystemStatItem> items_;
  QHBoxLayout* row_ = nullptr;
  ShellRecoveryStatus* recovery_ = nullptr;
  QWidget* separator_ = nullptr;
  QWidget* stats_ = nullptr;
  QHBoxLayout* statsRow_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<StatusBarStat>> statItems_;
  QWidget* tickerGap_ = nullptr;
  TransferTicker* ticker_ = nullptr;
  QWidget* versionGap_ = nullptr;
  core::widgets::ElidedText* version_ = nullptr;
};

}  // namespace features::shell
