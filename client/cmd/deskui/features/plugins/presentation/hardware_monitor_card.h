#pragma once

// A collapsible card with the latest load sample of one plugin worker: the machine's and the
// process's CPU and memory, each GPU, the disk and the process. It watches its client's stream
// (every 3 s, GPUs included) while it is shown, until it goes or gets another client; hidden, it
// lets the stream go and opens it again when shown. The stream is not restarted after an error
// or its end while it stays shown. A sample updates the figures in place: a section (a GPU) or a
// figure that comes or goes is added or removed by its key, the others stay the same widgets.

#include "core/connection/watch_reopener.h"
#include "core/async/stream.h"
#include "features/plugins/domain/hardware_metrics.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::plugin_manager {

class HardwareMonitorSection;

class HardwareMonitorCard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 3000;

  explicit HardwareMonitorCard(std::shared_ptr<HardwareMonitoringClient> client, QWidget* parent = nullptr);
  ~HardwareMonitorCard() override;

  // Another client (not the same object) restarts the watch; none keeps the last figures.
  void setClient(std::shared_ptr<HardwareMonitoringClient> client);
  [[nodiscard]] const std::shared_ptr<HardwareMonitoringClient>& client() const { return client_; }
  void setExpanded(bool expanded);
  [[nodiscard]] bool isExpanded() const { return expanded_; }
  [[nodiscard]] const std::optional<HardwareMetrics>& metrics() const { return metrics_; }
  // The texts shown, in order (header figures, then the body's lines).
  [[nodiscard]] QStringList shownTexts() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Figure {
    QString key;
    QString label;
    QString value;
  };
  struct Section {
    QString key;
    QString title;
    QList<Figure> items;
    std::optional<double> bar;
    QString icon;
  };
  friend class HardwareMonitorSection;
  void startWatching();
  void stopWatching();
  void buildHeader();
  void render();
  [[nodiscard]] QList<Section> sections() const;
  void buildBody();

  void open(const core::connection::StreamKey& key);
  void ended();

  std::shared_ptr<HardwareMonitoringClient> client_;
  std::optional<HardwareMetrics> metrics_;
  // Its end, whatever it was, is the last step of its row: past it the watch opens again every 10 s
  // while the card shows, and at once on the node agent's return, a sign-in or the card shown anew;
  // hidden, it is stopped.
  core::connection::WatchReopener reopens_{QStringLiteral("WatchHardwareMetrics"),
                                           {.first = std::chrono::seconds(10),
                                            .longest = std::chrono::seconds(10),
                                            .maxReopens = 0,
                                            .cleanStretch = std::chrono::seconds(30)}};
  bool followsReturns_ = false;
  bool watching_ = false;
  // The watch ended (an error or its end) while shown, and nothing opened it again since.
  bool watchEnded_ = false;
  bool expanded_ = false;
  QVBoxLayout* column_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* figures_ = nullptr;
  QLabel* cpuFigure_ = nullptr;
  QLabel* memoryFigure_ = nullptr;
  QWidget* cpuDot_ = nullptr;
  QWidget* memoryDot_ = nullptr;
  QLabel* expandIcon_ = nullptr;
  QWidget* body_ = nullptr;
  QLabel* disconnected_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* divider_ = nullptr;
  QLabel* ended_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<HardwareMonitorSection>> sections_;
};

}  // namespace features::plugin_manager
