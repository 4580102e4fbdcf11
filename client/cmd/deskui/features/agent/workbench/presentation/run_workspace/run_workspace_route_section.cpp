/*
 * Shows a run's execution routes as a titled block, with status cards above and one card for each
 * receipt below. The constructor lays out the fixed parts and two keyed lists; records then arrive
 * through setRecord, which stores the reload callback, refreshes the texts and syncs both lists.
 * Status cards are worked out from the phase and replaced when their wording changes, while
 * receipt cards are matched by operation id and updated in place. The retry button calls whichever
 * callback was stored last.
 */
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sections.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

using core::theme::TextRole;

namespace {

// A status card of the section; a card whose texts change is another card (it takes no focus).
struct RouteStatus final {
  // Names the state and begins the card's row key; the wording follows it there.
  QString key;
  QString icon;
  QString title;
  QString detail;
  bool busy = false;
};

// The conditions are checked one by one, so cards can add up: a failed phase with the poll limit
// reached gives the failure card and then the paused card. A ready phase with two routes and no
// limit reached gives an empty list, so only receipts show.
QList<RouteStatus> routeStatuses(const TextTable& table, const ExecutionRouteViewState& state) {
  QList<RouteStatus> out;
  // Loading is announced only while there are no routes; a reload over known routes leaves their
  // cards to speak for themselves.
  if (state.phase == ExecutionRoutePhase::loading && state.routes.isEmpty()) {
    out.append({QStringLiteral("loading"), {}, run_workspace::tr(table, "llm.execution_routes.loading", "正在读取 Node Agent 权威回执"), {}, true});
  }
  if (state.phase == ExecutionRoutePhase::reconciling) {
    out.append({QStringLiteral("reconciling"), {}, run_workspace::tr(table, "llm.execution_routes.reconciling", "连接已恢复，正在只读对账"), {}, true});
  }
  if (state.phase == ExecutionRoutePhase::failed) {
    out.append({QStringLiteral("failed"), QStringLiteral("error_outline"),
                run_workspace::tr(table, "llm.execution_routes.failed", "无法读取执行路由回执"), routeFailureLabel(table, state.failure), false});
  }
  if (state.pollLimitReached) {
    out.append({QStringLiteral("exhausted"), QStringLiteral("pause_circle_outlined"),
                run_workspace::tr(table, "llm.execution_routes.polling_exhausted", "自动对账已暂停，可手动刷新"), {}, false});
  }
  // Only the ready phase may claim that there are no routes; in the others an empty list can just
  // mean that nothing has been read yet.
  if (state.phase == ExecutionRoutePhase::ready && state.routes.isEmpty()) {
    out.append({QStringLiteral("empty"), QStringLiteral("info_outlined"),
                run_workspace::tr(table, "llm.execution_routes.empty", "此 Run 没有托管执行路由"), {}, false});
  }
  return out;
}

}  // namespace

// One receipt as a collapsible entry with bulleted facts. The icon, object name and expansion key
// are taken from the first receipt and stay fixed; setReceipt changes only the texts and facts,
// which fits a card kept for one operation id.
class RouteReceiptCard final : public QFrame {
 public:
  RouteReceiptCard(QWidget* parent, Expansions* expansions, const ExecutionRouteReceiptView& receipt) : QFrame(parent) {
    // Serves as the entry's key in the expansion map, so a card made again for the same operation
    // opens as it was left. The frame adds a suffix to keep its own name distinct.
    const QString key = core::debug::MCPDebugKeys::llmExecutionRouteReceipt(receipt.operationId);
    setProperty("surface", "card");
    setObjectName(key + QStringLiteral("_card"));
    auto* cardLayout = new QVBoxLayout(this);
    cardLayout->setContentsMargins(Spacing::mdPlus, Spacing::xs, Spacing::mdPlus, Spacing::sm);
    entry_ = rememberedEntry(this, expansions, key, routeIcon(receipt.kind), QString(), QString(), false);
    facts_ = new QVBoxLayout;
    facts_->setContentsMargins(Insets::none);
    facts_->setSpacing(Spacing::sm);
    entry_->body()->addLayout(facts_);
    factRows_ = std::make_unique<core::widgets::KeyedRowList<QLabel>>(facts_);
    cardLayout->addWidget(entry_);
  }

  // The card is built with blank texts, so it shows nothing useful until this has run.
  void setReceipt(const TextTable& table, const ExecutionRouteReceiptView& receipt) {
    entry_->setTexts(routeLabel(table, receipt.kind), routeReceiptSubtitleParts(table, receipt).join(QStringLiteral(" · ")));
    const QString name = routeReceiptAccessibleLabel(table, receipt);
    if (entry_->accessibleName() != name) entry_->setAccessibleName(name);
    const QStringList facts = routeReceiptFacts(table, receipt);
    QStringList keys;
    // Facts have no id, so they are keyed by place: three facts give 0, 1 and 2, and the key
    // converts back to the index below. A shorter list drops the last keys.
    for (qsizetype i = 0; i < facts.size(); ++i) keys.append(QString::number(i));
    factRows_->sync(
        keys, [](const QString& k) { return k; },
        [this](const QString&) { return textLabel(entry_, QString(), TextRole::bodySmall); },
        [&facts](QLabel& label, const QString& k) { setLabelText(&label, QStringLiteral("• ") + facts[k.toInt()]); });
  }

 private:
  // The entry and the layout belong to Qt's parent chain; only the row list is owned by this
  // class.
  CollapsibleEntry* entry_;
  QVBoxLayout* facts_;
  std::unique_ptr<core::widgets::KeyedRowList<QLabel>> factRows_;
};

// Builds the structure only: the title, the tooltip and the cards stay blank until setRecord. The
// icon colours are read from the theme once, here.
ExecutionRouteSection::ExecutionRouteSection(QWidget* parent, Expansions* expansions)
    : QWidget(parent), expansions_(expansions) {
  const TextTable table = textTableOf(parent);
  core::widgets::setAccessibleRole(this, QAccessible::Section);
  auto* boxLayout = new QVBoxLayout(this);
  boxLayout->setContentsMargins(Insets::none);
  boxLayout->setSpacing(Spacing::sm);
  setObjectName(QStringLiteral("llm_execution_routes"));

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(Insets::none);
  headerRow->setSpacing(Spacing::sm);
  headerRow->addWidget(iconLabel(header, QStringLiteral("alt_route"), 18, toneColor(parent, Tone::primary)));
  title_ = textLabel(header, QString(), TextRole::titleSmall, Tone::onSurfaceVariant, true);
  headerRow->addWidget(title_, 1);
  retry_ = new QToolButton(header);
  retry_->setObjectName(QStringLiteral("llm_execution_routes_retry"));
  core::theme::setVariant(retry_, "variant", "icon");
  retry_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"), toneColor(parent, Tone::onSurfaceVariant), 18));
  // Reads reload_ at the moment of the click, so the newest callback runs; with none stored the
  // click does nothing.
  QObject::connect(retry_, &QToolButton::clicked, this, [this] {
    if (reload_) reload_();
  });
  headerRow->addWidget(retry_);
  boxLayout->addWidget(header);

  // The two lists get a layout each, so that rows added to one never land among the rows of the
  // other and statuses stay above receipts.
  auto* cards = new QVBoxLayout;
  cards->setContentsMargins(Insets::none);
  cards->setSpacing(Spacing::sm);
  boxLayout->addLayout(cards);
  cards_ = std::make_unique<core::widgets::KeyedRowList<QFrame>>(cards);
  auto* receipts = new QVBoxLayout;
  receipts->setContentsMargins(Insets::none);
  receipts->setSpacing(Spacing::sm);
  boxLayout->addLayout(receipts);
  receipts_ = std::make_unique<core::widgets::KeyedRowList<RouteReceiptCard>>(receipts);
}

// Defined here, where RouteReceiptCard is complete, because the member list holds that type.
ExecutionRouteSection::~ExecutionRouteSection() = default;

void ExecutionRouteSection::setRecord(const ExecutionRouteViewState& state, std::function<void()> reload) {
  const TextTable table = textTableOf(this);
  reload_ = std::move(reload);
  const QString title = run_workspace::tr(table, "llm.execution_routes.title", "执行路由");
  setLabelText(title_, title);
  if (accessibleName() != title) setAccessibleName(title);
  const QString reconcile = run_workspace::tr(table, "llm.execution_routes.reconcile", "重新对账");
  // The tooltip stands for both texts: they are always set together, so comparing one is enough.
  if (retry_->toolTip() != reconcile) {
    retry_->setToolTip(reconcile);
    retry_->setAccessibleName(reconcile);
  }
  // Off only during loading; while reconciling, or after a failure, the user can still ask again.
  retry_->setEnabled(state.phase != ExecutionRoutePhase::loading);
  // Title and detail are part of the key, so a failure whose reason changes gets a new card and
  // the update step has nothing to do. Icon and busy can stay out of the key, as they follow from
  // the state's name.
  cards_->sync(
      routeStatuses(table, state),
      [](const RouteStatus& status) { return status.key + QLatin1Char('|') + status.title + QLatin1Char('|') + status.detail; },
      [this](const RouteStatus& status) { return statusCard(this, status.icon, status.title, status.detail, status.busy); },
      [](QFrame&, const RouteStatus&) {});
  // The operation id keeps a receipt's card, with its focus and open state, while its texts
  // change.
  receipts_->sync(
      state.routes, [](const ExecutionRouteReceiptView& receipt) { return receipt.operationId; },
      [this](const ExecutionRouteReceiptView& receipt) { return new RouteReceiptCard(this, expansions_, receipt); },
      [&table](RouteReceiptCard& card, const ExecutionRouteReceiptView& receipt) { card.setReceipt(table, receipt); });
}

// Builds and fills the section in one call; the Qt parent owns the result.
QWidget* executionRouteSection(QWidget* parent, const ExecutionRouteViewState& state, const std::function<void()>& reload,
                               Expansions* expansions) {
  auto* section = new ExecutionRouteSection(parent, expansions);
  section->setRecord(state, reload);
  return section;
}

}  // namespace features::agent::run_workspace
