/*
 * Shows the access rules as a blacklist and a whitelist of cards, and lets the user add, edit and
 * remove them. The widgets are built once, and updateView then decides from the watched rule list
 * whether the empty message, the failure, the skeleton or the sections are seen. No action changes
 * a card directly: a saved edit, a removal, a refresh and a retry invalidate
 * peerAccessControlListProvider, and the new list comes back through updateView. Editing and
 * removing are coroutines that wait for a dialog and check through a QPointer that the page still
 * exists before they go on.
 */
#include "features/lan/presentation/pages/access_control/peer_access_control_list_page.h"

#include "core/async/clock.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/lan_navigation.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/pages/access_control/peer_access_control_dialog.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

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

#include <optional>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Handed to the icon buttons as a function rather than a colour, so that the colour can be asked
// for again when the theme changes.
QColor aclOnSurfaceVariant(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

}  // namespace

// A centred icon, a title, a second line and an action: the empty list and the failed load.
class AclMessage final : public QWidget {
 public:
  // The caller makes the action button and keeps its connections; adding it to the column makes it
  // a child of this message. Both lines stay blank until setLines is called.
  AclMessage(QWidget* parent, const QString& icon, LanColorOf iconColor, QWidget* action) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(Spacing::mdPlus);
    column->addStretch(1);
    column->addWidget(lanIcon(this, icon, 64, std::move(iconColor)), 0, Qt::AlignHCenter);
    // The first round makes the title and the second the detail. setLines relies on this order in
    // lines_.
    for (int i = 0; i < 2; ++i) {
      auto* text = core::widgets::plainLabel({}, this);
      text->setAlignment(Qt::AlignCenter);
      text->setWordWrap(true);
      core::theme::setTextRole(text, i == 0 ? core::theme::TextRole::titleMedium : core::theme::TextRole::bodyMedium);
      if (i > 0) core::theme::setVariant(text, "tone", "secondary");
      column->addWidget(text);
      lines_.append(text);
    }
    column->addWidget(action, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }
  // Compares first, so that an update with the same words leaves the labels alone.
  void setLines(const QString& title, const QString& detail) {
    if (lines_[0]->text() != title) core::widgets::setPlainText(lines_[0], title);
    if (lines_[1]->text() != detail) core::widgets::setPlainText(lines_[1], detail);
  }

 private:
  QList<QLabel*> lines_;
};

// The present time is a parameter, so the result depends only on the arguments and the text table.
// Divisions round down: 3599 seconds are 59 minutes, and 90000 seconds are one day. A time that
// lies ahead of now gives a negative difference and reads as just now.
QString accessRuleRelativeTime(const QWidget* context, const QDateTime& updatedAt, const QDateTime& now) {
  const qint64 seconds = updatedAt.secsTo(now);
  if (seconds < 60) return lanTr(context, "lan.just_now", "刚刚");
  if (seconds < 3600) return lanTr(context, "lan.minutes_ago", "{count} 分钟前", {{"count", QString::number(seconds / 60)}});
  if (seconds < 86400) return lanTr(context, "lan.hours_ago", "{count} 小时前", {{"count", QString::number(seconds / 3600)}});
  // 604799 seconds still read as 6 days; from 604800, a full week, the date is shown.
  if (seconds < 7 * 86400) {
    return lanTr(context, "lan.days_ago", "{count} 天前", {{"count", QString::number(seconds / 86400)}});
  }
  // The stored date in UTC, whatever the local zone; the year as a plain number.
  const QDate date = updatedAt.toUTC().date();
  return QString::number(date.year()) + date.toString(QStringLiteral("-MM-dd"));
}

// The bar and the scroll area are made here and the content in buildBody, which runs last because
// it puts its widgets into the scroll area.
PeerAccessControlListPage::PeerAccessControlListPage(QWidget* parent)
    : ConsumerWidget(parent), bar_(new LanPageBar(this)), scroll_(new QScrollArea(this)) {
  setObjectName(QStringLiteral("lan_access_control_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* add = core::widgets::themedIconButton(bar_, QStringLiteral("access-control-add"), QStringLiteral("add"), 22,
                                              aclOnSurfaceVariant);
  auto* refresh = core::widgets::themedIconButton(bar_, QStringLiteral("access-control-refresh"),
                                                  QStringLiteral("refresh"), 22, aclOnSurfaceVariant);
  bar_->addAction(add);
  bar_->addAction(refresh);
  connect(add, &QToolButton::clicked, this, [this] { openEditor(std::nullopt); });
  connect(refresh, &QToolButton::clicked, this, [this] {
    // Only marks the list as out of date. Watching it in updateView brings the new rules to the
    // screen.
    if (auto* s = scope()) s->invalidate(peerAccessControlListProvider);
  });
  // The bar's title and tips are set here and not in updateView, so a change of language reaches
  // them through this callback.
  core::i18n::followTexts(bar_, [this, add, refresh](const auto&) {
    bar_->setTitle(lanTr(this, "lan.access_control_title", "黑白名单管理"));
    core::widgets::setTipAndName(add, lanTr(this, "lan.add_access_control", "添加访问规则"));
    core::widgets::setTipAndName(refresh, lanTr(this, "lan.refresh", "刷新"));
  });
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  // Lets the page's own background show behind the cards.
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(bar_);
  column->addWidget(scroll_, 1);
  buildBody();
}

// updateView lays the cards out by width class, so a new update is asked for when the width
// crosses the compact limit, not for each pixel of a drag.
void PeerAccessControlListPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const int widthClass = core::layout::AppBoxConstraintsX::isCompact(event->size().width()) ? 0 : 1;
  if (widthClass != lastWidthClass_) {
    lastWidthClass_ = widthClass;
    scheduleUpdate();
  }
  // Tried at each resize until the button shows, because a page still in its constructor has no
  // place in the navigation yet.
  if (bar_->leadingButton()->isHidden() && lanCanPop(this)) {
    bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"), [this] { lanPop(this); });
  }
}

// Starts the coroutine and returns without waiting for the dialog. No record means a new rule.
void PeerAccessControlListPage::openEditor(std::optional<PeerAccessControlRecord> record) { editRule(std::move(record)); }

// The record is a parameter by value and so stays valid in the coroutine's frame while the dialog
// is open, even if the list is read again meanwhile.
QCoro::Task<void> PeerAccessControlListPage::editRule(std::optional<PeerAccessControlRecord> record) {
  QPointer<PeerAccessControlListPage> self(this);
  const QString label = record ? record->displayName : QString();
  const auto saved = co_await showPeerAccessControlDialog(this, label, record);
  // The dialog gives true or none, and none does not equal true, so a cancelled edit leaves the
  // list as it is. The page may have been closed during the wait, hence the test of self first.
  if (self && saved == true) {
    if (auto* s = self->scope()) s->invalidate(peerAccessControlListProvider);
  }
}

// Asks first, then removes. The record is a copy, so its id survives the card it came from.
QCoro::Task<void> PeerAccessControlListPage::removeRule(PeerAccessControlRecord record) {
  QPointer<PeerAccessControlListPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, lanTr(this, "lan.remove_access_control", "移除访问控制"),
      lanTr(this, "lan.remove_access_control_message", "确定要移除 {name} 的访问控制吗？", {{"name", record.primaryLabel()}}));
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Dismissing the dialog gives no true answer and ends here, as does a page that has gone.
  if (!self || confirmed != true) co_return;
  auto* container = self->scope();
  if (container == nullptr) co_return;
  // Read only after the confirmation and held in the coroutine's frame through the call.
  auto repository = container->read(peerAccessControlRepositoryProvider);
  try {
    co_await repository->remove(record.recordId);
    // The removal is done by now. If the page has gone, there is no list to read again and no
    // place to report from.
    if (!self) co_return;
    if (auto* s = self->scope()) s->invalidate(peerAccessControlListProvider);
    if (auto* feedback = lanFeedback(self)) feedback->success(lanTr(self, "lan.access_control_removed", "访问控制已移除"));
  } catch (...) {
    // After a failure the list is not invalidated, so the rule's card stays in place. The
    // exception is taken first and turned into the feedback's form and text below.
    const auto error = std::current_exception();
    if (!self) co_return;
    if (auto* feedback = lanFeedback(self)) {
      const LanFeedbackFailure told = lanFeedbackFailure(self, error);
      feedback->error(told.form, lanTr(self, "lan.remove_failed_msg", "移除失败：{error}",
                            {{"error", told.text}}));
    }
  }
}

// One rule: its mode's mark, the peer's labels and a menu to edit or remove it.
class AccessRuleCard final : public QFrame {
 public:
  // The mode is fixed for the card's life. A rule that moves to the other list gets a card from
  // that section instead of recolouring this one.
  AccessRuleCard(PeerAccessControlListPage* page, bool deny) : QFrame(page), deny_(deny) {
    // Captures the mode by value, so the theme callbacks that keep a copy do not depend on the
    // constructor's locals.
    const LanColorOf accent = [deny](const QWidget* w) {
      const auto& s = ThemeContextX::statusVisual(w);
      return toQColor(deny ? s.error : s.success);
    };
    setObjectName(QStringLiteral("lan_access_rule"));
    core::widgets::styleBox(
        this, QStringLiteral("lan_card"),
        [deny](const QWidget* w) {
          const auto& s = ThemeContextX::statusVisual(w);
          return toQColor(deny ? s.errorBackground : s.successBackground);
        },
        [accent](const QWidget* w) { return lanAlpha(accent(w), 0.3); }, 1, 12);
    row_ = new QHBoxLayout(this);
    avatar_ = new QLabel(deny ? QStringLiteral("⛔") : QStringLiteral("✓"), this);  // visible-text-ok: mode symbol
    avatar_->setAlignment(Qt::AlignCenter);
    // Reads compact_ each time it runs, which is why show() has to send a theme notice when that
    // changes. The radius is half the size that show() sets, 18 for 36 pixels or 20 for 40, and so
    // gives a circle.
    core::theme::onThemeChange(avatar_, [this, accent] {
      const int radius = compact_ ? 18 : 20;
      QFont f = avatar_->font();
      f.setPixelSize(compact_ ? 17 : 20);
      avatar_->setFont(f);
      avatar_->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: %2px;")
                                 .arg(accent(avatar_).name(QColor::HexArgb))
                                 .arg(radius));
    });
    row_->addWidget(avatar_, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    primary_ = new core::widgets::ElidedText(QString(), this);
    primary_->setTextRole(core::theme::TextRole::titleSmall);
    text->addWidget(primary_);
    // Makes the two labels for the node id and the address: fixed-width type, wrapped because they
    // are not shortened like the name and the note.
    const auto mono = [this] {
      auto* l = core::widgets::plainLabel({}, this);
      QFont f = l->font();
      f.setFamily(QStringLiteral("monospace"));
      f.setStyleHint(QFont::Monospace);
      l->setFont(f);
      l->setWordWrap(true);
      return l;
    };
    nodeId_ = mono();
    ip_ = mono();
    text->addWidget(nodeId_);
    text->addWidget(ip_);
    note_ = new core::widgets::ElidedText(QString(), this);
    note_->setTextRole(core::theme::TextRole::bodySmall);
    text->addWidget(note_);
    updated_ = core::widgets::plainLabel({}, this);
    core::theme::setTextRole(updated_, core::theme::TextRole::bodySmall);
    core::theme::onThemeChange(updated_, [this] {
      updated_->setStyleSheet(QStringLiteral("color: %1;").arg(
          lanAlpha(toQColor(ThemeContextX::scheme(updated_).onSurface), 0.6).name(QColor::HexArgb)));
    });
    text->addWidget(updated_);
    row_->addLayout(text, 1);
    menu_ = core::widgets::themedIconButton(this, QString(), QStringLiteral("more_vert"), 20, aclOnSurfaceVariant);
    // The handler reaches the page through this guard, not through the plain pointer given to the
    // constructor.
    QPointer<PeerAccessControlListPage> self(page);
    connect(menu_, &QToolButton::clicked, menu_, [this, self] {
      if (!self) return;
      // The rule as shown when the menu opened: the list may be read again meanwhile.
      const PeerAccessControlRecord record = record_;
      QMenu menu(menu_);
      const QColor iconColor = aclOnSurfaceVariant(menu_);
      auto* edit = menu.addAction(core::theme::MaterialIcons::icon(QStringLiteral("edit"), iconColor, 18),
                                  lanTr(self, "common.edit", "编辑"));
      auto* remove = menu.addAction(core::theme::MaterialIcons::icon(QStringLiteral("delete"), iconColor, 18),
                                    lanTr(self, "common.delete", "删除"));
      auto* chosen = menu.exec(menu_->mapToGlobal(QPoint(0, menu_->height())));
      // exec runs an event loop of its own, so the page may be gone by the time it returns. A menu
      // closed without a choice gives null.
      if (!self || chosen == nullptr) return;
      if (chosen == edit) self->openRuleEditor(record);
      if (chosen == remove) self->removeRule(record);
    });
    row_->addWidget(menu_, 0, Qt::AlignTop);
  }

  // Fills the card from a rule, for new and kept cards alike. Each optional line is therefore
  // switched both on and off, or a kept card would go on showing a note that has since been
  // deleted.
  void show(const PeerAccessControlRecord& record, bool compact) {
    record_ = record;
    // Falls back to the node id for a rule without a record id, in the same way as the key in
    // AccessRuleSection.
    setObjectName(QStringLiteral("lan_access_rule_") + (record.recordId.isEmpty() ? record.nodeId : record.recordId));
    menu_->setObjectName(QStringLiteral("lan_access_rule_menu_") + record.recordId);
    core::widgets::setTipAndName(menu_, lanTr(this, "lan.more_actions", "更多操作"));
    // Worked out before compact_ is overwritten, and acted on only after the new size is set. The
    // minimum width is 0 until the first setFixedSize below, so a new card is always styled once
    // even if its layout equals the default.
    const bool restyle = compact != compact_ || avatar_->width() == 0 || avatar_->minimumWidth() == 0;
    compact_ = compact;
    row_->setContentsMargins(compact ? 10 : 14, 10, 6, 10);
    row_->setSpacing(compact ? 10 : 14);
    const int radius = compact ? 18 : 20;
    avatar_->setFixedSize(radius * 2, radius * 2);
    if (restyle) core::theme::notifyThemeChanged(avatar_);
    // In a narrow card the name and the note may take four lines, where a wide one allows two.
    const int labelLines = compact ? 4 : 2;
    primary_->setMaxLines(labelLines);
    primary_->setText(record.primaryLabel());
    // A rule whose heading already is its node id does not repeat it on a line of its own.
    const bool showsNodeId = !record.nodeId.isEmpty() && record.nodeId != record.primaryLabel();
    nodeId_->setVisible(showsNodeId);
    if (showsNodeId) {
      core::widgets::setPlainText(nodeId_, lanTr(this, "lan.node_id", "Node ID") + QStringLiteral("：") +  // visible-text-ok: separator
                                               record.nodeId);
    }
    ip_->setVisible(!record.ipAddress.isEmpty());
    if (!record.ipAddress.isEmpty()) {
      core::widgets::setPlainText(ip_, lanTr(this, "lan.ip_address", "IP 地址") + QStringLiteral("：") +  // visible-text-ok: separator
                                           record.ipAddress);
    }
    note_->setVisible(!record.note.isEmpty());
    note_->setMaxLines(labelLines);
    if (!record.note.isEmpty()) note_->setText(lanTr(this, "lan.note_label", "备注：{note}", {{"note", record.note}}));
    updated_->setVisible(record.updatedAt.has_value());
    // The age is worked out when the card is filled, so it moves on only with the next update of
    // the page.
    if (record.updatedAt) {
      core::widgets::setPlainText(updated_, lanTr(this, "lan.updated_at", "更新：{time}",
                                                  {{"time", accessRuleRelativeTime(this, *record.updatedAt, core::async::now())}}));
    }
  }

 private:
  bool deny_;
  // Read by the avatar's theme callback as well as by show().
  bool compact_ = false;
  // The rule shown last; the menu copies it when it opens.
  PeerAccessControlRecord record_;
  QHBoxLayout* row_;
  QLabel* avatar_;
  core::widgets::ElidedText* primary_;
  QLabel* nodeId_;
  QLabel* ip_;
  core::widgets::ElidedText* note_;
  QLabel* updated_;
  QToolButton* menu_;
};

// The blacklist or the whitelist: a header with the count, then one card per rule.
class AccessRuleSection final : public QWidget {
 public:
  // The page is kept because each card needs it for its menu's actions.
  AccessRuleSection(PeerAccessControlListPage* page, PeerAccessMode mode) : QWidget(page), page_(page) {
    deny_ = mode == PeerAccessMode::deny;
    setObjectName(deny_ ? QStringLiteral("lan_access_blacklist") : QStringLiteral("lan_access_whitelist"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::md);
    const bool deny = deny_;
    const LanColorOf accent = [deny](const QWidget* w) {
      const auto& s = ThemeContextX::statusVisual(w);
      return toQColor(deny ? s.error : s.success);
    };
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::md);
    header->addWidget(lanIcon(this, deny ? QStringLiteral("block") : QStringLiteral("verified_user"), 20, accent));
    title_ = new QLabel(this);
    core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
    count_ = new QLabel(this);
    core::theme::setTextRole(count_, core::theme::TextRole::bodySmall);
    // One callback on the section colours both labels, the title in the mode's colour and the
    // count in a faded text colour.
    core::theme::onThemeChange(this, [this, accent] {
      title_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(accent(title_).name()));
      count_->setStyleSheet(QStringLiteral("color: %1;").arg(
          lanAlpha(toQColor(ThemeContextX::scheme(count_).onSurface), 0.7).name(QColor::HexArgb)));
    });
    header->addWidget(title_);
    header->addWidget(count_);
    header->addStretch(1);
    column->addLayout(header);
    // The row list needs the column, which exists only now, hence the optional member. Taking the
    // column after the header was added keeps the cards below it.
    cards_.emplace(column);
  }

  void show(const QList<PeerAccessControlRecord>& rules, bool compact) {
    // Set at each update instead of once, so that a new language reaches the heading: updateView
    // watches the text table and calls this again.
    title_->setText(deny_ ? lanTr(this, "lan.blacklist", "黑名单") : lanTr(this, "lan.whitelist", "白名单"));
    count_->setText(lanTr(this, "lan.rule_count", "{count} 条规则", {{"count", QString::number(rules.size())}}));
    // The three functions give a rule's key, a new card and the filling of a card. The key has to
    // stay the same from one read to the next for a rule to find its card again; without a record
    // id the node id takes its place.
    cards_->sync(
        rules, [](const PeerAccessControlRecord& r) { return r.recordId.isEmpty() ? r.nodeId : r.recordId; },
        [this](const PeerAccessControlRecord&) { return new AccessRuleCard(page_, deny_); },
        [compact](AccessRuleCard& card, const PeerAccessControlRecord& r) { card.show(r, compact); });
  }

 private:
  PeerAccessControlListPage* page_;
  bool deny_ = false;
  QLabel* title_;
  QLabel* count_;
  std::optional<core::widgets::KeyedRowList<AccessRuleCard>> cards_;
};

// Creates the parts of the page once. Later updates only show, hide and fill them, and cards are
// the only widgets made afterwards.
void PeerAccessControlListPage::buildBody() {
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("lan_access_control_body"));
  column_ = new QVBoxLayout(content_);
  column_->setSpacing(Spacing::none);
  auto* add = core::widgets::themedPushButton(content_, QStringLiteral("access-control-empty-add"), QString(),
                                              QStringLiteral("add"), "filled");
  connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
  empty_ = new AclMessage(content_, QStringLiteral("shield"),
                          [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outline); }, add);
  auto* retry = core::widgets::themedPushButton(content_, QStringLiteral("access-control-retry"), QString(),
                                                QStringLiteral("refresh"), "filled");
  connect(retry, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->invalidate(peerAccessControlListProvider);
  });
  failed_ = new AclMessage(content_, QStringLiteral("error_outline"),
                           [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, retry);
  // The two buttons belong to the messages but get their words here, since AclMessage knows only
  // its two lines.
  core::i18n::followTexts(content_, [this, add, retry](const auto&) {
    add->setText(lanTr(this, "lan.add_access_control", "添加访问规则"));
    retry->setText(lanTr(this, "lan.retry", "重试"));
  });
  auto* skeleton = new QWidget;
  auto* rows = new QVBoxLayout(skeleton);
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(Spacing::mdPlus);
  // Five placeholder tiles stand in for cards while the list loads.
  for (int i = 0; i < 5; ++i) rows->addWidget(new core::widgets::ShimmerCardTile(80, skeleton));
  loading_ = new core::widgets::ShimmerLoading(skeleton, content_);
  // Made with the page as parent, because the section needs it for its cards; adding the section
  // to the column moves it into the content widget.
  deny_ = new AccessRuleSection(this, PeerAccessMode::deny);
  denyGap_ = new QWidget(content_);
  denyGap_->setFixedHeight(24);
  allow_ = new AccessRuleSection(this, PeerAccessMode::allow);
  // The stretch lets a message fill the height of the page, where it centres itself.
  column_->addWidget(empty_, 1);
  column_->addWidget(failed_, 1);
  column_->addWidget(loading_);
  column_->addWidget(deny_);
  column_->addWidget(denyGap_);
  column_->addWidget(allow_);
  // Must stay the last item of the column: updateView finds it by position to turn its stretch on
  // for lists and off for messages.
  column_->addStretch(1);
  // Hides all but the skeleton, so the page starts in its loading state until the first update.
  for (QWidget* part : std::initializer_list<QWidget*>{empty_, failed_, deny_, denyGap_, allow_}) part->hide();
  scroll_->setWidget(content_);
}

// Runs again when the rules or the texts change, and when resizeEvent asks for it. The text table
// is watched only for that effect; the words themselves come from lanTr.
void PeerAccessControlListPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(peerAccessControlListProvider);
  // The same test as in resizeEvent, which is what makes an update at the limit enough.
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(width());
  column_->setContentsMargins(core::layout::AppLayoutConstraints::pagePadding(width()));
  // Exactly one of loaded, failed and loading holds. A list that is being reloaded does not count
  // as loaded, so the skeleton takes its place unless the value carries an error.
  const bool loaded = value.hasValue() && !value.isReloading();
  const bool failed = !loaded && value.hasError();
  // requireValue is asked only of a loaded list. Otherwise the empty list hides both sections
  // below, without being taken for an empty result.
  const QList<PeerAccessControlRecord> rules = loaded ? value.requireValue() : QList<PeerAccessControlRecord>();
  QList<PeerAccessControlRecord> deny;
  QList<PeerAccessControlRecord> allow;
  // Keeps the order of the rules within each list. A rule that is not deny goes to the whitelist.
  for (const auto& r : rules) (r.accessMode == PeerAccessMode::deny ? deny : allow).append(r);
  empty_->setVisible(loaded && rules.isEmpty());
  failed_->setVisible(failed);
  loading_->setVisible(!loaded && !failed);
  deny_->setVisible(!deny.isEmpty());
  // The gap goes with the blacklist, so a whitelist on its own starts at the top.
  denyGap_->setVisible(!deny.isEmpty());
  allow_->setVisible(!allow.isEmpty());
  // A message fills the page; the lists and the skeleton keep to the top.
  column_->setStretch(column_->count() - 1, empty_->isHidden() && failed_->isHidden() ? 1 : 0);
  if (loaded && rules.isEmpty()) {
    empty_->setLines(lanTr(this, "lan.no_access_control_records", "暂无访问控制记录"),
                     lanTr(this, "lan.all_nodes_default_policy", "所有节点使用默认策略"));
  }
  if (failed) failed_->setLines(lanTr(this, "lan.load_failed_title", "加载失败"), lanErrorText(this, value.error()->exception));
  // Kept while the list is read again, so that a rule's card stays the same widget.
  if (loaded) {
    // An empty list is passed on too, so that a hidden section does not hold on to cards of rules
    // that are gone.
    deny_->show(deny, compact);
    allow_->show(allow, compact);
  }
}

}  // namespace features::lan_sharing
