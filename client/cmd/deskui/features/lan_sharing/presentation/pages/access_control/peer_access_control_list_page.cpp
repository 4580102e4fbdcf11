/*
 * Shows the access rules for peers as a blacklist and a whitelist, and lets the user add, edit and
 * remove them. The title bar is built once, while updateView builds a new scroll body from the
 * watched rule list whenever it runs. The editor and the removal are coroutines that wait for a
 * dialog and then invalidate the list provider, so changes come back through the provider and the
 * cards are never patched in place. Code after such a wait first checks that the page still
 * exists.
 */
#include "features/lan_sharing/presentation/pages/access_control/peer_access_control_list_page.h"

#include "core/async/clock.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/shimmer_loading.h"
#include "features/lan_sharing/domain/p2p_providers.h"
#include "features/lan_sharing/presentation/lan_navigation.h"
#include "features/lan_sharing/presentation/lan_pickers.h"
#include "features/lan_sharing/presentation/pages/access_control/peer_access_control_dialog.h"
#include "features/lan_sharing/presentation/widgets/lan_visuals.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor aclOnSurfaceVariant(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// Builds the centred block shared by the empty and the error state. The first line is styled as
// the title and later ones as secondary text; equal stretches above and below keep it in the
// middle. The action may be null, and otherwise moves into the box's layout.
QWidget* aclCentred(QWidget* parent, const QString& icon, LanColorOf iconColor, const QStringList& lines,
                    QWidget* action) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(24, 48, 24, 48);
  column->setSpacing(10);
  column->addStretch(1);
  column->addWidget(lanIcon(box, icon, 64, std::move(iconColor)), 0, Qt::AlignHCenter);
  for (int i = 0; i < lines.size(); ++i) {
    auto* text = plainLabel(box, lines[i]);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    core::theme::setTextRole(text, i == 0 ? core::theme::TextRole::titleMedium : core::theme::TextRole::bodyMedium);
    if (i > 0) core::theme::setVariant(text, "tone", "secondary");
    column->addWidget(text);
  }
  if (action) column->addWidget(action, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return box;
}

}  // namespace

// Both times are parameters, so the result does not depend on a hidden clock. The divisions round
// down: 119 seconds is 1 minute and 7199 seconds is 1 hour.
QString accessRuleRelativeTime(const QWidget* context, const QDateTime& updatedAt, const QDateTime& now) {
  const qint64 seconds = updatedAt.secsTo(now);
  // A negative difference, from an update time ahead of now, also ends up here.
  if (seconds < 60) return lanTr(context, "lan.just_now", "刚刚");
  if (seconds < 3600) return lanTr(context, "lan.minutes_ago", "{count} 分钟前", {{"count", QString::number(seconds / 60)}});
  if (seconds < 86400) return lanTr(context, "lan.hours_ago", "{count} 小时前", {{"count", QString::number(seconds / 3600)}});
  // Exactly 7 days, 604800 seconds, already falls through to the date; one second less still reads
  // as 6 days.
  if (seconds < 7 * 86400) {
    return lanTr(context, "lan.days_ago", "{count} 天前", {{"count", QString::number(seconds / 86400)}});
  }
  // The stored date in UTC, whatever the local zone; the year as a plain number.
  const QDate date = updatedAt.toUTC().date();
  return QString::number(date.year()) + date.toString(QStringLiteral("-MM-dd"));
}

PeerAccessControlListPage::PeerAccessControlListPage(QWidget* parent)
    : ConsumerWidget(parent), bar_(new LanPageBar(this)), scroll_(new QScrollArea(this)) {
  setObjectName(QStringLiteral("lan_access_control_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* add = lanIconButton(bar_, QStringLiteral("access-control-add"), QStringLiteral("add"), 22, aclOnSurfaceVariant);
  auto* refresh = lanIconButton(bar_, QStringLiteral("access-control-refresh"), QStringLiteral("refresh"), 22,
                                aclOnSurfaceVariant);
  bar_->addAction(add);
  bar_->addAction(refresh);
  connect(add, &QToolButton::clicked, this, [this] { openEditor(std::nullopt); });
  connect(refresh, &QToolButton::clicked, this, [this] {
    // The refresh does not load anything itself: it marks the provider stale, and the watch in
    // updateView brings the new state to the page.
    if (auto* s = scope()) s->invalidate(peerAccessControlListProvider);
  });
  // The bar is outside the body that updateView replaces, so its texts need their own way to
  // follow a language change.
  core::i18n::followTexts(bar_, [this, add, refresh](const auto&) {
    bar_->setTitle(lanTr(this, "lan.access_control_title", "黑白名单管理"));
    setLanButtonTip(add, lanTr(this, "lan.add_access_control", "添加访问规则"));
    setLanButtonTip(refresh, lanTr(this, "lan.refresh", "刷新"));
  });
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  // Lets the page background show through behind the cards.
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(bar_);
  column->addWidget(scroll_, 1);
}

void PeerAccessControlListPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Only the step between compact and wide matters, since a rebuild replaces every card. Dragging
  // the window edge within one class therefore does not rebuild the body.
  const int widthClass = core::layout::AppBoxConstraintsX::isCompact(event->size().width()) ? 0 : 1;
  if (widthClass != lastWidthClass_) {
    lastWidthClass_ = widthClass;
    scheduleUpdate();
  }
  // Tried on each resize until the back button is set up. isHidden asks about the button's own
  // state, so it does not mistake a page that is not shown yet for a missing button.
  if (bar_->leadingButton()->isHidden() && lanCanPop(this)) {
    bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"), [this] { lanPop(this); });
  }
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without an
// owner. An empty record opens the editor for a new rule.
void PeerAccessControlListPage::openEditor(std::optional<PeerAccessControlRecord> record) { editRule(std::move(record)); }

QCoro::Task<void> PeerAccessControlListPage::editRule(std::optional<PeerAccessControlRecord> record) {
  // The page can be destroyed while the dialog is open. The guarded pointer then turns null,
  // whereas this would dangle after the co_await.
  QPointer<PeerAccessControlListPage> self(this);
  const QString label = record ? record->displayName : QString();
  const auto saved = co_await showPeerAccessControlDialog(this, label, record);
  // Anything but true, such as a cancelled dialog, leaves the list as it is.
  if (self && saved == true) {
    if (auto* s = self->scope()) s->invalidate(peerAccessControlListProvider);
  }
}

// Takes the record by value, so the coroutine keeps its own copy while the dialog and the
// repository call are pending and the card it came from may be replaced.
QCoro::Task<void> PeerAccessControlListPage::removeRule(PeerAccessControlRecord record) {
  QPointer<PeerAccessControlListPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, lanTr(this, "lan.remove_access_control", "移除访问控制"),
      lanTr(this, "lan.remove_access_control_message", "确定要移除 {name} 的访问控制吗？", {{"name", record.primaryLabel()}}));
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // The page check comes first because everything below reaches through it.
  if (!self || confirmed != true) co_return;
  auto* container = self->scope();
  if (container == nullptr) co_return;
  // Kept in a local, so the call below does not need the page to find its repository.
  auto repository = container->read(peerAccessControlRepositoryProvider);
  try {
    co_await repository->remove(record.recordId);
    // The removal was a second wait, so the page must be checked again before its scope or
    // feedback is used.
    if (!self) co_return;
    if (auto* s = self->scope()) s->invalidate(peerAccessControlListProvider);
    if (auto* feedback = lanFeedback(self)) feedback->success(lanTr(self, "lan.access_control_removed", "访问控制已移除"));
  } catch (...) {
    // Holds the exception as a value, which lanErrorText turns into the text shown to the user.
    // The list is not invalidated here, so the card stays.
    const auto error = std::current_exception();
    if (!self) co_return;
    if (auto* feedback = lanFeedback(self)) {
      feedback->error(lanTr(self, "lan.remove_failed_msg", "移除失败：{error}",
                            {{"error", lanErrorText(self, error)}}));
    }
  }
}

// Builds one card without a parent; the layout that buildSection adds it to takes it over. The
// rule's mode sets the colours and the symbol, while compact only changes sizes, margins and line
// limits.
QWidget* PeerAccessControlListPage::buildRuleCard(const PeerAccessControlRecord& record, bool compact) {
  const bool deny = record.accessMode == PeerAccessMode::deny;
  // A function and not a fixed colour, so it is worked out again from the theme in force each time
  // a style is applied.
  const LanColorOf accent = [deny](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(deny ? s.error : s.success);
  };
  auto* card = new QFrame;
  // Falls back to the node id so that a rule without a record id still gets a name of its own.
  card->setObjectName(QStringLiteral("lan_access_rule_") + (record.recordId.isEmpty() ? record.nodeId : record.recordId));
  styleLanCard(
      card,
      [deny](const QWidget* w) {
        const auto& s = ThemeContextX::statusVisual(w);
        return toQColor(deny ? s.errorBackground : s.successBackground);
      },
      [accent](const QWidget* w) { return lanAlpha(accent(w), 0.3); }, 12);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(compact ? 10 : 14, 10, 6, 10);
  row->setSpacing(compact ? 10 : 14);
  // The label is a square of twice the radius and the style rounds its corners by the radius,
  // which makes a circle: 18 gives 36 x 36 on a compact page.
  const int radius = compact ? 18 : 20;
  auto* avatar = new QLabel(deny ? QStringLiteral("⛔") : QStringLiteral("✓"), card);  // visible-text-ok: mode symbol
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setFixedSize(radius * 2, radius * 2);
  // The colour is written into the style sheet as text, so it has to be set again after each theme
  // change.
  core::theme::onThemeChange(avatar, [avatar, accent, radius, compact] {
    QFont f = avatar->font();
    f.setPixelSize(compact ? 17 : 20);
    avatar->setFont(f);
    avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: %2px;")
                              .arg(accent(avatar).name(QColor::HexArgb))
                              .arg(radius));
  });
  row->addWidget(avatar, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(3);
  // A narrow card fits fewer characters in a line, so it gets more lines before the text is cut.
  const int labelLines = compact ? 4 : 2;
  auto* primary = new core::widgets::ElidedText(record.primaryLabel(), card);
  primary->setMaxLines(labelLines);
  primary->setTextRole(core::theme::TextRole::titleSmall);
  text->addWidget(primary);
  const auto mono = [card](const QString& line) {
    auto* l = plainLabel(card, line);
    QFont f = l->font();
    f.setFamily(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
  };
  // Left out when the label above already shows the node id, as the same value would appear twice.
  if (!record.nodeId.isEmpty() && record.nodeId != record.primaryLabel()) {
    text->addWidget(mono(lanTr(this, "lan.node_id", "Node ID") + QStringLiteral("：") + record.nodeId));  // visible-text-ok: separator
  }
  if (!record.ipAddress.isEmpty()) {
    text->addWidget(mono(lanTr(this, "lan.ip_address", "IP 地址") + QStringLiteral("：") + record.ipAddress));  // visible-text-ok: separator
  }
  if (!record.note.isEmpty()) {
    auto* note = new core::widgets::ElidedText(lanTr(this, "lan.note_label", "备注：{note}", {{"note", record.note}}), card);
    note->setMaxLines(labelLines);
    note->setTextRole(core::theme::TextRole::bodySmall);
    text->addWidget(note);
  }
  // A rule without an update time gets no line. The relative text is worked out when the card is
  // built and does not move on until the next rebuild.
  if (record.updatedAt) {
    auto* updated = plainLabel(card, lanTr(this, "lan.updated_at", "更新：{time}",
                                           {{"time", accessRuleRelativeTime(this, *record.updatedAt, core::async::now())}}));
    core::theme::setTextRole(updated, core::theme::TextRole::bodySmall);
    core::theme::onThemeChange(updated, [updated] {
      updated->setStyleSheet(QStringLiteral("color: %1;").arg(
          lanAlpha(toQColor(ThemeContextX::scheme(updated).onSurface), 0.6).name(QColor::HexArgb)));
    });
    text->addWidget(updated);
  }
  row->addLayout(text, 1);
  auto* menuButton = lanIconButton(card, QStringLiteral("lan_access_rule_menu_") + record.recordId, QStringLiteral("more_vert"),
                                   20, aclOnSurfaceVariant);
  setLanButtonTip(menuButton, lanTr(this, "lan.more_actions", "更多操作"));
  QPointer<PeerAccessControlListPage> self(this);
  // The record is captured by value because the reference passed to this method does not outlive
  // the build.
  connect(menuButton, &QToolButton::clicked, menuButton, [self, menuButton, record] {
    if (!self) return;
    QMenu menu(menuButton);
    const QColor iconColor = aclOnSurfaceVariant(menuButton);
    auto* edit = menu.addAction(core::theme::MaterialIcons::icon(QStringLiteral("edit"), iconColor, 18),
                                lanTr(self, "common.edit", "编辑"));
    auto* remove = menu.addAction(core::theme::MaterialIcons::icon(QStringLiteral("delete"), iconColor, 18),
                                  lanTr(self, "common.delete", "删除"));
    // Opens at the button's lower left corner and blocks in a nested event loop until an action is
    // chosen or the menu is dismissed.
    auto* chosen = menu.exec(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    // A null choice means the menu was dismissed.
    if (!self || chosen == nullptr) return;
    if (chosen == edit) self->openEditor(record);
    if (chosen == remove) self->removeRule(record);
  });
  row->addWidget(menuButton, 0, Qt::AlignTop);
  return card;
}

// Builds the header and the cards of one mode. The list must already be filtered: the count shows
// its full size, and the records are not checked against the mode.
QWidget* PeerAccessControlListPage::buildSection(const QList<PeerAccessControlRecord>& rules, PeerAccessMode mode,
                                                 bool compact) {
  const bool deny = mode == PeerAccessMode::deny;
  auto* section = new QWidget;
  section->setObjectName(deny ? QStringLiteral("lan_access_blacklist") : QStringLiteral("lan_access_whitelist"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const LanColorOf accent = [deny](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(deny ? s.error : s.success);
  };
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(lanIcon(section, deny ? QStringLiteral("block") : QStringLiteral("verified_user"), 20, accent));
  auto* title = new QLabel(deny ? lanTr(this, "lan.blacklist", "黑名单") : lanTr(this, "lan.whitelist", "白名单"), section);
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  auto* count = new QLabel(lanTr(this, "lan.rule_count", "{count} 条规则", {{"count", QString::number(rules.size())}}), section);
  core::theme::setTextRole(count, core::theme::TextRole::bodySmall);
  // One callback restyles both labels. The count uses HexArgb because its colour is partly
  // transparent and plain name() would drop the alpha.
  core::theme::onThemeChange(section, [title, count, accent] {
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(accent(title).name()));
    count->setStyleSheet(QStringLiteral("color: %1;").arg(
        lanAlpha(toQColor(ThemeContextX::scheme(count).onSurface), 0.7).name(QColor::HexArgb)));
  });
  header->addWidget(title);
  header->addWidget(count);
  header->addStretch(1);
  column->addLayout(header);
  for (const auto& r : rules) column->addWidget(buildRuleCard(r, compact));
  return section;
}

// Rebuilds the whole body on each run. The language provider is watched for the dependency alone:
// the texts below are looked up once per build, so a new language needs a new body.
void PeerAccessControlListPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(peerAccessControlListProvider);
  // Uses the same width test as resizeEvent, which schedules this update when the result changes.
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(width());
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("lan_access_control_body"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(core::layout::AppLayoutConstraints::pagePadding(width()));
  column->setSpacing(0);
  // A settled value comes first, so rules that are present are shown even if an error is held
  // beside them. A value that is reloading does not count here and falls through to the error or
  // loading state.
  if (value.hasValue() && !value.isReloading()) {
    const auto& rules = value.requireValue();
    if (rules.isEmpty()) {
      auto* add = lanPushButton(content, QStringLiteral("access-control-empty-add"),
                                lanTr(this, "lan.add_access_control", "添加访问规则"), QStringLiteral("add"), "filled");
      connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
      column->addWidget(aclCentred(content, QStringLiteral("shield"),
                                   [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outline); },
                                   {lanTr(this, "lan.no_access_control_records", "暂无访问控制记录"),
                                    lanTr(this, "lan.all_nodes_default_policy", "所有节点使用默认策略")},
                                   add),
                        1);
    } else {
      QList<PeerAccessControlRecord> deny;
      QList<PeerAccessControlRecord> allow;
      // Splits the rules and keeps their order within each group: deny 1, allow 1, deny 2 becomes
      // deny 1, deny 2 and allow 1. Any mode other than deny goes to the whitelist.
      for (const auto& r : rules) (r.accessMode == PeerAccessMode::deny ? deny : allow).append(r);
      // An empty group gets no header, and the gap belongs to the blacklist, so a whitelist on its
      // own starts at the top.
      if (!deny.isEmpty()) {
        column->addWidget(buildSection(deny, PeerAccessMode::deny, compact));
        column->addSpacing(24);
      }
      if (!allow.isEmpty()) column->addWidget(buildSection(allow, PeerAccessMode::allow, compact));
      column->addStretch(1);
    }
  } else if (value.hasError()) {
    auto* retry = lanPushButton(content, QStringLiteral("access-control-retry"), lanTr(this, "lan.retry", "重试"),
                                QStringLiteral("refresh"), "filled");
    connect(retry, &QPushButton::clicked, this, [this] {
      // Invalidating is the whole retry: the provider's next state brings this method back and
      // replaces the error.
      if (auto* s = scope()) s->invalidate(peerAccessControlListProvider);
    });
    column->addWidget(aclCentred(content, QStringLiteral("error_outline"),
                                 [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); },
                                 {lanTr(this, "lan.load_failed_title", "加载失败"),
                                  lanErrorText(this, value.error()->exception)},
                                 retry),
                      1);
  } else {
    // With neither a settled value nor an error, grey rows stand in for the cards.
    auto* skeleton = new QWidget;
    auto* rows = new QVBoxLayout(skeleton);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (int i = 0; i < 5; ++i) rows->addWidget(new core::widgets::ShimmerCardTile(80, skeleton));
    column->addWidget(new core::widgets::ShimmerLoading(skeleton, content));
    column->addStretch(1);
  }
  // Read before the swap, because the scroll range changes with the body.
  const int scrollValue = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  // takeWidget hands the old body over, so it must be deleted here. Without it setWidget would
  // delete that body at once; deleteLater waits for the event loop, so a click handler in the old
  // body that led here can still return.
  if (auto* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(content);
  content_ = content;
  // The scroll bar limits the value to its range, so a list that became shorter ends up at its new
  // end.
  scroll_->verticalScrollBar()->setValue(scrollValue);
}

}  // namespace features::lan_sharing
