#include "features/task_monitor/presentation/task_monitor_page.h"

#include "core/widgets/feature_placeholder.h"

#include <algorithm>

namespace features::task_monitor {

TaskMonitorPage::TaskMonitorPage(std::optional<QString> knowledgeBaseId, int initialTabIndex, QWidget* parent)
    : QWidget(parent), knowledgeBaseId_(std::move(knowledgeBaseId)), initialTabIndex_(std::clamp(initialTabIndex, 0, 1)) {
  setObjectName(QStringLiteral("task_monitor_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("monitor_heart"),
             .titleKey = QStringLiteral("nav.task_monitor"),
             .titleFallback = QString::fromUtf8("任务监控"),
             .descriptionKey = QStringLiteral("task_monitor.placeholder.description"),
             .descriptionFallback = QString::fromUtf8("集中查看局域网传输与知识库导入等后台任务的进度、失败和重试。")});
}

}  // namespace features::task_monitor
