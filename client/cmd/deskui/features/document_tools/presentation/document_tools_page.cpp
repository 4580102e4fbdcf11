/*
 * Builds the document tools page as a placeholder: the constructor sets the object name and hands
 * the shared setup function an icon and the title and description, each as a translation key with
 * a Chinese fallback.
 */
#include "features/document_tools/presentation/document_tools_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::document_tools {

DocumentToolsPage::DocumentToolsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("document_tools_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("description"),
             .titleKey = QStringLiteral("nav.document"),
             .titleFallback = QStringLiteral("文档工具"),
             .descriptionKey = QStringLiteral("document_tools.placeholder.description"),
             .descriptionFallback = QStringLiteral("合并、拆分和转换 PDF 与办公文档，由本地处理服务执行。")});
}

}  // namespace features::document_tools
