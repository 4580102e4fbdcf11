/*
 * Builds the text analysis page: a header with a badge and title above three tabs for resources,
 * classifier and asset sync. The first two tabs take their content from factories in
 * TextAnalysisParts and show a placeholder where a factory is not set. Tab titles and icons are
 * not set when the tabs are added; one shared function fills them in and is registered for both
 * theme and language changes. Tabs are addressed by position, so the order of the addTab calls
 * matters to the rest of the constructor.
 */
#include "features/text_analysis/presentation/text_analysis_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTabBar>

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/feature_placeholder.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/text_analysis/presentation/text_analysis_parts.h"
#include "features/text_analysis/presentation/widgets/lan_asset_sync_tab.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::text_analysis {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The fallback is decoded as UTF-8 because the callers pass Chinese literals; the keys are plain
// ASCII, for which Latin-1 is enough.
QString pageText(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

}  // namespace

// Any value other than classifier is reported as resources.
QString textAnalysisInitialTabName(TextAnalysisInitialTab tab) {
  return tab == TextAnalysisInitialTab::classifier ? QStringLiteral("TextAnalysisInitialTab.classifier")
                                                   : QStringLiteral("TextAnalysisInitialTab.resources");
}

// Delegates with default-constructed parts, so tabs whose factory is unset there show their
// placeholders.
TextAnalysisPage::TextAnalysisPage(TextAnalysisInitialTab initialTab, std::optional<QString> reviewId, QWidget* parent)
    : TextAnalysisPage(TextAnalysisParts{}, initialTab, std::move(reviewId), parent) {}

TextAnalysisPage::TextAnalysisPage(const TextAnalysisParts& parts, TextAnalysisInitialTab initialTab,
                                   std::optional<QString> reviewId, QWidget* parent)
    : QWidget(parent), initialTab_(initialTab), reviewId_(std::move(reviewId)) {
  setObjectName(QStringLiteral("text_analysis_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(Spacing::xlPlus, Spacing::xl, Spacing::xlPlus, Spacing::md);
  headerRow->setSpacing(Spacing::mdPlus);
  auto* badge = new core::widgets::PageCard(
      header, false, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primaryContainer); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primaryContainer); });
  badge->setFixedSize(32, 32);
  auto* badgeLayout = new QVBoxLayout(badge);
  badgeLayout->setContentsMargins(Insets::none);
  badgeLayout->addWidget(core::widgets::pageIcon(QStringLiteral("psychology"), 20,
                                                 [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimaryContainer); },
                                                 badge),
                         0, Qt::AlignCenter);
  headerRow->addWidget(badge);
  // Created empty; the apply function below supplies the text, so the title can follow a language
  // change.
  auto* title = core::widgets::pageLabel(QString(), core::theme::TextRole::titleLarge, header);
  title->setObjectName(QStringLiteral("text_analysis_title"));
  headerRow->addWidget(title);
  headerRow->addStretch(1);
  column->addWidget(header);

  tabs_ = new core::widgets::LazyTabView(this);
  tabs_->setObjectName(QStringLiteral("text_analysis_tabs"));
  // The builder keeps its own copy of the factory, since parts is only a reference and may be gone
  // by the time the tab is built. This tab adds the page padding around its content, whether that
  // is the real widget or the placeholder.
  tabs_->addTab(QString(), [resources = parts.resourcesTab]() -> QWidget* {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(Insets::symmetric(Spacing::xlPlus, Spacing::lg));
    if (resources) {
      layout->addWidget(resources(page));
    } else {
      layout->addWidget(new core::widgets::FeaturePlaceholder(
          {.icon = QStringLiteral("menu_book"),
           .titleKey = QStringLiteral("text_analysis.resources"),
           .titleFallback = QStringLiteral("语言资源"),
           .descriptionKey = QStringLiteral("text_analysis.placeholder.resources"),
           .descriptionFallback = QStringLiteral("管理待分析的文本资源，对其分类、抽取要点并统计。")},
          page));
    }
    return page;
  });
  // The review id is copied into the builder as it stands now. The factory gets no parent and its
  // widget is returned directly, without the padded wrapper the resources tab uses.
  tabs_->addTab(QString(), [classifier = parts.classifierTab, id = reviewId_]() -> QWidget* {
    if (classifier) {
      return classifier(id, nullptr);
    }
    return new core::widgets::FeaturePlaceholder({.icon = QStringLiteral("category"),
                                                  .titleKey = QStringLiteral("text_analysis.classifier"),
                                                  .titleFallback = QStringLiteral("分类器"),
                                                  .descriptionKey = QStringLiteral("text_analysis.placeholder.classifier"),
                                                  .descriptionFallback = QStringLiteral("训练并使用文本分类器，为文本自动标注类别。")});
  });
  tabs_->addTab(QString(), [assetSync = parts.assetSync] { return new LanAnalysisAssetSyncTab(assetSync); });
  // Index 2 is the asset sync tab just added. Inserting a tab before it means changing this index,
  // the classifier index below and the order of kTabs.
  tabs_->tabBar()->setTabData(2, QStringLiteral("text_analysis_asset_sync_tab"));
  column->addWidget(tabs_, 1);
  // Has to follow the addTab calls, as index 1 must exist before it can be selected. For resources
  // no index is set.
  if (initialTab_ == TextAnalysisInitialTab::classifier) {
    tabs_->setCurrentIndex(1);
  }
  if (parts.operationFeedback) {
    // The factory may return null. A listener it does return is hidden, so it takes up no visible
    // space on the page.
    if (auto* listener = parts.operationFeedback(this)) {
      listener->hide();
    }
  }
  // Captures raw pointers to the page and its title label; the label sits in the page's widget
  // tree, so it lives as long as the page unless deleted separately.
  const auto apply = [this, title] {
    core::widgets::setPlainText(title, pageText(this, "text_analysis.title", "文本分析"));
    struct PageTab {
      const char* key;
      const char* fallback;
      const char* icon;
    };
    static constexpr PageTab kTabs[] = {{"text_analysis.resources", "语言资源", "menu_book"},
                                        {"text_analysis.classifier", "分类器", "category"},
                                        {"text_analysis.sync", "资产同步", "sync_alt"}};
    // The icons are made with this colour, so a theme change has to create them again rather than
    // just repaint them.
    const QColor ink = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
    // The bound must match both the rows of kTabs and the tabs added above; row i describes tab i.
    for (int i = 0; i < 3; ++i) {
      tabs_->setTabText(i, pageText(this, kTabs[i].key, kTabs[i].fallback));
      tabs_->tabBar()->setTabIcon(i, core::theme::MaterialIcons::icon(QString::fromLatin1(kTabs[i].icon), ink, 18));
    }
  };
  core::theme::onThemeChange(this, apply);
  // The table passed in is ignored because pageText looks the texts up through the page widget.
  core::i18n::followTexts(this, [apply](const std::optional<core::i18n::I18nService>&) { apply(); });
}

}  // namespace features::text_analysis
