/*
 * Shows one run and its project as a column of sections under a header, or in its place a busy
 * bar, an error with a retry button, or nothing. The constructor builds the widgets once; after
 * that updateView reads the providers, picks the view and hands a Records bundle to showSections,
 * which sets each section from its part. Buttons do not change the sections themselves: they write
 * to or invalidate providers, and the result comes back through the next updateView. The flag
 * empty_ links updateView to the size hints and to painting.
 */
#include "features/agent/workbench/presentation/run_workspace/run_workspace_panel.h"

#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/value_slot.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/session/execution_route_state.h"
#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/run_workspace/project_memory_review_section.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_approval_tile.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_connector_actions.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sub_agent_tile.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

namespace {

using core::theme::TextRole;

// A provider that has no value to give yields the fallback, so its section just looks empty and
// does not hold up the rest. A failure is flattened the same way, which is why updateView reads
// the connector error separately.
template <class T, class V>
T latestOr(const core::state::AsyncValue<V>& value, T fallback) {
  return value.valueOrNone().value_or(std::move(fallback));
}

// The keys of the sections made from records: a section is made again when its record, or the
// language it is worded in, changes.
template <class Record>
struct Worded final {
  Record record;
  int language = 0;
  // Compares record and language together: the same plan in another language is unequal, so its
  // section is set again and its texts change.
  bool operator==(const Worded&) const = default;
};

// An empty result hides the section. The record argument is evaluated even when shown is false, so
// callers must pass something valid, such as a default record, or guard a dereference with a
// conditional of their own.
template <class Record>
std::optional<Worded<Record>> wordedIf(bool shown, const Record& record, int language) {
  return shown ? std::optional<Worded<Record>>(Worded<Record>{record, language}) : std::nullopt;
}

// State and authority are compared as one value because the section's reload action is bound to
// the authority: a new authority with an unchanged state must still renew that action.
struct RouteRecord final {
  ExecutionRouteViewState state;
  ExecutionRouteAuthority authority;
  bool operator==(const RouteRecord&) const = default;
};

// A section made once for its slot and set anew from each record, in place.
template <class Section, class Record, class Make, class Set>
void showSection(core::widgets::ValueSlot<Worded<Record>>& slot, const std::optional<Worded<Record>>& value, Make make,
                 Set set) {
  slot.show(
      value,
      [&](const Worded<Record>& v, QWidget* holder) {
        // Section is named by the caller and the other types are deduced. The new widget is filled
        // at once by the same setter that later updates use, so both paths give the same content.
        Section* section = make(holder);
        set(*section, v);
        return section;
      },
      [&](QWidget& block, const Worded<Record>& v) {
        set(static_cast<Section&>(block), v);
        // The cast above relies on the slot holding only what make returned, so the Section a
        // caller names must be the type its make function creates.
        return true;
      });
}

// The card that says the connector actions could not be read, with the reason.
class ConnectorFailureCard final : public QFrame {
 public:
  explicit ConnectorFailureCard(QWidget* parent) : QFrame(parent) {
    setProperty("surface", "card");
    setObjectName(QStringLiteral("connector-actions-load-failed"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    row->addWidget(iconLabel(this, QStringLiteral("error_outline"), 18, toneColor(parent, Tone::error)), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    // Both labels start blank. setReason words them, so a change of language needs no new card.
    title_ = textLabel(this, QString(), TextRole::bodyMedium, Tone::error, true);
    texts->addWidget(title_);
    reason_ = textLabel(this, QString(), TextRole::bodySmall);
    texts->addWidget(reason_);
    row->addLayout(texts, 1);
  }
  void setReason(const TextTable& table, const QString& reason) {
    setLabelText(title_, run_workspace::tr(table, "connector.actions.load_failed", "无法读取连接器动作"));
    setLabelText(reason_, reason);
  }

 private:
  QLabel* title_;
  QLabel* reason_;
};

// The card that says the run is no longer followed live, why, and offers to follow it again; what
// the panel shows stays.
class WatchEndCard final : public QFrame {
 public:
  WatchEndCard(QWidget* parent, std::function<void()> followAgain) : QFrame(parent) {
    setProperty("surface", "card");
    setObjectName(QStringLiteral("llm-run-workspace-watch-ended"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    row->addWidget(iconLabel(this, QStringLiteral("sync_problem"), 18, toneColor(parent, Tone::error)), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    title_ = textLabel(this, QString(), TextRole::bodyMedium, Tone::error, true);
    texts->addWidget(title_);
    reason_ = textLabel(this, QString(), TextRole::bodySmall);
    texts->addWidget(reason_);
    followAgain_ = actionButton(this, "text", QStringLiteral("sync"), QString(),
                                QStringLiteral("llm-run-workspace-follow-again"));
    // The card is the context object of the connection, so the callback is dropped together with
    // the card.
    connect(followAgain_, &QPushButton::clicked, this, std::move(followAgain));
    texts->addWidget(followAgain_, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
  }
  void setReason(const TextTable& table, const QString& reason) {
    setLabelText(title_, run_workspace::tr(table, "llm.run_workspace.watch_ended", "此运行已不再实时更新"));
    setLabelText(reason_, reason);
    followAgain_->setText(run_workspace::tr(table, "llm.run_workspace.follow_again", "重新跟随"));
    // The accessible name is copied from the button text after it is set, so the two stay in the
    // same language.
    followAgain_->setAccessibleName(followAgain_->text());
  }

 private:
  QLabel* title_;
  QLabel* reason_;
  QPushButton* followAgain_;
};

// A titled box whose rows are kept by key.
QVBoxLayout* rowColumn(QWidget* box) {
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  return column;
}

// A part made on first need in its place (a section with state of its own).
QWidget* placeHolder(QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  // Hidden until showSections finds records for it. The layout made here is the one showSections
  // later adds the section to, so it has to exist from the start.
  holder->hide();
  return holder;
}

// A title slot and a keyed row list in one box, which is shown or hidden as a whole. The
// initializers depend on the member order box, column, title, rows: each uses the ones before it.
// The comma expression puts the title holder into the column before the row list receives that
// column, so the rows land below the title.
template <class Row>
struct RowBox final {
  // The title stands first; the rows follow it.
  explicit RowBox(QWidget* parent)
      : box(new QWidget(parent)), column(rowColumn(box)), title(box), rows((column->addWidget(title.holder()), column)) {
    box->hide();
  }
  QWidget* box;
  QVBoxLayout* column;
  core::widgets::ValueSlot<QString> title;
  core::widgets::KeyedRowList<Row> rows;
};

}  // namespace

// One pass's readings, gathered by updateView so that showSections works from a single consistent
// set. It is filled with designated initializers, which must follow the order of the fields here.
struct RunWorkspacePanel::Records final {
  ProjectConceptGraph graph;
  RunCostSummary cost;
  RunRuntimeMetricsSummary metrics;
  QList<ProjectMemory> memories;
  RunPlan plan;
  QList<WireMessageCopy> connectors;
  // Held beside connectors rather than instead of it, so a list and a failure can both be shown.
  std::optional<QString> connectorFailure;
  std::optional<QString> watchEnd;
  std::optional<ExecutionRouteAuthority> authority;
  // The route section needs this and authority; with just one of them it stays hidden.
  std::optional<ExecutionRouteViewState> routes;
};

// Every part of the content in its place, top to bottom.
struct RunWorkspacePanel::Sections final {
  // Creates the slots and boxes as children of content but gives them no position. The order on
  // screen comes from the list in buildMain, so a new section has to be added there too.
  explicit Sections(QWidget* content)
      : watchEnd(content),
        chips(content),
        routes(content),
        plan(content),
        instructions(content),
        contextWindow(content),
        timing(content),
        metrics(content),
        memory(placeHolder(content)),
        cost(content),
        graph(content),
        approvals(content),
        connectors(placeHolder(content)),
        connectorFailure(content),
        subAgents(content),
        toolCalls(content),
        artifacts(content) {}

  core::widgets::ValueSlot<Worded<QString>> watchEnd;
  core::widgets::ValueSlot<Worded<QList<qint64>>> chips;
  core::widgets::ValueSlot<Worded<RouteRecord>> routes;
  core::widgets::ValueSlot<Worded<RunPlan>> plan;
  core::widgets::ValueSlot<Worded<QList<RunInstructionSource>>> instructions;
  core::widgets::ValueSlot<Worded<RunContextWindow>> contextWindow;
  core::widgets::ValueSlot<Worded<RunExecutionTiming>> timing;
  core::widgets::ValueSlot<Worded<RunRuntimeMetricsSummary>> metrics;
  QWidget* memory;
  core::widgets::ValueSlot<Worded<RunCostSummary>> cost;
  core::widgets::ValueSlot<Worded<ProjectConceptGraph>> graph;
  RowBox<RunWorkspaceApprovalTile> approvals;
  QWidget* connectors;
  core::widgets::ValueSlot<Worded<QString>> connectorFailure;
  // Keyed by sub-agent id; the tiles also receive the run's version, which is not part of the key.
  RowBox<RunWorkspaceSubAgentTile> subAgents;
  // The technical details: the entry stays (open or not), its tiles are kept by call.
  core::widgets::ValueSlot<int> toolCalls;
  // Becomes null when Qt deletes the entry, while toolTiles stays set. The tiles sit in the
  // entry's body, so toolTiles may be used only while this pointer is not null.
  QPointer<CollapsibleEntry> toolEntry;
  std::unique_ptr<core::widgets::KeyedRowList<RunWorkspaceTile>> toolTiles;
  RowBox<RunWorkspaceTile> artifacts;
};

// root_ must exist before the three build methods, since each adds its view to it. All three views
// start hidden, and updateView chooses among them. A theme change schedules an update because icon
// colours are computed when the icons are set.
RunWorkspacePanel::RunWorkspacePanel(QWidget* parent, RunWorkspaceOpeners openers)
    : ConsumerWidget(parent), openers_(std::move(openers)) {
  setObjectName(QStringLiteral("llm-run-workspace"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
  root_->setSpacing(Spacing::none);
  buildLoading();
  buildError();
  buildMain();
  core::theme::onThemeChange(this, [this] { scheduleUpdate(); });
}

// Defaulted here, where Sections is a complete type, because destroying the owned sections_ needs
// its definition.
RunWorkspacePanel::~RunWorkspacePanel() = default;

// An empty panel asks for no room at all, so the layout around it can close the gap. The hints are
// read again after updateView calls updateGeometry, which it does when empty_ changes.
QSize RunWorkspacePanel::sizeHint() const { return empty_ ? QSize(0, 0) : ConsumerWidget::sizeHint(); }
QSize RunWorkspacePanel::minimumSizeHint() const { return empty_ ? QSize(0, 0) : ConsumerWidget::minimumSizeHint(); }

void RunWorkspacePanel::paintEvent(QPaintEvent*) {
  // An empty panel must leave no trace, neither background nor divider line.
  if (empty_) return;
  QPainter p(this);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  p.fillRect(rect(), core::theme::toQColor(scheme.surface));
  p.setPen(core::theme::toQColor(core::theme::ThemeContextX::semantic(this).divider));
  const auto axis = core::widgets::AdaptiveSidePanelScope::maybeAxisOf(this);
  // The line goes on the edge that faces the neighbouring content: the top for a vertical axis,
  // the left otherwise. The left edge is also used when no axis is found, as the comparison is
  // then false.
  if (axis == core::widgets::SidePanelAxis::vertical) {
    p.drawLine(rect().topLeft(), rect().topRight());
  } else {
    p.drawLine(rect().topLeft(), rect().bottomLeft());
  }
}

void RunWorkspacePanel::buildLoading() {
  loading_ = new QWidget(this);
  auto* column = new QVBoxLayout(loading_);
  column->addStretch(1);
  busy_ = new QProgressBar(loading_);
  // A range from 0 to 0 makes Qt show a moving busy indicator instead of a percentage.
  busy_->setRange(0, 0);
  busy_->setTextVisible(false);
  busy_->setMaximumWidth(120);
  column->addWidget(busy_, 0, Qt::AlignCenter);
  column->addStretch(1);
  loading_->hide();
  root_->addWidget(loading_);
}

void RunWorkspacePanel::buildError() {
  error_ = new QWidget(this);
  auto* column = new QVBoxLayout(error_);
  column->setContentsMargins(Insets::all(Spacing::xl));
  errorText_ = textLabel(error_, QString(), TextRole::bodyMedium, Tone::error);
  column->addWidget(errorText_);
  // Made without a label; updateView words the button on each pass, so it follows the language.
  retry_ = actionButton(error_, "text", QStringLiteral("refresh"), QString(), QStringLiteral("llm-run-workspace-retry"));
  connect(retry_, &QPushButton::clicked, this, [this] { retry(); });
  column->addWidget(retry_, 0, Qt::AlignLeft);
  column->addStretch(1);
  error_->hide();
  root_->addWidget(error_);
}

void RunWorkspacePanel::buildMain() {
  main_ = new QWidget(this);
  auto* column = new QVBoxLayout(main_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);

  auto* row = new QWidget(main_);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::md, Spacing::mdPlus);
  layout->setSpacing(Spacing::md);
  headerIcon_ = iconLabel(row, QStringLiteral("account_tree"), 20, toneColor(this, Tone::primary));
  layout->addWidget(headerIcon_);
  title_ = textLabel(row, QString(), TextRole::titleSmall, Tone::onSurfaceVariant, true);
  title_->setWordWrap(false);
  layout->addWidget(title_);
  status_ = new StatusDot(QString(), row);
  layout->addWidget(status_);
  layout->addStretch(1);
  collapse_ = new QToolButton(row);
  collapse_->setObjectName(QStringLiteral("llm-run-workspace-collapse"));
  core::theme::setVariant(collapse_, "variant", "icon");
  connect(collapse_, &QToolButton::clicked, this, [this] {
    // The scope is looked up at click time and may be null, in which case the click does nothing.
    // Only the provider's state is flipped here; the header and the content follow when
    // updateView, which watches it, runs again.
    if (auto* container = scope()) {
      auto& collapsedState = container->read(runWorkspaceCollapsedProvider.notifier());
      collapsedState.setState(!collapsedState.state());
    }
  });
  layout->addWidget(collapse_);
  column->addWidget(row);

  divider_ = divider(main_);
  column->addWidget(divider_);
  scroll_ = new QScrollArea(main_);
  core::widgets::setAccessibleRole(scroll_, QAccessible::Section);
  scroll_->setObjectName(QStringLiteral("llm-run-workspace-content"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // With no horizontal scrolling and a content widget that is resized to the viewport, sections
  // have to wrap or shrink to fit a narrow panel.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll_);
  auto* sections = new QVBoxLayout(content);
  sections->setContentsMargins(Spacing::lgPlus, Spacing::lg, Spacing::lgPlus, Spacing::xl);
  sections->setSpacing(Spacing::lgPlus);
  sections_ = std::make_unique<Sections>(content);
  auto& s = *sections_;
  // This list sets the order from top to bottom. Slots contribute their holder, row boxes their
  // box, and the memory and connector parts their placeholder; these stay in the layout for good
  // while their contents come and go.
  for (QWidget* part : {s.watchEnd.holder(), s.chips.holder(), s.routes.holder(), s.plan.holder(), s.instructions.holder(),
                        s.contextWindow.holder(), s.timing.holder(), s.metrics.holder(), s.memory, s.cost.holder(),
                        s.graph.holder(), s.approvals.box, s.connectors, s.connectorFailure.holder(), s.subAgents.box,
                        s.toolCalls.holder(), s.artifacts.box}) {
    sections->addWidget(part);
  }
  // Takes up the spare height, so that a few short sections stay at the top instead of spreading
  // out.
  sections->addStretch(1);
  scroll_->setWidget(content);
  column->addWidget(scroll_, 1);
  // Collapsed, the header stays at the top.
  column->addStretch(0);
  main_->hide();
  root_->addWidget(main_);
}

// A null argument matches none of the views and so hides all three, which is how an empty panel is
// shown.
void RunWorkspacePanel::showOnly(QWidget* shown) {
  for (QWidget* view : {loading_, error_, main_}) view->setVisible(view == shown);
}

// Invalidates the providers so that they are read afresh; without a scope it does nothing. The
// list reaches past what updateView watches directly: the run list, the pending approvals and the
// project goals are renewed as well.
void RunWorkspacePanel::retry() {
  auto* container = scope();
  if (!container) return;
  container->invalidate(currentProjectRunListProvider);
  container->invalidate(currentRunWorkspaceProvider);
  container->invalidate(currentRunPlanProvider);
  container->invalidate(currentRunCostSummaryProvider);
  container->invalidate(currentProjectConceptGraphProvider);
  container->invalidate(currentProjectMemoryCandidatesProvider);
  container->invalidate(pendingRunApprovalsProvider);
  container->invalidate(currentConnectorActionsProvider);
  container->invalidate(currentProjectGoalsProvider);
}

// Runs on each pass that shows the main view. The status is an empty string when the workspace has
// no run.
void RunWorkspacePanel::showHeader(const QString& status, bool collapsed, const TextTable& table) {
  title_->setText(run_workspace::tr(table, "llm.run_workspace.title", "执行工作区"));
  status_->setStatus(status);
  const QString tip = collapsed ? run_workspace::tr(table, "common.expand", "展开") : run_workspace::tr(table, "common.collapse", "收起");
  collapse_->setToolTip(tip);
  collapse_->setAccessibleName(tip);
  // Icons are set again on each pass, since their colour is fixed when they are made and would
  // otherwise keep the old theme's tone.
  collapse_->setIcon(core::theme::MaterialIcons::icon(collapsed ? QStringLiteral("expand_more") : QStringLiteral("expand_less"),
                                                      toneColor(this, Tone::onSurfaceVariant), 20));
  core::theme::MaterialIcons::setOn(headerIcon_, QStringLiteral("account_tree"), 20, toneColor(this, Tone::primary));
  divider_->setVisible(!collapsed);
  // Collapsing just hides the content. showSections still runs while collapsed, so expanding shows
  // current records at once.
  scroll_->setVisible(!collapsed);
  scroll_->setAccessibleName(run_workspace::tr(table, "llm.run_workspace.title", "执行工作区"));
}

// Reads everything first and branches afterwards, so which view is shown does not change which of
// these providers are watched. Only the language provider is conditional: it is read when there is
// no text table.
void RunWorkspacePanel::updateView() {
  const auto watcher = watch(currentRunWatcherProvider);
  const bool followed = watch(currentRunIsActiveProvider);
  const auto workspaceValue = watch(currentRunWorkspaceProvider);
  const auto graph = latestOr(watch(currentProjectConceptGraphProvider), ProjectConceptGraph{});
  const auto cost = latestOr(watch(currentRunCostSummaryProvider), RunCostSummary{});
  const auto metrics = latestOr(watch(currentProjectRuntimeMetricsProvider), RunRuntimeMetricsSummary{});
  const auto memories = latestOr(watch(currentProjectMemoryCandidatesProvider), QList<ProjectMemory>{});
  const bool collapsed = watch(runWorkspaceCollapsedProvider);
  const auto plan = latestOr(watch(currentRunPlanProvider), RunPlan::empty());
  const auto connectorValue = watch(currentConnectorActionsProvider);
  const auto connectors = latestOr(connectorValue, QList<WireMessageCopy>{});
  // Taken from the raw value because latestOr has already dropped the error. The text is the
  // public form of the message, not the exception itself.
  const std::optional<QString> connectorFailure =
      connectorValue.hasError() ? std::optional<QString>(core::services::publicErrorMessage(connectorValue.error()->exception))
                                : std::nullopt;
  const auto authority = watch(currentExecutionRouteAuthorityProvider);
  const auto routes = watch(currentExecutionRouteStateProvider);
  const TextTable table = watch(core::i18n::effectiveI18nProvider);
  // A run that should be followed live and whose watch ended with a failure (given up after its
  // resyncs or outages, or refused): the panel says so instead of looking live.
  const std::optional<QString> watchEnd =
      followed && watcher.hasError() && !watcher.isLoading()
          ? std::optional<QString>(core::paging::listFailureText(table, watcher.error()->exception))
          : std::nullopt;
  // The table in effect names the language of the texts; cost labels follow it.
  const int language = table ? static_cast<int>(table->language()) : static_cast<int>(watch(core::i18n::languageProvider));

  // The flag is cleared up front, so the error and loading views always count as content; only the
  // branch with a value can set it again. For example, going from loading to a workspace with
  // nothing in it turns false into true, and the size hints drop to 0 by 0.
  const bool wasEmpty = empty_;
  empty_ = false;
  busy_->setAccessibleName(run_workspace::tr(table, "common.loading", "加载中"));
  retry_->setText(run_workspace::tr(table, "common.retry", "Retry"));
  retry_->setAccessibleName(retry_->text());
  // Order matters here: an error is tested before a value, so a failed read shows the error view
  // even if an older value is still held. A reload skips this branch and shows the busy view,
  // which gives the retry button visible feedback.
  if (workspaceValue.hasError() && !workspaceValue.isReloading()) {
    errorText_->setText(core::services::publicErrorMessage(workspaceValue.error()->exception));
    showOnly(error_);
  } else if (!workspaceValue.hasValue() || workspaceValue.isReloading()) {
    showOnly(loading_);
  } else {
    const RunWorkspace workspace = workspaceValue.valueOrNone().value_or(RunWorkspace{});
    // Empty only if no source has anything to show. Failures count as content: with all lists
    // empty and runCount 0, a connector failure alone still keeps the panel open so that its card
    // can be seen. A runCount of 1 does the same, matching the metrics section's own test for more
    // than 0.
    empty_ = !workspace.hasActivity() && !plan.hasActivity() && graph.nodes.isEmpty() && graph.edges.isEmpty() &&
             cost.lines.isEmpty() && metrics.runCount < 1 && connectors.isEmpty() && !connectorFailure && !routes &&
             memories.isEmpty() && !watchEnd;
    showOnly(empty_ ? nullptr : main_);
    if (!empty_) {
      showHeader(workspace.run ? workspace.run->status : QString(), collapsed, table);
      showSections(workspace, {.graph = graph, .cost = cost, .metrics = metrics, .memories = memories, .plan = plan,
                               .connectors = connectors, .connectorFailure = connectorFailure, .watchEnd = watchEnd,
                               .authority = authority,
                               .routes = routes},
                   table, language);
    }
  }
  // The surrounding layout is asked to measure again only when the flag flips, so ordinary live
  // updates do not cause a relayout from here.
  if (wasEmpty != empty_) updateGeometry();
  // Repaints on each pass, as paintEvent depends on both empty_ and the theme colours.
  update();
}

void RunWorkspacePanel::showSections(const RunWorkspace& workspace, const Records& r, const TextTable& table, int language) {
  auto& s = *sections_;
  // The chips get bare numbers without labels, so position gives the meaning and must match what
  // MetricChipsSection expects. Three tool calls, one sub-agent, no artifacts, two pending
  // approvals, five graph nodes and no memories give {3, 1, 0, 2, 5, 0}.
  const QList<qint64> counts{workspace.toolCalls.size(), workspace.subAgents.size(),       workspace.artifacts.size(),
                             workspace.pendingApprovals().size(), r.graph.nodes.size(), r.memories.size()};
  // Every section below is set in place from its record: a live run refreshes them up to once a
  // second, and a header the keyboard is on must stay where it is.
  showSection<WatchEndCard>(
      s.watchEnd, r.watchEnd ? wordedIf(true, *r.watchEnd, language) : std::nullopt,
      [this](QWidget* holder) {
        // The callback holds a guarded pointer, so a click that arrives after the panel is gone
        // does nothing. The scope is also tested at click time.
        QPointer<RunWorkspacePanel> self(this);
        return new WatchEndCard(holder, [self] {
          if (self && self->scope()) followCurrentRunAgain(*self->scope());
        });
      },
      [table](WatchEndCard& card, const Worded<QString>& v) { card.setReason(table, v.record); });
  // Always shown, even when each count is zero, unlike the sections below, which need records.
  showSection<MetricChipsSection>(
      s.chips, wordedIf(true, counts, language), [](QWidget* holder) { return new MetricChipsSection(holder); },
      [](MetricChipsSection& section, const Worded<QList<qint64>>& v) { section.setRecord(v.record); });

  std::optional<RouteRecord> route;
  // Both optionals must be set before either is dereferenced; otherwise route stays empty and the
  // section is hidden.
  if (r.routes && r.authority) route = RouteRecord{*r.routes, *r.authority};
  showSection<ExecutionRouteSection>(
      s.routes, route ? wordedIf(true, *route, language) : std::nullopt,
      [this](QWidget* holder) { return new ExecutionRouteSection(holder, &expansions_); },
      [this](ExecutionRouteSection& section, const Worded<RouteRecord>& v) {
        QPointer<RunWorkspacePanel> self(this);
        // Copied by value because the callback outlasts the reference v. Reload thus goes to the
        // controller of the authority shown with this record, and setRecord replaces the callback
        // whenever the record changes.
        const ExecutionRouteAuthority routeAuthority = v.record.authority;
        section.setRecord(v.record.state, [self, routeAuthority] {
          if (!self || !self->scope()) return;
          self->scope()->read(executionRouteControllerProvider(routeAuthority).notifier()).reload();
        });
      });
  // Folding sections all receive the panel's one expansions_. The plan section also gets the
  // openers, through which it can reach dialogs the panel does not own.
  showSection<PlanSection>(
      s.plan, wordedIf(r.plan.hasActivity(), r.plan, language),
      [this](QWidget* holder) { return new PlanSection(holder, &expansions_, openers_); },
      [](PlanSection& section, const Worded<RunPlan>& v) { section.setRecord(v.record); });
  const QList<RunInstructionSource> sources = workspace.run ? workspace.run->instructionSources : QList<RunInstructionSource>{};
  showSection<InstructionSourcesSection>(
      s.instructions, wordedIf(!sources.isEmpty(), sources, language),
      [this](QWidget* holder) { return new InstructionSourcesSection(holder, &expansions_); },
      [](InstructionSourcesSection& section, const Worded<QList<RunInstructionSource>>& v) { section.setRecord(v.record); });
  // The default window is there only because the argument is evaluated even when the section is
  // hidden; it is never displayed.
  showSection<ContextWindowSection>(
      s.contextWindow,
      wordedIf(workspace.contextWindow.has_value(), workspace.contextWindow.value_or(RunContextWindow{}), language),
      [this](QWidget* holder) { return new ContextWindowSection(holder, &expansions_); },
      [](ContextWindowSection& section, const Worded<RunContextWindow>& v) { section.setRecord(v.record); });
  // Checks the run before its timing, and guards the dereference below in the same way.
  const bool timed = workspace.run && workspace.run->executionTiming;
  showSection<ExecutionTimingSection>(
      s.timing, wordedIf(timed, timed ? *workspace.run->executionTiming : RunExecutionTiming{}, language),
      [this](QWidget* holder) { return new ExecutionTimingSection(holder, &expansions_); },
      [](ExecutionTimingSection& section, const Worded<RunExecutionTiming>& v) { section.setRecord(v.record); });
  showSection<RuntimeMetricsSection>(
      s.metrics, wordedIf(r.metrics.runCount > 0, r.metrics, language),
      [this](QWidget* holder) { return new RuntimeMetricsSection(holder, &expansions_); },
      [](RuntimeMetricsSection& section, const Worded<RunRuntimeMetricsSummary>& v) { section.setRecord(v.record); });
  // Made when the first memories arrive and then kept. When the list becomes empty only the
  // placeholder is hidden: the section is not given the empty list, and it is set anew when
  // memories come back.
  if (!r.memories.isEmpty() && !memoryReview_) {
    memoryReview_ = new ProjectMemoryReviewSection(r.memories, s.memory);
    s.memory->layout()->addWidget(memoryReview_);
  }
  if (memoryReview_ && !r.memories.isEmpty()) memoryReview_->setMemories(r.memories);
  s.memory->setVisible(!r.memories.isEmpty());
  // The one section whose setter also takes the language, since it words its cost labels from it.
  showSection<CostSection>(
      s.cost, wordedIf(!r.cost.lines.isEmpty(), r.cost, language), [](QWidget* holder) { return new CostSection(holder); },
      [](CostSection& section, const Worded<RunCostSummary>& v) { section.setRecord(v.record, v.language); });
  // Edges alone are enough to show the graph, the same test updateView uses for emptiness.
  const bool graphShown = !r.graph.nodes.isEmpty() || !r.graph.edges.isEmpty();
  showSection<ConceptGraphSection>(
      s.graph, wordedIf(graphShown, r.graph, language),
      [this](QWidget* holder) { return new ConceptGraphSection(holder, &expansions_); },
      [](ConceptGraphSection& section, const Worded<ProjectConceptGraph>& v) { section.setRecord(v.record); });

  // Shows or hides a row box and its title together. The title slot's value is the translated
  // label itself, so a new language gives a different value and therefore a new title, while other
  // passes leave it alone.
  const auto titled = [&table](auto& box, bool shown, const char* icon, const char* key, const char* fallback) {
    box.box->setVisible(shown);
    const QString label = run_workspace::tr(table, key, fallback);
    box.title.show(shown ? std::optional<QString>(label) : std::nullopt,
                   [icon](const QString& text, QWidget* holder) { return sectionTitle(holder, QString::fromLatin1(icon), text); });
  };
  const QList<RunApproval> pending = workspace.pendingApprovals();
  titled(s.approvals, !pending.isEmpty(), "rule_folder", "llm.run_workspace.pending", "待处理");
  // Rows are matched by approval id: a known id has its tile updated in place, and an approval
  // that is no longer pending drops out of the list and loses its tile.
  s.approvals.rows.sync(
      pending, [](const RunApproval& a) { return a.approvalId; },
      [](const RunApproval& a) { return new RunWorkspaceApprovalTile(a); },
      [](RunWorkspaceApprovalTile& tile, const RunApproval& a) { tile.setApproval(a); });

  // Follows the same pattern as the memory section: made on the first records, hidden but kept
  // when there are none.
  if (!r.connectors.isEmpty() && !connectorActions_) {
    connectorActions_ = new RunWorkspaceConnectorActions(r.connectors, s.connectors);
    s.connectors->layout()->addWidget(connectorActions_);
  }
  if (connectorActions_ && !r.connectors.isEmpty()) connectorActions_->setRecords(r.connectors);
  s.connectors->setVisible(!r.connectors.isEmpty());
  showSection<ConnectorFailureCard>(
      s.connectorFailure, r.connectorFailure ? wordedIf(true, *r.connectorFailure, language) : std::nullopt,
      [](QWidget* holder) { return new ConnectorFailureCard(holder); },
      [table](ConnectorFailureCard& card, const Worded<QString>& v) { card.setReason(table, v.record); });

  titled(s.subAgents, !workspace.subAgents.isEmpty(), "hub", "llm.run_workspace.sub_agents", "子 Agent");
  // Falls back to 0 without a run. Existing tiles are handed the version along with each record,
  // so they do not go on using the one they were made with.
  const qint64 version = workspace.run ? workspace.run->version : 0;
  s.subAgents.rows.sync(
      workspace.subAgents, [](const RunSubAgent& a) { return a.subAgentId; },
      [version](const RunSubAgent& a) { return new RunWorkspaceSubAgentTile(a, version); },
      [version](RunWorkspaceSubAgentTile& tile, const RunSubAgent& a) { tile.setSubAgent(a, version); });

  // The slot's value is only the language, so new or changed tool calls never rebuild the entry;
  // they go through the tile sync below. A language change does rebuild it, and the key in
  // expansions_ lets the new entry take up the remembered open state.
  s.toolCalls.show(workspace.toolCalls.isEmpty() ? std::nullopt : std::optional<int>(language),
                   [this, &s, table](int, QWidget* holder) {
                     auto* entry = rememberedEntry(holder, &expansions_, QStringLiteral("llm_run_technical_details"),
                                                   QStringLiteral("code"),
                                                   run_workspace::tr(table, "llm.run_workspace.technical_details", "技术详情"),
                                                   run_workspace::tr(table, "llm.run_workspace.technical_details_description",
                                                                     "工具执行明细默认隐藏，仅用于诊断和审计"),
                                                   false);
                     s.toolEntry = entry;
                     // A new entry has a new body, so the tile list must be replaced with it. The
                     // new list starts without rows, and the sync below fills it in the same pass.
                     s.toolTiles = std::make_unique<core::widgets::KeyedRowList<RunWorkspaceTile>>(entry->body());
                     return entry;
                   });
  if (s.toolTiles && s.toolEntry) {
    // Tiles are created blank and showToolCall supplies their content, so one function covers both
    // new and changed calls. Artifacts below work the same way with showArtifact.
    s.toolTiles->sync(
        workspace.toolCalls, [](const RunToolCall& c) { return c.toolCallId; }, [](const RunToolCall&) { return new RunWorkspaceTile; },
        [](RunWorkspaceTile& tile, const RunToolCall& c) { showToolCall(tile, c); });
  }

  titled(s.artifacts, !workspace.artifacts.isEmpty(), "insert_drive_file", "llm.run_workspace.artifacts", "产物");
  s.artifacts.rows.sync(
      workspace.artifacts, [](const ArtifactInfo& a) { return a.artifactId; }, [](const ArtifactInfo&) { return new RunWorkspaceTile; },
      [](RunWorkspaceTile& tile, const ArtifactInfo& a) { showArtifact(tile, a); });
}

}  // namespace features::agent::run_workspace

namespace features::agent::run_workspace {

// False means expanded, which is how the panel starts. The state lives in the provider and not in
// the widget, so panels that read it from the same scope collapse and expand together.
const core::state::StateProvider<bool> runWorkspaceCollapsedProvider([](core::state::Ref&) { return false; },
                                                                     {.name = "runWorkspaceCollapsedProvider",
                                                                      .autoDispose = true});

}  // namespace features::agent::run_workspace
