/*
 * Fills the debug tab with one placeholder widget, a title and a description under an icon, and
 * keeps no state of its own.
 */
#include "features/plugin_manager/presentation/pages/settings/analysis/debug_tab/debug_tab_page.h"

#include <QBoxLayout>

#include "core/widgets/feature_placeholder.h"

namespace features::plugin_manager::analysis {

DebugTab::DebugTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analysis_debug_tab"));
  auto* column = new QVBoxLayout(this);
  // Zero margins let the placeholder use the tab's full area; the tab owns it as its Qt parent.
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new core::widgets::FeaturePlaceholder(
      {.icon = QStringLiteral("bug_report"),
       .titleKey = QStringLiteral("plugin_manager.analysis.debug.title"),
       .titleFallback = QStringLiteral("调试控制台"),
       .descriptionKey = QStringLiteral("plugin_manager.analysis.debug.placeholder"),
       .descriptionFallback = QStringLiteral("在这里试用分词、文本切分、实体抽取和语言检测。")},
      this));
}

}  // namespace features::plugin_manager::analysis
