/*
 * Switches each area page between its skeleton, error view and content, and builds the tab page
 * that hosts the areas. A change of the translation table runs updateView(), which calls the
 * subclass's showArea(); from there showState() picks one of the three, and each choice ends in
 * showPage(). The three widgets are made on first need and then kept, so a change of state costs
 * no rebuilding.
 */
#include "features/environment/presentation/environment_pages.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "features/environment/presentation/area_page_frame.h"
#include "core/widgets/async_value_shimmer.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/plain_text.h"

#include <QTabBar>
#include <QVBoxLayout>

#include <functional>
#include <vector>

using core::theme::Insets;

namespace features::environment {

EnvironmentAreaPage::EnvironmentAreaPage(const char* objectName, QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QString::fromLatin1(objectName));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
}

// The table is watched here for all areas, so a change of language runs showArea() even when the
// area's own value stays the same.
void EnvironmentAreaPage::updateView() { showArea(watch(core::i18n::effectiveI18nProvider)); }

void EnvironmentAreaPage::showPage(QWidget* page) {
  // Only a page that is not yet a child is added to the layout, so repeated calls add it once. A
  // builder must therefore not parent its widget to this page, or it would never enter the layout.
  if (page->parentWidget() != this) {
    page->setParent(this);
    layout()->addWidget(page);
  }
  // The others stay, hidden, for the next change of kind.
  for (QWidget* other : {skeleton_, failure_, data_}) {
    if (other != nullptr && other != page) other->hide();
  }
  page->show();
  shown_ = page;
}

void EnvironmentAreaPage::showSkeleton(int rows) {
  // The row count takes effect on the first call only; later calls reuse the skeleton whatever
  // they pass.
  if (skeleton_ == nullptr) {
    skeleton_ = core::widgets::buildShimmerSkeleton([rows] { return environmentSkeleton(rows); }, 1);
  }
  showPage(skeleton_);
}

void EnvironmentAreaPage::showFailure(const EnvironmentTexts& texts, const QString& message) {
  if (failure_ == nullptr) {
    // The callback looks up refresh_ when it is pressed, so it needs no copy of the function.
    failure_ = environmentErrorView(texts, message, [this] {
      if (refresh_) refresh_();
    });
  } else {
    setEnvironmentError(failure_, texts, message);
  }
  showPage(failure_);
}

EnvironmentPage::EnvironmentPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("environment_page"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  auto* tabs = new core::widgets::LazyTabView(this);
  tabs->setObjectName(QStringLiteral("environment_tabs"));
  struct Tab {
    const char* key;
    const char* label;
    const char* icon;
    std::function<QWidget*()> build;
  };
  // The position in this array is the tab index, which the label and icon callbacks below rely on.
  const Tab entries[] = {
      {"environment.tab.os", "系统", "desktop_windows", [] { return new OsEnvPage; }},
      {"environment.tab.cpu", "CPU", "memory", [] { return new CpuEnvPage; }},
      {"environment.tab.memory", "内存", "developer_board", [] { return new MemoryEnvPage; }},
      {"environment.tab.disk", "磁盘", "storage", [] { return new DiskEnvPage; }},
      {"environment.tab.gpu", "GPU", "monitor", [] { return new GpuEnvPage; }},
      {"environment.tab.software", "软件", "widgets", [] { return new SoftwareEnvPage; }},
  };
  QStringList icons;
  std::vector<std::pair<QString, QString>> labels;
  for (const auto& tab : entries) {
    labels.emplace_back(QString::fromLatin1(tab.key), QString::fromUtf8(tab.label));
    // Qt reads an ampersand in a tab label as a shortcut marker, so each text is escaped, here and
    // on every change of language.
    tabs->addTab(core::widgets::escapeMnemonics(labels.back().second), tab.build);
    icons << QString::fromLatin1(tab.icon);
  }
  core::i18n::followTexts(tabs, [tabs, labels](const std::optional<core::i18n::I18nService>& table) {
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
      tabs->setTabText(i, core::widgets::escapeMnemonics(core::i18n::tr(table, labels[i].first, labels[i].second)));
    }
  });
  auto* bar = tabs->tabBar();
  bar->setExpanding(true);
  bar->setDocumentMode(true);
  bar->setIconSize(QSize(16, 16));
  bar->setMinimumHeight(48);
  // The icons are drawn in a fixed colour, so a new theme has to draw them again. The names are
  // captured by value because the callback outlives this constructor.
  core::theme::onThemeChange(bar, [bar, icons] {
    const QColor c = core::theme::toQColor(core::theme::ThemeContextX::scheme(bar).onSurfaceVariant);
    for (int i = 0; i < icons.size(); ++i) {
      bar->setTabIcon(i, core::theme::MaterialIcons::icon(icons[i], c, 16));
    }
  });
  layout->addWidget(tabs);
}

}  // namespace features::environment
