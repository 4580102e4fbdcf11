/*
 * Builds the dialog that shows one task tree: a strip of fixed-width columns, one per layer,
 * holding a card for each task, and below it two lists of edges. The constructor lays out the
 * frame and a stack of three bodies; updateView then picks the body from the state of the graph
 * provider keyed by root task and space. The graph body is filled by the first value that arrives,
 * and graphShown_ keeps later updates from filling it again. showTaskGraphDialog sizes the
 * content, wraps it in a dialog and shares the opener's scope with it before opening.
 */
#include "features/task_monitor/presentation/task_graph_dialog.h"

#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/task_monitor/domain/task_providers.h"
#include "features/task_monitor/presentation/task_monitor_visuals.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::task_monitor {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Shared by the layer columns and the cards in them; the columns have no side margins, so a card
// fills its column exactly.
constexpr int kColumnWidth = 220;
// The values are page indices in body_, so they must keep the order in which the constructor adds
// the pages.
enum Body { kLoading, kError, kGraph };

// Callers that want another colour have to clear the "tone" property again, as the blocked count
// on the card does.
QLabel* secondaryLabel(const QString& text, QWidget* parent) {
  auto* label = core::widgets::plainLabel(text, parent);
  label->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(label, core::theme::TextRole::labelSmall);
  return label;
}

// Falls back to the id, so a task without a display name can still be told apart on its card and
// in the edge lists.
QString nameOf(const TaskSnapshotInfo& task) { return task.displayName.isEmpty() ? task.id : task.displayName; }

// Card for one task. It keeps its own copy of the node, because a theme change can recolour the
// card long after the graph it was built from is out of reach.
class TaskNodeCard final : public QFrame {
 public:
  // texts: a widget inside the scope, for lookups before the card is placed.
  TaskNodeCard(const TaskGraphNodeInfo& node, const QWidget* texts, QWidget* parent) : QFrame(parent), node_(node) {
    core::widgets::setAccessibleRole(this, QAccessible::ListItem);
    // applyColours uses this name as its style sheet selector, which limits the fill and border to
    // the card and keeps them off the labels inside it.
    setObjectName(QStringLiteral("task_graph_node_") + node.task.id);
    setFixedWidth(kColumnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
    column->setSpacing(3);
    auto* head = new QHBoxLayout();
    head->setSpacing(Spacing::sm);
    const auto status = node.task.status;
    // The colour is handed over as a function of the widget rather than as a fixed value. The
    // status is captured by value, since the local is gone once the constructor returns.
    head->addWidget(core::widgets::pageIcon(
        statusIconName(status, true), 16, [status](const QWidget* w) { return statusColor(w, status); }, this));
    auto* name = new core::widgets::ElidedText(nameOf(node.task), this);
    name->setMaxLines(1);
    name->setTextRole(core::theme::TextRole::titleSmall);
    head->addWidget(name, 1);
    column->addLayout(head);
    column->addWidget(secondaryLabel(tmText(texts, taskCategoryLabelKey(node.task.category)) + QStringLiteral(" · ") +
                                         tmText(texts, statusLabelKey(status)),
                                     this));
    // A task with no dependencies gets no line at all, rather than a count of zero.
    if (!node.task.dependencyIds.isEmpty()) {
      column->addWidget(secondaryLabel(tmText(texts, QStringLiteral("task_monitor.graph.dependency_count"),
                                              {{QStringLiteral("count"), QString::number(node.task.dependencyIds.size())}}),
                                       this));
    }
    if (!node.blockedDependencyIds.isEmpty()) {
      auto* blocked = secondaryLabel(
          tmText(texts, QStringLiteral("task_monitor.graph.blocked_count"),
                 {{QStringLiteral("count"), QString::number(node.blockedDependencyIds.size())}}),
          this);
      // An invalid QVariant removes the dynamic property, so the label no longer carries the
      // secondary tone next to the warning colour set below.
      blocked->setProperty("tone", QVariant());
      core::theme::onThemeChange(blocked, [blocked] {
        blocked->setStyleSheet(QStringLiteral("color: %1;").arg(
            toQColor(ThemeContextX::statusVisual(blocked).warning).name(QColor::HexArgb)));
      });
      column->addWidget(blocked);
    }
    // The visible name is limited to one line and may be elided; the accessible name holds it in
    // full.
    setAccessibleName(nameOf(node.task));
    core::theme::onThemeChange(this, [this] { applyColours(); });
  }

 private:
  // Fills the card with a faint tint of the status colour, 10% opaque for an active task and 5%
  // otherwise. Only the root's border takes the status colour, which sets it apart from its
  // descendants. The colours are written as HexArgb because the default form of QColor::name drops
  // the alpha, and the tint would turn solid.
  void applyColours() {
    const QColor tone = statusColor(this, node_.task.status);
    QColor fill = tone;
    fill.setAlphaF(node_.task.isActive() ? 0.10 : 0.05);
    const QColor border = node_.isRoot ? tone : toQColor(ThemeContextX::semantic(this).border);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                      .arg(objectName(), fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
  }

  TaskGraphNodeInfo node_;
};

// Returns a titled box, owned by parent, with one "from -> to" row per edge. Without edges it
// shows emptyText instead and creates no list, so no widget then carries objectName.
QWidget* edgeSection(QWidget* parent, const QString& title, const QString& emptyText, const QString& icon,
                     const QList<TaskGraphEdgeInfo>& edges, const QHash<QString, QString>& names,
                     const QString& objectName) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  column->addWidget(secondaryLabel(title, box));
  if (edges.isEmpty()) {
    column->addWidget(secondaryLabel(emptyText, box));
    column->addStretch(1);
    return box;
  }
  auto* list = new QListWidget(box);
  list->setObjectName(objectName);
  list->setAccessibleName(title);
  list->setFrameShape(QFrame::NoFrame);
  list->setTextElideMode(Qt::ElideRight);
  core::theme::onThemeChange(list, [list] {
    const auto& semantic = ThemeContextX::semantic(list);
    list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: %1; }"
                                       "QListWidget::item { border-bottom: 1px solid %2; padding: 2px; }")
                            .arg(toQColor(semantic.textPrimary).name(QColor::HexArgb),
                                 toQColor(semantic.divider).name(QColor::HexArgb)));
  });
  // An edge may name a task that is not among the nodes; its id is shown then. With only t1 known,
  // as "Index", an edge from t1 to t9 reads "Index -> t9". Capturing names by reference is fine
  // because the lambda is used only within this call.
  const auto nameFor = [&names](const QString& id) { return names.value(id, id); };
  const QIcon itemIcon = core::theme::MaterialIcons::icon(icon, toQColor(ThemeContextX::scheme(box).onSurfaceVariant), 16);
  for (const auto& edge : edges) {
    list->addItem(new QListWidgetItem(itemIcon, nameFor(edge.fromTaskId) + QStringLiteral(" -> ") + nameFor(edge.toTaskId)));
  }
  column->addWidget(list, 1);
  return box;
}

}  // namespace

QString graphSpaceName(const QString& spaceId) { return spaceId.isEmpty() ? QStringLiteral("public") : spaceId; }

// Creates the widgets but leaves the title, the space line and the close button's tip empty;
// updateView fills them, so they follow the current language.
TaskGraphDialog::TaskGraphDialog(QString rootTaskId, QString spaceId, QWidget* parent)
    : ConsumerWidget(parent), rootTaskId_(std::move(rootTaskId)), spaceId_(std::move(spaceId)) {
  setObjectName(QStringLiteral("task_graph_dialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  auto* header = new QHBoxLayout();
  header->addWidget(core::widgets::pageIcon(
      QStringLiteral("account_tree"), 22, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); },
      this));
  title_ = new QLabel(this);
  core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
  core::widgets::setAccessibleRole(title_, QAccessible::Heading);
  header->addWidget(title_, 1);
  auto* close = iconButton(this, QStringLiteral("task_graph_close"), QStringLiteral("close"), 20,
                           [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  // The content is not a dialog itself, so it closes the window it sits in. If that window is not
  // a QDialog, the click does nothing.
  connect(close, &QToolButton::clicked, this, [this] {
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
      dialog->reject();
    }
  });
  close_ = close;
  header->addWidget(close);
  column->addLayout(header);
  space_ = secondaryLabel(QString(), this);
  column->addWidget(space_);

  // The pages are added in the order of Body. They are created without a parent because the stack
  // takes ownership of them.
  body_ = new QStackedWidget(this);
  auto* loading = new QWidget();
  auto* loadingRow = new QVBoxLayout(loading);
  loadingRow->addStretch(1);
  loadingRow->addWidget(new core::widgets::ProgressRing(28, false, loading), 0, Qt::AlignHCenter);
  loadingRow->addStretch(1);
  body_->addWidget(loading);
  error_ = new QLabel();
  error_->setObjectName(QStringLiteral("task_graph_error"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  core::widgets::setAccessibleRole(error_, QAccessible::AlertMessage);
  core::theme::onThemeChange(error_, [this] {
    error_->setStyleSheet(
        QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::statusVisual(error_).error).name(QColor::HexArgb)));
  });
  body_->addWidget(error_);
  // Stays empty until showGraph adds the graph, or the note that there is none, to graphColumn_.
  graphHolder_ = new QWidget();
  graphColumn_ = new QVBoxLayout(graphHolder_);
  graphColumn_->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  body_->addWidget(graphHolder_);
  column->addWidget(body_, 1);
}

void TaskGraphDialog::attachedToScope() {
  // A graph once fetched is kept; a failed fetch is tried again when the dialog opens anew.
  auto* container = scope();
  // The same key as in updateView, so the entry that is invalidated is the one this dialog shows.
  // An entry that is still loading or holds a graph is left alone.
  const auto& provider = taskGraphProvider(TaskGraphQuery{rootTaskId_, spaceId_});
  if (container != nullptr && container->read(provider).hasError()) {
    container->invalidate(provider);
  }
}

// Refreshes the texts and selects the body. The language is watched only so that a change runs
// this method again. The value is tested before the error, so a state carrying both would keep the
// graph on screen.
void TaskGraphDialog::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  title_->setText(tmText(this, QStringLiteral("task_monitor.graph.title")));
  core::widgets::setTipAndName(close_, core::i18n::tr(this, QStringLiteral("common.close"), QString::fromUtf8("关闭")));
  core::widgets::setPlainText(space_, tmText(this, QStringLiteral("task_monitor.graph.space"),
                         {{QStringLiteral("space"), graphSpaceName(spaceId_)}}));
  const auto value = watch(taskGraphProvider(TaskGraphQuery{rootTaskId_, spaceId_}));
  if (value.hasValue()) {
    // showGraph only appends to graphColumn_, so a second call would put another graph below the
    // first.
    if (!graphShown_) {
      showGraph(value.requireValue());
    }
    body_->setCurrentIndex(kGraph);
  } else if (value.hasError()) {
    core::widgets::setPlainText(error_, core::services::publicErrorMessage(value.error()->exception));
    // Read back from the label, so that a screen reader gets the message now shown.
    error_->setAccessibleName(error_->text());
    body_->setCurrentIndex(kError);
  } else {
    body_->setCurrentIndex(kLoading);
  }
}

// Fills the graph body from the graph: first the strip of layers, then the edge lists. It expects
// graphColumn_ to be empty and does not clear it.
void TaskGraphDialog::showGraph(const TaskGraphInfo& graph) {
  // Set before the early return below, so an empty graph counts as shown too and its note is not
  // added again on the next update.
  graphShown_ = true;
  if (graph.nodes.isEmpty()) {
    auto* empty = secondaryLabel(tmText(this, QStringLiteral("task_monitor.graph.empty")), graphHolder_);
    empty->setObjectName(QStringLiteral("task_graph_empty"));
    empty->setAlignment(Qt::AlignCenter);
    graphColumn_->addWidget(empty, 1);
    return;
  }
  // The map sorts by layer number, which gives the columns their order from left to right; within
  // a layer the cards keep the order of graph.nodes. Numbers without a node get no column: layers
  // 0, 0, 1, 3 make three columns, headed 0, 1 and 3. The pointers refer into graph.nodes and are
  // used only during this call.
  QMap<int, QList<const TaskGraphNodeInfo*>> layers;
  QHash<QString, QString> names;
  for (const auto& node : graph.nodes) {
    layers[node.layer].append(&node);
    names.insert(node.task.id, nameOf(node.task));
  }
  auto* scroll = new QScrollArea(graphHolder_);
  scroll->setObjectName(QStringLiteral("task_graph_layers"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* strip = new QWidget();
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  // Counts columns, not layer numbers, because the numbers may have gaps.
  int index = 0;
  for (auto it = layers.cbegin(); it != layers.cend(); ++it, ++index) {
    auto* layer = new QWidget(strip);
    layer->setObjectName(QStringLiteral("task_graph_layer_") + QString::number(it.key()));
    layer->setFixedWidth(kColumnWidth);
    auto* column = new QVBoxLayout(layer);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::md);
    column->addWidget(secondaryLabel(
        tmText(this, QStringLiteral("task_monitor.graph.layer"), {{QStringLiteral("layer"), QString::number(it.key())}}),
        layer));
    for (const auto* node : it.value()) {
      column->addWidget(new TaskNodeCard(*node, this, layer));
    }
    column->addStretch(1);
    row->addWidget(layer, 0, Qt::AlignTop);
    // Chevrons stand only between columns: three layers get two.
    if (index + 1 < layers.size()) {
      auto* chevron = core::widgets::pageIcon(
          QStringLiteral("chevron_right"), 20,
          [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); }, strip);
      chevron->setObjectName(QStringLiteral("task_graph_chevron"));
      auto* holder = new QVBoxLayout();
      // Lowers the chevron from the top of the strip; the stretch after it keeps it there when the
      // columns are taller.
      holder->setContentsMargins(0, 22, 0, 0);
      holder->addWidget(chevron);
      holder->addStretch(1);
      row->addLayout(holder);
    }
  }
  row->addStretch(1);
  scroll->setWidget(strip);
  graphColumn_->addWidget(scroll, 1);

  // Splits the edges by type for the two lists. An edge of another type appears in neither.
  QList<TaskGraphEdgeInfo> dependency;
  QList<TaskGraphEdgeInfo> parentChild;
  for (const auto& edge : graph.edges) {
    if (edge.type == TaskGraphEdgeType::dependency) {
      dependency.append(edge);
    } else if (edge.type == TaskGraphEdgeType::parentChild) {
      parentChild.append(edge);
    }
  }
  auto* edges = new QWidget(graphHolder_);
  edges->setObjectName(QStringLiteral("task_graph_edges"));
  // With a fixed height here, the layer strip, added with a stretch, takes the height that is
  // left.
  edges->setFixedHeight(128);
  auto* edgeRow = new QHBoxLayout(edges);
  edgeRow->setContentsMargins(Insets::none);
  edgeRow->setSpacing(Spacing::lg);
  edgeRow->addWidget(edgeSection(edges, tmText(this, QStringLiteral("task_monitor.graph.execution_edges")),
                                 tmText(this, QStringLiteral("task_monitor.graph.no_dependency_edges")),
                                 QStringLiteral("alt_route"), dependency, names, QStringLiteral("task_graph_dependency_edges")),
                     1);
  edgeRow->addWidget(edgeSection(edges, tmText(this, QStringLiteral("task_monitor.graph.parent_edges")),
                                 tmText(this, QStringLiteral("task_monitor.graph.no_parent_edges")),
                                 QStringLiteral("account_tree"), parentChild, names,
                                 QStringLiteral("task_graph_parent_edges")),
                     1);
  graphColumn_->addWidget(edges);
}

// Returns at once, as open() does not wait for the user. The dialog deletes itself when closed, so
// a caller that keeps the pointer needs a guard such as QPointer.
core::widgets::ResponsiveDialog* showTaskGraphDialog(QWidget* context, const QString& rootTaskId,
                                                     const QString& spaceId) {
  auto* content = new TaskGraphDialog(rootTaskId, spaceId);
  const QWidget* window = context ? context->window() : nullptr;
  // Takes 72% of the height of the opener's window, but at least 240: a window of 1000 gives 720,
  // one of 300 would give 216 and gets 240. Without a context it is 480. The height is set once
  // and does not follow later resizing of the window.
  const int height = window ? static_cast<int>(window->height() * 0.72) : 480;
  content->setFixedHeight(std::max(240, height));
  core::widgets::ResponsiveDialog::Options options;
  options.content = content;
  options.semanticLabel = tmText(context, QStringLiteral("task_monitor.graph.title"));
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("task_graph_window"));
  // The content reads the graph and its texts from the opener's scope; without it nothing loads.
  core::widgets::shareScope(dialog, context);
  dialog->open();
  return dialog;
}

}  // namespace features::task_monitor
