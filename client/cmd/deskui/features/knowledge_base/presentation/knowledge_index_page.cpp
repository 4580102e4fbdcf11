#include "features/knowledge_base/presentation/knowledge_index_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::knowledge_base {

KnowledgeIndexPage::KnowledgeIndexPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("knowledge_index_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("library_books"),
             .titleKey = QStringLiteral("nav.knowledge_base"),
             .titleFallback = QStringLiteral("知识库"),
             .descriptionKey = QStringLiteral("knowledge_base.placeholder.description"),
             .descriptionFallback = QStringLiteral("导入文件建立知识库，索引完成后即可检索，并在对话中引用。")});
}

}  // namespace features::knowledge_base
