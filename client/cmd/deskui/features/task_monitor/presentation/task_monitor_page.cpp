/*
 * Builds the task monitor page: a title row with filter and refresh buttons, a tab strip, a bar of
 * category chips with counts, and the panels for active and completed tasks. The chosen category
 * and knowledge base live in providers of the scope, not in the widgets: clicks write them there
 * and updateView reads them back. The page itself tracks the current tab and passes the matching
 * count scope to the chip bar.
 */
#include "features/task_monitor/presentation/task_monitor_page.h"

#include "core/async/clock.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/task_monitor/domain/task_providers.h"
#include "features/task_monitor/presentation/task_monitor_visuals.h"
#include "features/task_monitor/presentation/task_panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::task_monitor {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Cuts the common prefix off the label key by length, without checking it, so that
// "task_monitor.category.x" gives "x". Keys must therefore start with that prefix.
QString chipSlug(TaskCategory category) {
  return taskCategoryLabelKey(category).mid(QStringLiteral("task_monitor.category.").size());
}

}  // namespace

// Ids of up to 12 characters stay whole; longer ones keep their first 12, so "abcdefghijklm"
// becomes "abcdefghijkl...".
QString shortKnowledgeBaseName(const QString& id) {
  return id.size() <= 12 ? id : id.left(12) + QStringLiteral("...");
}

// Sets the order of the chips and is also the index that ties each chip and badge to its category.
// The unspecified entry stands for all tasks and shows the total.
const QList<TaskCategory>& CategoryFilterBar::chipCategories() {
  static const QList<TaskCategory> chips{TaskCategory::unspecified, TaskCategory::knowledgeBase,
                                         TaskCategory::fileSplitting, TaskCategory::embedding,
                                         TaskCategory::ocr,         TaskCategory::lanDownload,
                                         TaskCategory::lanUpload,   TaskCategory::other};
  return chips;
}

// Adds one chip and one badge per category, in step, so that position i means the same category in
// chips_, badges_ and chipCategories().
CategoryFilterBar::CategoryFilterBar(TaskCountScope initialScope, QWidget* parent)
    : ConsumerWidget(parent), scope_(initialScope) {
  setObjectName(QStringLiteral("task_monitor_category_bar"));
  flow_ = new core::widgets::WrapLayout(this, 8, 8);
  flow_->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  for (const auto category : chipCategories()) {
    auto* chip = new QToolButton(this);
    chip->setObjectName(QStringLiteral("task_category_") + chipSlug(category));
    chip->setCheckable(true);
    chip->setAutoRaise(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setProperty("chip", true);
    // A child of the chip but in no layout; updateView places it by hand.
    auto* badge = new QLabel(chip);
    badge->setObjectName(chip->objectName() + QStringLiteral("_count"));
    badge->setAlignment(Qt::AlignCenter);
    core::theme::setTextRole(badge, core::theme::TextRole::labelSmall);
    badge->hide();
    connect(chip, &QToolButton::clicked, this, [this, category] {
      if (auto* container = scope()) {
        container->read(selectedCategoryProvider.notifier()).setState(category);
      }
      // Qt toggles a checkable button on every click, so clicking the selected chip unchecks it.
      // This update checks it again even when writing the same category changes nothing in the
      // provider.
      scheduleUpdate();
    });
    flow_->addWidget(chip);
    chips_.append(chip);
    badges_.append(badge);
  }
}

// The counts come from a provider keyed by scope, so a new scope needs an update to watch the
// other entry. Setting the same scope again does nothing.
void CategoryFilterBar::setScope(TaskCountScope scope) {
  if (scope_ != scope) {
    scope_ = scope;
    scheduleUpdate();
  }
}

// Restyles all chips from the selected category, the counts of the current scope and the theme.
// This is also what keeps a single chip checked, as the buttons are in no exclusive group.
void CategoryFilterBar::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto selected = watch(selectedCategoryProvider);
  const auto counts = watch(scopedTaskCountsProvider(scope_));
  const auto& scheme = ThemeContextX::scheme(this);
  for (int i = 0; i < chips_.size(); ++i) {
    const auto category = chipCategories().at(i);
    auto* chip = chips_.at(i);
    auto* badge = badges_.at(i);
    const bool on = category == selected;
    const int count = category == TaskCategory::unspecified ? counts.total : counts.countOf(category);
    const QString label = tmText(this, taskCategoryLabelKey(category));
    chip->setChecked(on);
    const QColor fg = on ? toQColor(scheme.onPrimary) : toQColor(scheme.onSurfaceVariant);
    const QColor bg = on ? toQColor(scheme.primary) : toQColor(ThemeContextX::semantic(this).surfaceMuted);
    chip->setIcon(core::theme::MaterialIcons::icon(categoryIconName(category), fg, 16));
    // Room for the badge at the right end of the chip.
    chip->setText(count > 0 ? label + QStringLiteral("      ") : label);
    // Built from the label, so the padding spaces in the visible text are not read out, while the
    // count is.
    chip->setAccessibleName(count > 0 ? label + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')') : label);
    chip->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border-radius: 14px; padding: 4px 10px; }")
                            .arg(fg.name(QColor::HexArgb), bg.name(QColor::HexArgb)));
    if (count > 0) {
      badge->setText(QString::number(count));
      const QColor tint = on ? toQColor(scheme.onPrimary) : toQColor(scheme.primary);
      QColor faint = tint;
      faint.setAlphaF(0.18);
      badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 0 5px; }")
                               .arg(tint.name(QColor::HexArgb), faint.name(QColor::HexArgb)));
      // The order matters: the badge needs its final size, and the chip its final text and style,
      // before the position is worked out. A chip hint of 120 by 32 and a badge of 20 by 16 put
      // the badge at x = 120 - 20 - 8 = 92 and y = (32 - 16) / 2 = 8.
      badge->adjustSize();
      chip->adjustSize();
      badge->move(chip->sizeHint().width() - badge->width() - 8, (chip->sizeHint().height() - badge->height()) / 2);
      badge->show();
    } else {
      badge->hide();
    }
  }
}

// The tab index is clamped to the two tabs, so -1 opens the first and 5 the second.
// selectedTabIndex_ is copied from the clamped member, which therefore has to be declared before
// it.
TaskMonitorPage::TaskMonitorPage(std::optional<QString> knowledgeBaseId, int initialTabIndex, QWidget* parent)
    : ConsumerWidget(parent),
      knowledgeBaseId_(std::move(knowledgeBaseId)),
      initialTabIndex_(std::clamp(initialTabIndex, 0, 1)),
      selectedTabIndex_(initialTabIndex_) {
  setObjectName(QStringLiteral("task_monitor_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* bar = new QWidget(this);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(24, 18, 16, 4);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(Spacing::xxs);
  title_ = new QLabel(bar);
  core::theme::setTextRole(title_, core::theme::TextRole::headlineSmall);
  core::widgets::setAccessibleRole(title_, QAccessible::Heading);
  filterLine_ = new QLabel(bar);
  filterLine_->setObjectName(QStringLiteral("task_monitor_kb_filter"));
  filterLine_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(filterLine_, core::theme::TextRole::labelSmall);
  titles->addWidget(title_);
  titles->addWidget(filterLine_);
  barRow->addLayout(titles, 1);
  const auto muted = [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); };
  clearFilter_ = iconButton(bar, QStringLiteral("task_monitor_clear_filter"), QStringLiteral("filter_alt_off"), 22, muted);
  refresh_ = iconButton(bar, QStringLiteral("task_monitor_refresh"), QStringLiteral("refresh"), 22, muted);
  connect(clearFilter_, &QToolButton::clicked, this, [this] { clearFilter(); });
  connect(refresh_, &QToolButton::clicked, this, [this] { refreshTasks(); });
  barRow->addWidget(clearFilter_);
  barRow->addWidget(refresh_);
  column->addWidget(bar);

  tabs_ = new core::widgets::LazyTabView(this);
  tabs_->setObjectName(QStringLiteral("task_monitor_tabs"));
  categoryBar_ = new CategoryFilterBar(selectedTabIndex_ == 0 ? TaskCountScope::active : TaskCountScope::terminal, this);
  // Tab 0 is active and tab 1 completed; the icons, the labels and the count scope all rely on
  // these positions. The titles are empty until updateView sets them.
  tabs_->addTab(QString(), [] { return new ActiveTasksPanel(); });
  tabs_->addTab(QString(), [] { return new CompletedTasksPanel(); });
  tabs_->setCurrentIndex(initialTabIndex_);
  // The handler uses categoryBar_, which has to exist before the first tab change arrives.
  connect(tabs_, &core::widgets::LazyTabView::currentChanged, this, [this](int index) { handleTabChanged(index); });
  column->addWidget(categoryBar_);
  column->addWidget(tabs_, 1);
  // The chip bar sits between the strip and the bodies.
  if (auto* strip = tabs_->tabBar()) {
    strip->setParent(this);
    // Index 1 is right below the title row, which moves the chip bar to 2 and the panels to 3.
    column->insertWidget(1, strip);
  }
  // The icons are drawn in a fixed colour, so they are made anew when the theme changes.
  core::theme::onThemeChange(this, [this] {
    const QColor c = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
    tabs_->tabBar()->setTabIcon(0, core::theme::MaterialIcons::icon(QStringLiteral("play_circle_outline"), c, 18));
    tabs_->tabBar()->setTabIcon(1, core::theme::MaterialIcons::icon(QStringLiteral("check_circle_outline"), c, 18));
  });
}

// Applies the knowledge base the page was opened with, together with the knowledge base category,
// to the shared filters.
void TaskMonitorPage::attachedToScope() {
  if (!knowledgeBaseId_) {
    return;  // the filters stay as they were left
  }
  // The writes wait for a later turn of the event loop, so no provider changes while the page is
  // still being attached. The page may be gone or without a scope by then, hence the guarded
  // pointer and the second look at the scope.
  QPointer<TaskMonitorPage> self(this);
  core::async::singleShot(core::async::Duration(0), this, [self] {
    auto* container = self ? self->scope() : nullptr;
    if (container == nullptr) {
      return;
    }
    container->read(selectedKnowledgeBaseIdProvider.notifier()).setState(self->knowledgeBaseId_);
    container->read(selectedCategoryProvider.notifier()).setState(TaskCategory::knowledgeBase);
  });
}

void TaskMonitorPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  title_->setText(tmText(this, QStringLiteral("nav.task_monitor")));
  const auto filter = watch(selectedKnowledgeBaseIdProvider);
  // An empty id counts as no filter. The value is read below only when this is true, so the
  // optional is never dereferenced unset.
  const bool filtered = filter && !filter->isEmpty();
  filterLine_->setVisible(filtered);
  clearFilter_->setVisible(filtered);
  if (filtered) {
    core::widgets::setPlainText(filterLine_, tmText(this, QStringLiteral("task.knowledge_base_filter"),
                                {{QStringLiteral("name"), shortKnowledgeBaseName(*filter)}}));
  }
  core::widgets::setTipAndName(
      clearFilter_, core::i18n::tr(this, QStringLiteral("task.clear_filter"), QStringLiteral("Clear filter")));
  core::widgets::setTipAndName(refresh_,
                               core::i18n::tr(this, QStringLiteral("task.refresh"), QStringLiteral("Refresh")));
  tabs_->setTabText(0, core::i18n::tr(this, QStringLiteral("task.active"), QStringLiteral("Active")));
  tabs_->setTabText(1, core::i18n::tr(this, QStringLiteral("task.completed"), QStringLiteral("Completed")));
}

// Keeps the chip counts in line with the visible panel: tab 0 counts active tasks, the other
// terminal ones. The chosen category is kept across tabs.
void TaskMonitorPage::handleTabChanged(int index) {
  if (index == selectedTabIndex_) {
    return;
  }
  selectedTabIndex_ = index;
  categoryBar_->setScope(index == 0 ? TaskCountScope::active : TaskCountScope::terminal);
}

void TaskMonitorPage::refreshTasks() {
  if (auto* container = scope()) {
    container->read(unifiedTaskMapProvider.notifier()).refresh();
  }
}

// Resets the category as well as the knowledge base, even one picked by hand on the chips, and
// then reloads the tasks. Without a scope it does nothing.
void TaskMonitorPage::clearFilter() {
  if (auto* container = scope()) {
    container->read(selectedKnowledgeBaseIdProvider.notifier()).setState(std::nullopt);
    container->read(selectedCategoryProvider.notifier()).setState(TaskCategory::unspecified);
    container->read(unifiedTaskMapProvider.notifier()).refresh();
  }
}

}  // namespace features::task_monitor
