#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace features::task_monitor {

// The page of "/task-monitor" and "/file-processor": active tasks (tab 0) and completed ones
// (tab 1), optionally only those of one knowledge base.
class TaskMonitorPage final : public QWidget {
  Q_OBJECT

 public:
  explicit TaskMonitorPage(std::optional<QString> knowledgeBaseId = std::nullopt, int initialTabIndex = 0,
                           QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& knowledgeBaseId() const { return knowledgeBaseId_; }
  // Clamped to 0..1.
  [[nodiscard]] int initialTabIndex() const { return initialTabIndex_; }

 private:
  std::optional<QString> knowledgeBaseId_;
  int initialTabIndex_ = 0;
};

}  // namespace features::task_monitor
