/*
 * Builds the search page as a placeholder with an icon, a title and a description, where both
 * texts are a translation key plus a Chinese fallback.
 */
#include "features/search/presentation/search_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::search {

SearchPage::SearchPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("search_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("manage_search"),
             .titleKey = QStringLiteral("nav.search"),
             .titleFallback = QStringLiteral("搜索"),
             .descriptionKey = QStringLiteral("search.placeholder.description"),
             .descriptionFallback = QStringLiteral("按内容、名称和标签检索本机与局域网中的文件，并说明每条结果为何命中。")});
}

}  // namespace features::search
