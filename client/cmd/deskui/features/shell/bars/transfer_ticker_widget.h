#pragma once

// The right-hand part of the status bar: one line at a time about LAN transfers and
// knowledge-base imports, rotating every 3 s; a click opens the task monitor.

#include "core/state/consumer.h"
#include "features/shell/domain/transfer_ticker.h"
#include "features/shell/domain/transfer_ticker_lines.h"
#include "features/task_monitor/domain/task_monitor_groups.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QVariantAnimation;

namespace core::router {
class Router;
}
namespace core::widgets {
class ElidedText;
}

namespace features::shell {

[[nodiscard]] TickerLanGroup tickerGroupOf(const task_monitor::LanTransferGroup& group);
[[nodiscard]] TickerKbGroup tickerGroupOf(const task_monitor::KBImportGroup& group);

class TransferTicker final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 320;

  explicit TransferTicker(core::router::Router* router = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] const TransferTickerModel& model() const { return model_; }
  // The title of the line on show, empty when nothing shows.
  [[nodiscard]] QString shownTitle() const;
  [[nodiscard]] bool showsRotationHint() const;
  // Off: the ticker keeps rotating but takes no space (the status bar is too narrow).
  void setActive(bool active);

 protected:
  void updateView() override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void openTaskMonitor();
  void showLine();
  void slideIn();

  QPointer<core::router::Router> router_;
  TransferTickerModel model_;
  QString rowKey_;
  bool active_ = true;
  QWidget* slot_ = nullptr;
  QWidget* row_ = nullptr;
  QLabel* icon_ = nullptr;
  core::widgets::ElidedText* title_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* percent_ = nullptr;
  core::widgets::ElidedText* secondary_ = nullptr;
  QLabel* unfold_ = nullptr;
  QVariantAnimation* slide_ = nullptr;
};

}  // namespace features::shell
