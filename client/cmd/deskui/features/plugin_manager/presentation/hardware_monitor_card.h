#pragma once

// A collapsible card with the latest load sample of one plugin worker: the machine's and the
// process's CPU and memory, each GPU, the disk and the process. It watches its client's stream
// (every 3 s, GPUs included) from when it is made until it goes or gets another client; the
// stream is not restarted after an error or its end.

#include "core/async/stream.h"
#include "features/plugin_manager/domain/hardware_metrics.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace features::plugin_manager {

class HardwareMonitorCard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 3000;

  explicit HardwareMonitorCard(std::shared_ptr<HardwareMonitoringClient> client, QWidget* parent = nullptr);
  ~HardwareMonitorCard() override;

  // Another client (not the same object) restarts the watch; none keeps the last figures.
  void setClient(std::shared_ptr<HardwareMonitoringClient> client);
  void setExpanded(bool expanded);
  [[nodiscard]] bool isExpanded() const { return expanded_; }
  [[nodiscard]] const std::optional<HardwareMetrics>& metrics() const { return metrics_; }
  // The texts shown, in order (header figures, then the body's lines).
  [[nodiscard]] QStringList shownTexts() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void startWatching();
  void render();
  void renderBody(QVBoxLayout* body);
  void section(QVBoxLayout* body, const QString& title, const QList<std::pair<QString, QString>>& items,
               std::optional<double> bar, const QString& icon = {});

  std::shared_ptr<HardwareMonitoringClient> client_;
  std::optional<HardwareMetrics> metrics_;
  core::async::Subscription subscription_;
  bool expanded_ = false;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace features::plugin_manager
