/*
 * Builds the two lists of the task monitor, active and finished tasks, from provider data. For the
 * active list, activeTasksView turns groups into card data, and fillSections sorts the remaining
 * tasks into two sections; ActiveTasksPanel gives each card and section a string key, gets a
 * widget per key from KeyedRows and pushes the data into it. CompletedTasksPanel shows the first
 * built_ tasks and raises that number as the user scrolls. Both updateView methods may run many
 * times, so they refill widgets that the constructors or the key factories made. A task row is
 * handed nothing but its id.
 */
#include "features/task_monitor/presentation/task_panels.h"

#include "core/file/format_utils.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_snack_bar.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/settings_page_parts.h"
#include "features/task_monitor/domain/task_providers.h"
#include "features/task_monitor/presentation/task_monitor_visuals.h"
#include "features/task_monitor/presentation/unified_task_tile.h"

#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::task_monitor {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using core::widgets::settings_parts::IconTone;
namespace settings_parts = core::widgets::settings_parts;

// Alpha comes first, #AARRGGBB, which is how Qt reads eight digits in a style sheet. The plain
// name() would drop the alpha and turn the faint pill background solid.
QString cssOf(const QColor& c) { return c.name(QColor::HexArgb); }

// As a filter, unspecified means no filter and matches tasks of every category.
bool inCategory(const TaskSnapshotInfo& task, TaskCategory selected) {
  return selected == TaskCategory::unspecified || task.category == selected;
}

// Keeps the order of the tasks, so the window cut from the result later shows the first ones.
QStringList visibleActiveIds(const QList<TaskSnapshotInfo>& tasks, TaskCategory selected) {
  QStringList out;
  for (const auto& task : tasks) {
    if (task.isActive() && inCategory(task, selected)) {
      out.append(task.id);
    }
  }
  return out;
}

// The plain sections hold the active tasks that no group card shows.
void fillSections(ActiveTasksView& view, const QList<TaskListEntry>& active) {
  for (const auto& task : active) {
    // Goes by category alone and does not look at the groups: an embedding task is skipped here
    // even if no card holds it.
    const bool plain = task.category == TaskCategory::unspecified || task.category == TaskCategory::fileProcessing ||
                       task.category == TaskCategory::meetingTranscription || task.category == TaskCategory::other;
    if (!plain) {
      continue;
    }
    if (task.status == MonitorTaskStatus::processing) {
      view.processing.append(task.id);
    } else {
      // Whatever the status, a task that is not processing counts as waiting here.
      view.waiting.append(task.id);
    }
  }
}

void fillWindow(GroupCardData& data, const QStringList& visible) {
  // The count is taken before the cut, because the card compares it with shownIds to decide on its
  // notice. If the window were 50, 60 ids would give a count of 60 and 50 shown ids; a shorter
  // list passes whole, since mid stops at the end.
  data.visibleCount = static_cast<int>(visible.size());
  data.shownIds = visible.mid(0, kGroupTaskWindow);
}

// A plain section: a short bar in the section colour, the title in bold, a pill with the count,
// and every task row.
class TaskSection final : public QWidget {
 public:
  // Child names build on name: "task_monitor_section_waiting" gives a header ending in "_header"
  // and a pill ending in "_header_count".
  TaskSection(const QString& name, std::function<QColor(const QWidget*)> colour, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Spacing::none);
    auto* header = new QWidget(this);
    header->setObjectName(name + QStringLiteral("_header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(Spacing::xs, Spacing::lg, Spacing::xs, Spacing::xs);
    row->setSpacing(Spacing::md);
    auto* bar = new QWidget(header);
    bar->setFixedSize(4, 16);
    title_ = core::widgets::plainLabel(QString(), header);
    core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
    core::widgets::setAccessibleRole(title_, QAccessible::Heading);
    pill_ = new QLabel(header);
    pill_->setObjectName(header->objectName() + QStringLiteral("_count"));
    pill_->setAlignment(Qt::AlignCenter);
    pill_->setMinimumWidth(22);
    core::theme::setTextRole(pill_, core::theme::TextRole::labelSmall);
    // Bar, pill text and pill background all come from the one colour function, which is kept in
    // the callback to be asked again for a new theme. The callback captures the widgets it styles
    // and not the section itself.
    core::theme::onThemeChange(header, [bar, pill = pill_, colour = std::move(colour), header] {
      const QColor c = colour(header);
      QColor faint = c;
      // The pill's background is its text colour at 14 percent opacity, so the two stay matched in
      // any theme.
      faint.setAlphaF(0.14);
      bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssOf(c)));
      pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 1px 8px;")
                              .arg(cssOf(c), cssOf(faint)));
    });
    row->addWidget(bar);
    row->addWidget(title_);
    row->addWidget(pill_);
    row->addStretch(1);
    layout->addWidget(header);
    tiles_ = new TaskTileList(this);
    layout->addWidget(tiles_);
  }
  void setData(const QString& title, const QStringList& ids) {
    core::widgets::setPlainText(title_, title);
    const QString count = QString::number(ids.size());
    // Updates also arrive when only a group's progress moved; an unchanged count then leaves the
    // pill alone.
    if (pill_->text() != count) pill_->setText(count);
    tiles_->setTaskIds(ids);
  }

 private:
  QLabel* title_;
  QLabel* pill_;
  TaskTileList* tiles_;
};

// The stretches above and below hold the message in the middle. The labels go back through title
// and hint without a text, for the caller to fill on each update. title must not be null; a null
// hint leaves that label out, as on the history page.
QWidget* centredMessage(QWidget* parent, const QString& icon, QLabel** title, QLabel** hint) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(core::widgets::pageIcon(
                        icon, 56, [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }, box),
                    0, Qt::AlignHCenter);
  *title = new QLabel(box);
  (*title)->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(*title, core::theme::TextRole::titleMedium);
  column->addWidget(*title);
  if (hint != nullptr) {
    *hint = new QLabel(box);
    (*hint)->setAlignment(Qt::AlignCenter);
    (*hint)->setWordWrap(true);
    (*hint)->setProperty("tone", QStringLiteral("secondary"));
    column->addWidget(*hint);
  }
  column->addStretch(1);
  return box;
}

// The content follows the viewport's width, so rows must fit into it: there is no sideways scroll
// bar. The scroll area takes ownership of content but has no parent itself until the caller adds
// it to a stack.
QScrollArea* scrollOf(QWidget* content) {
  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  return scroll;
}

}  // namespace

TaskTileList::TaskTileList(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), rows_(layout_) {
  layout_->setContentsMargins(Insets::none);
  layout_->setSpacing(Spacing::none);
}

void TaskTileList::setTaskIds(const QStringList& ids) {
  // The factory holds ids by reference, so it may be called only while this call runs. Each new
  // tile gets its id and this list as parent.
  rows_.setKeys(ids, [this, &ids](qsizetype i) { return new UnifiedTaskTile(ids[i], this); });
}

TaskGroupCard::TaskGroupCard(const QString& key, QWidget* parent) : QFrame(parent) {
  // Set before the children are made, since the names of the header, trailing label and notice are
  // built from objectName().
  setObjectName(QStringLiteral("task_group_") + core::debug::MCPDebugKeys::slug(key));
  setProperty("surface", QStringLiteral("card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::md, Spacing::md);
  column->setSpacing(Spacing::sm);
  header_ = new QWidget(this);
  header_->setObjectName(objectName() + QStringLiteral("_header"));
  header_->setCursor(Qt::PointingHandCursor);
  header_->setFocusPolicy(Qt::TabFocus);
  // The header is a plain widget with no click signal. Mouse and keyboard reach it through the
  // event filter installed below, assistive tools through this press action, and both flip
  // expanded_.
  core::widgets::setAccessiblePress(header_, [this] { setExpanded(!expanded_); });
  header_->installEventFilter(this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::mdPlus);
  icon_ = settings_parts::iconLabel(header_, QString(), 22, IconTone::primary);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xxs);
  title_ = new QLabel(header_);
  core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
  summary_ = new QLabel(header_);
  summary_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(summary_, core::theme::TextRole::labelSmall);
  texts->addWidget(title_);
  texts->addWidget(summary_);
  row->addLayout(texts, 1);
  trailing_ = new QLabel(header_);
  trailing_->setObjectName(objectName() + QStringLiteral("_trailing"));
  trailing_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(trailing_, core::theme::TextRole::labelMedium);
  row->addWidget(trailing_);
  arrow_ = settings_parts::iconLabel(header_, QStringLiteral("expand_more"), 20);
  row->addWidget(arrow_);
  column->addWidget(header_);
  progressRow_ = new QWidget(this);
  auto* progress = new QHBoxLayout(progressRow_);
  progress->setContentsMargins(Spacing::xxxl, Spacing::none, Spacing::xs, Spacing::none);
  bar_ = new QProgressBar(progressRow_);
  // Thousandths instead of percent, so the bar can move by a tenth of a percent.
  bar_->setRange(0, 1000);
  core::widgets::styleTrackBar(bar_, 4);
  percent_ = new PercentLabel(QStringLiteral("100%"), progressRow_);
  core::theme::setTextRole(percent_, core::theme::TextRole::labelSmall);
  progress->addWidget(bar_, 1);
  progress->addWidget(percent_);
  column->addWidget(progressRow_);
  tiles_ = new TaskTileList(this);
  column->addWidget(tiles_);
  notice_ = new QLabel(this);
  notice_->setObjectName(objectName() + QStringLiteral("_window_notice"));
  notice_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(notice_, core::theme::TextRole::labelSmall);
  column->addWidget(notice_);
}

void TaskGroupCard::setData(const GroupCardData& data) {
  // The panel pushes data into each card on every update; a card whose data did not change stops
  // after this comparison.
  if (data == data_) {
    return;
  }
  // Must be worked out before data_ is overwritten. The upload flag counts as well as the name,
  // because it chooses the icon's tone.
  const bool iconChanged = data.icon != data_.icon || data.upload != data_.upload;
  data_ = data;
  core::widgets::setPlainText(title_, data.title);
  header_->setAccessibleName(data.title);
  core::widgets::setPlainText(summary_, data.summary);
  summary_->setVisible(!data.summary.isEmpty());
  core::widgets::setPlainText(trailing_, data.trailing);
  trailing_->setVisible(!data.trailing.isEmpty());
  // A progress of 37.5 sets the bar to 375 of 1000 and the label to "38%". Only the bar is
  // clamped: 120 would fill it and read "120%", a text wider than the label's sample, for which
  // PercentLabel refits itself.
  bar_->setValue(static_cast<int>(std::clamp(data.progress / 100.0, 0.0, 1.0) * 1000));
  bar_->setAccessibleName(data.title);
  percent_->setPercent(QString::number(data.progress, 'f', 0) + QLatin1Char('%'));
  tiles_->setTaskIds(data.shownIds);
  // The text is kept current even while the notice is hidden, so opening the card only has to
  // change visibility.
  notice_->setText(tmText(this, QStringLiteral("task_monitor.active_group_window"),
                          {{QStringLiteral("shown"), QString::number(data.shownIds.size())},
                           {QStringLiteral("total"), QString::number(data.visibleCount)}}));
  if (iconChanged) {
    settings_parts::setIcon(icon_, data.icon, 22, data.upload ? IconTone::warning : IconTone::primary);
  }
  // expanded_ is unchanged, but showProgress and the two counts may not be, and they decide what
  // is visible.
  applyExpanded();
}

// The open state lives outside data_, so new data arriving through setData does not fold the card.
void TaskGroupCard::setExpanded(bool expanded) {
  expanded_ = expanded;
  applyExpanded();
}

void TaskGroupCard::applyExpanded() {
  progressRow_->setVisible(data_.showProgress);
  tiles_->setVisible(expanded_);
  // The notice needs both an open card and a cut list: 50 ids shown of 60 bring it up, 8 of 8 do
  // not.
  notice_->setVisible(expanded_ && data_.shownIds.size() < data_.visibleCount);
  settings_parts::setIcon(arrow_, expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                          IconTone::variant);
}

bool TaskGroupCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_) {
    // The type is tested first in each condition, as the casts to mouse and key events are valid
    // only for those types.
    const bool click = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const bool key = event->type() == QEvent::KeyPress &&
                     (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space ||
                      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return);
    if (click || key) {
      setExpanded(!expanded_);
      // The toggle has used up the event; returning true keeps it from the header's own handling.
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

// Keeps the order of the segments. Without segments the result is empty, and setData then hides
// the summary label.
QString groupSummaryText(const QWidget* context, const QList<SummarySegment>& segments) {
  QStringList parts;
  for (const auto& s : segments) {
    parts.append(tmText(context, s.key, {{QStringLiteral("count"), s.count}}));
  }
  return parts.join(QStringLiteral(" · "));
}

ActiveTasksView activeTasksView(const QWidget* context, TaskCategory selected, const QList<TaskListEntry>& active,
                                const QList<KBImportGroup>& kbGroups, const QList<LanTransferGroup>& lanGroups) {
  ActiveTasksView view;
  // A knowledge base group can hold tasks of several categories, so its card is also considered
  // under the splitting, embedding and OCR filters. visibleActiveIds then narrows the group to the
  // chosen category.
  const bool kbShown = selected == TaskCategory::unspecified || selected == TaskCategory::knowledgeBase ||
                       selected == TaskCategory::fileSplitting || selected == TaskCategory::embedding ||
                       selected == TaskCategory::ocr;
  if (kbShown) {
    for (const auto& g : kbGroups) {
      const auto visible = visibleActiveIds(g.tasks, selected);
      // A group may have active tasks and still be skipped here, when none of them is in the
      // chosen category.
      if (visible.isEmpty()) {
        continue;
      }
      GroupCardData data;
      // The prefix keeps a knowledge base card and a LAN card apart if their ids are equal, and
      // both apart from the "section:" keys in updateView. The panel finds a card again by this
      // key, so it must stay the same from update to update.
      data.key = QStringLiteral("kb:") + g.rootId;
      data.icon = QStringLiteral("menu_book");
      // The book icon stands in for the emoji, which the bundled fonts cannot draw.
      data.title = g.title();
      data.summary = groupSummaryText(context, g.summarySegments());
      // Until the first chunk is done, trailing stays empty and the card hides that label. With 3
      // of 12 done, the fallback text reads "3/12 chunks".
      if (g.completedChunks >= 1) {
        // The unit word in the reader's language; without a text table it reads " chunks".
        data.trailing = core::i18n::tr(context, QStringLiteral("task_monitor.group.chunk_count"),
                                       QStringLiteral("{done}/{total} chunks"),
                                       {{QStringLiteral("done"), QString::number(g.completedChunks)},
                                        {QStringLiteral("total"), QString::number(g.totalChunks)}});
      }
      data.showProgress = g.activeCount >= 1;
      data.progress = g.progress;
      fillWindow(data, visible);
      view.cards.append(std::move(data));
    }
  }
  const bool lanShown = selected == TaskCategory::unspecified || selected == TaskCategory::lanDownload ||
                        selected == TaskCategory::lanUpload;
  if (lanShown) {
    for (const auto& g : lanGroups) {
      // A LAN group runs in one direction, so the filter tests the whole group by isDownload
      // before any task is looked at. Under unspecified both directions pass, provided the group
      // has something active.
      if (g.activeCount < 1 || (selected == TaskCategory::lanDownload && !g.isDownload) ||
          (selected == TaskCategory::lanUpload && g.isDownload)) {
        continue;
      }
      GroupCardData data;
      data.key = QStringLiteral("lan:") + g.key;
      data.icon = g.isDownload ? QStringLiteral("downloading") : QStringLiteral("upload");
      // Besides the icon's name, this gives uploads the warning tone in TaskGroupCard::setData,
      // while downloads keep the primary one.
      data.upload = !g.isDownload;
      // A peer without a name is titled by its id.
      const QString name = g.peerName.value_or(g.peerId);
      data.title = tmText(context,
                          g.isDownload ? QStringLiteral("task_monitor.lan.download_from")
                                       : QStringLiteral("task_monitor.lan.upload_to"),
                          {{QStringLiteral("name"), name}});
      data.summary = groupSummaryText(context, g.summarySegments());
      // A speed of zero leaves trailing empty, which hides the label.
      if (g.speedBytesPerSecond > 0) {
        data.trailing = core::file::formatSpeed(g.speedBytesPerSecond);
      }
      data.showProgress = g.activeCount >= 1;
      data.progress = g.progress;
      fillWindow(data, visibleActiveIds(g.tasks, selected));
      view.cards.append(std::move(data));
    }
  }
  // With an empty active list both sections stay empty. ActiveTasksPanel relies on that and fills
  // them from its own cache.
  fillSections(view, active);
  return view;
}

ActiveTasksPanel::ActiveTasksPanel(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("task_monitor_active_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  body_ = new QStackedWidget(this);
  // The order of adding matters: updateView selects page 0 for this message and page 1 for the
  // list.
  body_->addWidget(centredMessage(body_, QStringLiteral("check_circle_outline"), &emptyTitle_, &emptyHint_));
  emptyTitle_->setObjectName(QStringLiteral("task_monitor_no_active_tasks"));
  list_ = new QWidget();
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(Spacing::xl, Spacing::md, Spacing::xl, Spacing::xl);
  listLayout_->setSpacing(Spacing::mdPlus);
  auto* sections = new QWidget(list_);
  auto* sectionsLayout = new QVBoxLayout(sections);
  sectionsLayout->setContentsMargins(Insets::none);
  sectionsLayout->setSpacing(Spacing::mdPlus);
  // The keyed rows get a layout of their own, so the stretch added below is not among the items
  // they manage. That stretch keeps a short list at the top.
  column_ = std::make_unique<core::widgets::KeyedRows>(sectionsLayout);
  listLayout_->addWidget(sections);
  listLayout_->addStretch(1);
  body_->addWidget(scrollOf(list_));
  column->addWidget(body_);
}

void ActiveTasksPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto selected = watch(selectedCategoryProvider);
  const auto active = watch(activeTaskListProvider);
  // The active list is left out on purpose and passed as {}, because the sections come from the
  // cache below and need no sorting on a mere progress update.
  auto view = activeTasksView(this, selected, {}, watch(kbIngestGroupsProvider), watch(lanTransferGroupsProvider));
  // The list is the same shared list while no task joined, left or changed status (a group's
  // progress wakes the panel too): its sections stay, and so the same id lists reach the rows.
  if (!active.isSharedWith(sectionsOf_)) {
    // fillSections only appends, so the old ids have to go first.
    sections_ = {};
    fillSections(sections_, active);
    // The copy shares its storage with the provider's list. Holding it keeps that storage from
    // being freed and used for another list, which the sharing test above could mistake for the
    // same one.
    sectionsOf_ = active;
  }
  view.processing = sections_.processing;
  view.waiting = sections_.waiting;
  if (view.isEmpty()) {
    emptyTitle_->setText(tmText(this, QStringLiteral("task_monitor.no_active_tasks")));
    emptyHint_->setText(tmText(this, QStringLiteral("task_monitor.active_hint")));
    body_->setCurrentIndex(0);
    column_->clear();
    return;
  }
  // The order of keys is the order on screen: cards, then processing, then waiting. A section
  // without tasks gets no key and so no row.
  QStringList keys;
  for (const auto& card : view.cards) {
    keys.append(card.key);
  }
  if (!view.processing.isEmpty()) {
    keys.append(QStringLiteral("section:processing"));
  }
  if (!view.waiting.isEmpty()) {
    keys.append(QStringLiteral("section:waiting"));
  }
  // The factory reads keys by reference and is meant for use during this call only. It makes blank
  // widgets; the loop and the two blocks after it fill new and kept rows alike.
  column_->setKeys(keys, [this, &keys](qsizetype i) -> QWidget* {
    const QString& key = keys[i];
    if (key == QStringLiteral("section:processing")) {
      return new TaskSection(QStringLiteral("task_monitor_section_processing"),
                             [](const QWidget* c) { return toQColor(ThemeContextX::scheme(c).primary); }, list_);
    }
    if (key == QStringLiteral("section:waiting")) {
      return new TaskSection(QStringLiteral("task_monitor_section_waiting"),
                             [](const QWidget* c) { return toQColor(ThemeContextX::statusVisual(c).warning); }, list_);
    }
    return new TaskGroupCard(key, list_);
  });
  for (const auto& card : view.cards) {
    if (auto* w = qobject_cast<TaskGroupCard*>(column_->row(card.key))) {
      w->setData(card);
    }
  }
  // TaskSection has no Q_OBJECT macro, so qobject_cast cannot be used on it. The static cast holds
  // only as long as the factory above makes a TaskSection for exactly this key; the same goes for
  // the waiting section. A missing row is null and is skipped.
  if (auto* w = static_cast<TaskSection*>(column_->row(QStringLiteral("section:processing")))) {
    w->setData(tmText(this, QStringLiteral("task_monitor.status.processing")), view.processing);
  }
  if (auto* w = static_cast<TaskSection*>(column_->row(QStringLiteral("section:waiting")))) {
    w->setData(tmText(this, QStringLiteral("task_monitor.section.waiting")), view.waiting);
  }
  body_->setCurrentIndex(1);
}

CompletedTasksPanel::CompletedTasksPanel(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("task_monitor_completed_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  body_ = new QStackedWidget(this);
  // This message has no hint. As in the active panel, it has to be page 0 and the list page 1.
  body_->addWidget(centredMessage(body_, QStringLiteral("history"), &emptyText_, nullptr));
  emptyText_->setObjectName(QStringLiteral("task_monitor_no_history"));
  auto* list = new QWidget();
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(Spacing::xl, Spacing::md, Spacing::xl, Spacing::xl);
  listColumn->setSpacing(Spacing::sm);
  auto* header = new QHBoxLayout();
  count_ = new QLabel(list);
  count_->setObjectName(QStringLiteral("task_monitor_history_count"));
  core::theme::setTextRole(count_, core::theme::TextRole::titleSmall);
  header->addWidget(count_, 1);
  // The colour function is copied into the theme callback, which uses it for both the icon and the
  // text: the style sheet colours only the text, so the icon is drawn again in the new colour.
  const auto textButton = [list](const QString& name, const QString& icon, std::function<QColor(const QWidget*)> c) {
    auto* b = new QToolButton(list);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    core::theme::onThemeChange(b, [b, icon, c] {
      b->setIcon(core::theme::MaterialIcons::icon(icon, c(b), 18));
      b->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(cssOf(c(b))));
    });
    return b;
  };
  clearDisplay_ = textButton(QStringLiteral("task_monitor_clear_display"), QStringLiteral("visibility_off"),
                             [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
  clearHistory_ = textButton(QStringLiteral("task_monitor_clear_history"), QStringLiteral("delete_forever"),
                             [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  connect(clearDisplay_, &QToolButton::clicked, this, [this] {
    // This button calls clearTerminal at once and leaves out purgeTerminalTasks, which the other
    // button runs after a confirmation. Without a scope there is no container to read from, and
    // the click does nothing.
    if (auto* container = scope()) {
      container->read(unifiedTaskMapProvider.notifier()).clearTerminal();
    }
  });
  connect(clearHistory_, &QToolButton::clicked, this, [this] { confirmPurge(); });
  header->addWidget(clearDisplay_);
  header->addWidget(clearHistory_);
  listColumn->addLayout(header);
  tiles_ = new TaskTileList(list);
  listColumn->addWidget(tiles_);
  listColumn->addStretch(1);
  scroll_ = scrollOf(list);
  body_->addWidget(scroll_);
  column->addWidget(body_);
  // updateView shows no more rows than this, so it needs the first batch before it runs.
  built_ = kRowBatch;
  // Rows are made as the list nears its end, a batch at a time.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    auto* bar = scroll_->verticalScrollBar();
    // The distance is in scroll bar units: with a maximum of 1000, a value of 800 or more asks for
    // the next batch. If the maximum is under 200, any scroll movement does.
    if (value >= bar->maximum() - 200) {
      // May grow past the number of tasks, which does no more than let the loop in updateView run
      // to the end of the list.
      built_ += kRowBatch;
      scheduleUpdate();
    }
  });
}

void CompletedTasksPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  (void)watch(selectedCategoryProvider);
  const auto tasks = watch(completedTaskListProvider);
  // Texts are set before the test for an empty list, so the page not shown is also in the current
  // language.
  emptyText_->setText(tmText(this, QStringLiteral("task_monitor.no_history")));
  clearDisplay_->setText(tmText(this, QStringLiteral("task_monitor.clear_display")));
  clearDisplay_->setAccessibleName(clearDisplay_->text());
  clearHistory_->setText(tmText(this, QStringLiteral("task_monitor.clear_history")));
  clearHistory_->setAccessibleName(clearHistory_->text());
  // Both buttons sit on the list page and disappear with it, so an empty history offers nothing to
  // clear.
  if (tasks.isEmpty()) {
    tiles_->setTaskIds({});
    body_->setCurrentIndex(0);
    return;
  }
  // Counts all tasks in the list, not the rows built so far: 500 tasks read as 500 even while only
  // the first batch has tiles.
  count_->setText(tmText(this, QStringLiteral("task_monitor.history_count"),
                         {{QStringLiteral("count"), QString::number(tasks.size())}}));
  QStringList ids;
  ids.reserve(tasks.size());
  for (const auto& task : tasks) {
    // Stops at built_, so a long history does not create a tile for every task at once.
    if (ids.size() >= built_) {
      break;
    }
    ids.append(task.id);
  }
  tiles_->setTaskIds(ids);
  body_->setCurrentIndex(1);
}

// Asks first, then purges in a coroutine, and clears the local map only once the purge has
// succeeded. The method itself returns as soon as the dialog is open; everything after that starts
// from the click on confirm.
void CompletedTasksPanel::confirmPurge() {
  auto* message = new QLabel(tmText(this, QStringLiteral("task_monitor.clear_history_confirm")));
  message->setWordWrap(true);
  auto* title = new QLabel(tmText(this, QStringLiteral("task_monitor.clear_history")));
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  auto* cancel = new QPushButton(tmText(this, QStringLiteral("task_monitor.cancel")));
  cancel->setObjectName(QStringLiteral("task_monitor_clear_history_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* confirm = new QPushButton(tmText(this, QStringLiteral("task_monitor.confirm_clear")));
  confirm->setObjectName(QStringLiteral("task_monitor_clear_history_confirm"));
  confirm->setProperty("variant", QStringLiteral("text"));
  core::widgets::setDialogActionRole(confirm, core::widgets::DialogActionRole::destructive);
  core::theme::onThemeChange(confirm, [confirm] {
    confirm->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }").arg(cssOf(toQColor(ThemeContextX::statusVisual(confirm).error))));
  });
  core::widgets::ResponsiveDialog::Options options;
  options.icon = QStringLiteral("delete_forever");
  options.title = title;
  options.content = message;
  options.actions = {cancel, confirm};
  options.semanticLabel = title->text();
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(this, std::move(options));
  // open() does not wait for an answer, so no code here could delete the dialog afterwards. It
  // deletes itself on closing, or goes with the panel, its parent.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The purge can outlast the panel, so later steps go through this guarded pointer, which turns
  // null when the panel is destroyed.
  QPointer<CompletedTasksPanel> self(this);
  connect(confirm, &QPushButton::clicked, dialog, [dialog, self] {
    // Closes the dialog before the purge starts; the outcome is reported in a snack bar.
    dialog->accept();
    auto* container = self ? self->scope() : nullptr;
    if (container == nullptr) {
      return;
    }
    // The coroutine takes its values as parameters, because parameters are copied into its frame.
    // Captures would live in the lambda object, which is gone at the end of this statement, while
    // the body still has to resume after co_await.
    [](QPointer<CompletedTasksPanel> self, core::state::ProviderContainer* container) -> QCoro::Task<void> {
      qint64 deleted = 0;
      std::exception_ptr failure;
      try {
        deleted = co_await purgeTerminalTasks(*container);
      } catch (...) {
        // The returned task is dropped, so an exception leaving the coroutine would reach nobody.
        // It is kept here and shown to the user below.
        failure = std::current_exception();
      }
      if (failure) {
        if (self) {
          core::widgets::AppSnackBar::error(
              self, tmText(self, QStringLiteral("task_monitor.clear_failed"),
                           {{QStringLiteral("error"), core::services::publicErrorMessage(failure)}}));
        }
        // After a failed purge the local map is left as it was, so the finished tasks stay listed
        // and the user can try again.
        co_return;
      }
      // The purge went through: the local clearing follows whether or not the panel is still shown.
      container->read(unifiedTaskMapProvider.notifier()).clearTerminal();
      // Tested again after the wait, since the panel may have gone in the meantime. The number
      // shown is the one the purge returned, which need not match the rows on screen.
      if (self) {
        core::widgets::AppSnackBar::success(self, tmText(self, QStringLiteral("task_monitor.cleared_history"),
                                                         {{QStringLiteral("count"), QString::number(deleted)}}));
      }
    }(self, container);
  });
  dialog->open();
}

}  // namespace features::task_monitor
