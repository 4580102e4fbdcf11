/*
 * Builds the texts, menu and dialogs for one LAN peer and carries out what the user picks there.
 * An action name, from the context menu or from a page, goes through handle, which starts the
 * matching dialog or opens the remote browser. The nickname and access-rule flows are coroutines
 * that wait on storage and on the user, so they hold the context widget in a QPointer and check it
 * after each wait. Both end in refreshAll once a change is saved; a cancel or a failure refreshes
 * nothing. The information dialog only lays out the peer it was given.
 */
#include "features/lan/presentation/pages/peers/lan_peer_actions.h"

#include "core/feedback/app_feedback.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/field_enter.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/presentation/lan_navigation.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/pages/access_control/peer_access_control_dialog.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// A plain function so that setColorOf can take it by name; the colour comes from the theme of the
// widget it is called with.
QColor peerSecondaryText(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); }

// One label and value pair of the information dialog. Compact windows stack the value under the
// label; wider ones put them side by side. The value wraps and can be selected with the mouse, so
// a long id or address stays readable and can be copied.
QWidget* infoRow(QWidget* parent, const QString& label, const QString& value, bool compact) {
  auto* row = new QWidget(parent);
  auto* grid = new QGridLayout(row);
  grid->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  grid->setHorizontalSpacing(Spacing::lg);
  grid->setVerticalSpacing(Spacing::xxs);
  auto* name = new core::widgets::ElidedText(label, row);
  name->setMaxLines(compact ? 4 : 2);
  name->setTextRole(core::theme::TextRole::bodySmall);
  name->setColorOf(peerSecondaryText);
  auto* text = core::widgets::plainLabel(value, row);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(text, core::theme::TextRole::bodyMedium);
  if (compact) {
    grid->addWidget(name, 0, 0);
    grid->addWidget(text, 1, 0);
  } else {
    // Every row is a grid of its own, so nothing aligns the columns across rows but this fixed
    // label width; the value column takes the rest.
    name->setFixedWidth(96);
    grid->addWidget(name, 0, 0, Qt::AlignTop);
    grid->addWidget(text, 0, 1);
    grid->setColumnStretch(1, 1);
  }
  return row;
}

// Icon on the left, texts on the right. The description and the labels get a line only when there
// are some, so a knowledge base with just a name makes a one-line tile.
QWidget* knowledgeBaseTile(QWidget* parent, const LanKBInfo& kb) {
  auto* tile = new QWidget(parent);
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::sm));
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(lanIcon(tile, QStringLiteral("menu_book"), 20,
                         [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); }),
                 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(Spacing::xxs);
  auto* name = new core::widgets::ElidedText(kb.name, tile);
  name->setMaxLines(1);
  name->setTextRole(core::theme::TextRole::bodyMedium);
  column->addWidget(name);
  if (!kb.description.isEmpty()) {
    auto* description = new core::widgets::ElidedText(kb.description, tile);
    description->setMaxLines(2);
    description->setTextRole(core::theme::TextRole::bodySmall);
    description->setColorOf(peerSecondaryText);
    column->addWidget(description);
  }
  if (!kb.labels.isEmpty()) {
    auto* chips = new QHBoxLayout;
    chips->setSpacing(Spacing::xs);
    // At most the first five labels become badges: of seven, the last two are left out without a
    // mark. mid copes with shorter lists.
    for (const auto& label : kb.labels.mid(0, 5)) {
      chips->addWidget(new LanBadge(label, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); },
                                    120, tile));
    }
    // The stretch takes up the spare width, which keeps the badges together at the left.
    chips->addStretch(1);
    column->addLayout(chips);
  }
  row->addLayout(column, 1);
  return tile;
}

}  // namespace

// The channel case breaks out to the return after the switch, which also answers a value outside
// the listed ones, so the result is a label for whatever comes in. Without a default branch the
// compiler can warn when a new enumerator has no case here.
QString capabilityLabel(const QWidget* context, LanServiceCapabilityType type) {
  switch (type) {
    case LanServiceCapabilityType::fileSharing:
      return lanTr(context, "lan.capability.file_sharing", "文件共享");
    case LanServiceCapabilityType::compute:
      return lanTr(context, "lan.capability.compute", "模型算力");
    case LanServiceCapabilityType::kbSearch:
      return lanTr(context, "lan.capability.kb_search", "知识检索");
    case LanServiceCapabilityType::analysisAssetSync:
      return lanTr(context, "lan.capability.analysis_asset_sync", "分析资产同步");
    case LanServiceCapabilityType::channel:
      break;
  }
  return lanTr(context, "lan.capability.channel", "LAN 通道");
}

// Labels keep the order in which the peer lists its capabilities. With file sharing available,
// compute degraded and file sharing available again, the result is the file sharing label once.
QString serviceCapabilitiesText(const QWidget* context, const LanPeerInfo& peer) {
  QStringList labels;
  for (const auto& c : peer.serviceCapabilities) {
    if (c.status != LanServiceCapabilityStatus::available) continue;
    const QString label = capabilityLabel(context, c.type);
    // Duplicates are found by label text and not by type, so two types that translate to the same
    // words also show up once.
    if (!label.isEmpty() && !labels.contains(label)) labels.append(label);
  }
  return labels.join(QStringLiteral(" · "));
}

QString formatPeerDateTime(const QDateTime& time) {
  // The fields as stored (UTC), without a conversion to the local zone and without a zone mark.
  const QDateTime utc = time.toUTC();
  const QDate date = utc.date();
  const QTime clock = utc.time();
  // Month, day, hour and minute are padded to two digits; seconds are cut off, not rounded. 5
  // March 2024 09:07:59 UTC gives "2024-03-05 09:07".
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(date.year())
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(clock.hour(), 2, 10, QLatin1Char('0'))
      .arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

QString nicknameDialogShortId(const QString& peerId) { return peerId.size() > 8 ? peerId.left(8) : peerId; }

// The order of the items here is the order in the menu. The action strings are the same constants
// that handle compares against, so a new item needs a branch there too, or choosing it does
// nothing.
QList<PeerMenuItem> peerMenuItems(const QWidget* context, const LanPeerInfo& peer, bool withBrowse, bool withInfo) {
  QList<PeerMenuItem> items{
      {QString::fromLatin1(kPeerActionNickname), QStringLiteral("edit"), lanTr(context, "lan.set_nickname", "设置备注")},
      {QString::fromLatin1(kPeerActionAccessControl), QStringLiteral("shield"),
       lanTr(context, "lan.peers.access_control", "访问控制")}};
  // Both conditions must hold: a caller that asks for browsing still gets no such item for an
  // offline peer.
  if (withBrowse && peer.online) {
    items.append({QString::fromLatin1(kPeerActionBrowse), QStringLiteral("folder_open"),
                  lanTr(context, "lan.browse_files", "浏览文件")});
  }
  if (withInfo) {
    items.append({QString::fromLatin1(kPeerActionInfo), QStringLiteral("info"), lanTr(context, "lan.node_info", "节点信息")});
  }
  return items;
}

// The two notifiers are told to refresh, while the network status and the peer queries are
// invalidated. Does nothing for a widget without a provider scope.
void LanPeerActions::refreshAll(const QWidget* context) {
  auto* scope = core::state::findScope(context);
  if (scope == nullptr) return;
  scope->read(lan::lanShareConfigProvider.notifier()).refresh();
  scope->read(lanPeersProvider.notifier()).refresh();
  scope->invalidate(lanNetworkStatusProvider);
  // The peer queries are a family with an entry per argument, so the whole family is invalidated
  // by its id and not one entry.
  scope->invalidateFamily(lanPeerQueryProvider.id());
}

// The nickname and access-control calls return tasks that are dropped here: a QCoro task starts at
// once and runs on without its handle. Both take the peer by value, so their coroutine frames own
// a copy and do not depend on the caller's reference after this method returns.
void LanPeerActions::handle(QWidget* context, const LanPeerInfo& peer, const QString& action) {
  if (action == QLatin1String(kPeerActionNickname)) {
    showNicknameDialog(context, peer);
  } else if (action == QLatin1String(kPeerActionAccessControl)) {
    showAccessControlDialog(context, peer);
  } else if (action == QLatin1String(kPeerActionBrowse)) {
    openRemoteBrowser(context, peer);
  } else if (action == QLatin1String(kPeerActionInfo)) {
    showPeerInfoDialog(context, peer);
  }
}

// The online check is repeated here although the menu already leaves the item out, because handle
// accepts the browse action for any peer.
void LanPeerActions::openRemoteBrowser(const QWidget* context, const LanPeerInfo& peer) {
  if (!peer.online) return;
  lanPush(context, remoteBrowserLocation(peer.peerId, peer.displayNameWithAddress()));
}

// Looks up the stored rule first and opens the dialog only after that lookup succeeded: with the
// rule found, or with none for a peer that has no rule yet. A lookup that throws ends in an error
// message with a retry instead of a dialog.
QCoro::Task<void> LanPeerActions::showAccessControlDialog(QWidget* context, LanPeerInfo peer) {
  QPointer<QWidget> guard(context);
  auto* scope = core::state::findScope(context);
  if (scope == nullptr) co_return;
  std::optional<PeerAccessControlRecord> record;
  // The exception is carried out of the handler so that the widget check comes first and the
  // logging and the message follow outside the catch block.
  std::exception_ptr failure;
  try {
    // The local holds its own shared pointer, so the repository stays alive while find is pending.
    auto repository = scope->read(peerAccessControlRepositoryProvider);
    record = co_await repository->find(peer.peerId);
    // Saved, a rule without its id would be a new rule beside the stored one.
    if (record && core::utils::trimmed(record->recordId).isEmpty()) {
      // Thrown inside the try on purpose: a record with a blank id then takes the same path as a
      // failed read.
      throw std::runtime_error("access rule answered without its record id");
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The page can be closed while the lookup runs. The flow then ends here, and a failure is
  // neither logged nor shown.
  if (!guard) co_return;
  if (failure) {
    // No rule is offered over one that could not be read: its mode and note are not known.
    core::log::Log::e(QStringLiteral("读取访问规则失败"), core::log::LogError::of(failure));
    if (auto* feedback = lanFeedback(guard)) {
      const LanFeedbackFailure told = lanFeedbackFailure(guard, failure);
      feedback->error(told.form,
                      lanTr(guard, "lan.access_control_read_failed", "读取访问规则失败，未做修改：{error}",
                            {{"error", told.text}}),
                      std::nullopt,
                      core::feedback::FeedbackAction{lanTr(guard, "common.retry", "重试"),
                                                     [guard, peer] {
                                                       // The message can outlive the page, hence the second
                                                       // check. Retrying starts the whole flow again,
                                                       // lookup included, with the captured copy of the
                                                       // peer.
                                                       if (guard) (void)showAccessControlDialog(guard, peer);
                                                     }},
                      core::feedback::AppFeedbackDataState::unchanged,
                      core::feedback::AppFeedbackRetryState::userRetryAvailable);
    }
    co_return;
  }
  // An empty record opens the dialog for a new rule. The lists are refreshed only on an explicit
  // true, so closing the dialog leaves them alone.
  const auto saved = co_await showPeerAccessControlDialog(guard, peer.displayNameWithAddress(), record, peer.peerId);
  if (guard && saved == true) refreshAll(guard);
}

// Builds the dialog, opens it and suspends until it finishes. The context and the peer are
// references into the caller's data and are used only before that wait.
QCoro::Task<std::optional<QString>> LanPeerActions::askNickname(QWidget* context, const LanPeerInfo& peer) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  // The peer's own name is shown even when a nickname is set, because that is the name an emptied
  // field goes back to.
  const QString original =
      peer.displayName.isEmpty() ? lanTr(context, "lan.unknown", "未知") : peer.displayName;
  auto* originalLine = core::widgets::plainLabel(
      lanTr(context, "lan.original_name_label", "原始名称：{name}", {{"name", original}}), content);
  originalLine->setWordWrap(true);
  core::theme::setTextRole(originalLine, core::theme::TextRole::bodyMedium);
  auto* idLine = core::widgets::plainLabel(
      lanTr(context, "lan.nickname_id_line", "ID：{id}...", {{"id", nicknameDialogShortId(peer.peerId)}}), content);
  core::theme::setTextRole(idLine, core::theme::TextRole::bodySmall);
  core::theme::setVariant(idLine, "tone", "muted");
  auto* field = new core::widgets::AppTextField(content);
  field->setKey(QStringLiteral("lan_nickname_field"));
  field->setLabel(lanTr(context, "lan.nickname_field", "备注名称"));
  field->setPlaceholder(lanTr(context, "lan.nickname_hint", "留空则使用原始名称"));
  field->setLeadingIcon(QStringLiteral("edit"));
  field->setText(peer.nickname);
  column->addWidget(originalLine);
  column->addWidget(idLine);
  column->addWidget(field);

  auto* cancel = new QPushButton(lanTr(context, "lan.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("lan_nickname_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  // In a QDialog, Enter may click an auto-default button. It is switched off on all the buttons
  // here, so that Enter in the field cannot end up on Cancel or Clear.
  cancel->setAutoDefault(false);
  QList<QWidget*> actions{cancel};
  QPushButton* clear = nullptr;
  if (!peer.nickname.isEmpty()) {
    clear = new QPushButton(lanTr(context, "lan.clear_nickname", "清除备注"));
    clear->setObjectName(QStringLiteral("lan_nickname_clear"));
    clear->setProperty("variant", QStringLiteral("text"));
    clear->setAutoDefault(false);
    // The error colour is written into the style sheet as a fixed value, so it has to be set again
    // whenever the theme changes.
    core::theme::onThemeChange(clear, [clear] {
      clear->setStyleSheet(
          QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::statusVisual(clear).error).name()));
    });
    actions.append(clear);
  }
  auto* confirm = new QPushButton(lanTr(context, "lan.confirm", "确定"));
  confirm->setObjectName(QStringLiteral("lan_nickname_confirm"));
  confirm->setProperty("variant", QStringLiteral("filled"));
  confirm->setAutoDefault(false);
  actions.append(confirm);

  const QString title = lanTr(context, "lan.set_node_nickname", "设置节点备注");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QString(), title);
  options.content = content;
  options.actions = actions;
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("lan_nickname_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // Shared between the coroutine and the button handlers, because the dialog deletes itself on
  // close. It stays empty unless answer fills it, which is how a cancel, or a click outside the
  // dialog, is told from an empty nickname.
  auto result = std::make_shared<std::optional<QString>>();
  // The text is stored before done is called: finishing the dialog is what lets the waiting
  // coroutine go on and read it.
  const auto answer = [dialog, result](const QString& text) {
    *result = text;
    dialog->done(core::widgets::AppDialog::kConfirmed);
  };
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  // Clearing answers with an empty text inside a filled optional, so the caller still saves it;
  // whatever stands in the field is ignored.
  if (clear) QObject::connect(clear, &QPushButton::clicked, dialog, [answer] { answer(QString()); });
  // "  Team Mac  " is answered as "Team Mac". A field holding only blanks becomes the empty text
  // and so has the same effect as Clear.
  QObject::connect(confirm, &QPushButton::clicked, dialog, [answer, field] { answer(core::utils::trimmed(field->text())); });
  core::widgets::keepEnterInField(field->lineEdit());
  QObject::connect(field, &core::widgets::AppTextField::returnPressed, dialog,
                   [answer, field] { answer(core::utils::trimmed(field->text())); });
  // open shows the dialog without blocking, and the focus is set after it so the user can type
  // straight away.
  dialog->open();
  field->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  // The dialog may be gone by now, so only the shared result is read.
  co_return *result;
}

// Asks for a nickname, saves it through the peer's nickname store and reports the outcome. The
// peer is a copy, which lets its nickname be replaced by the stored one before the dialog is
// built.
QCoro::Task<void> LanPeerActions::showNicknameDialog(QWidget* context, LanPeerInfo peer) {
  QPointer<QWidget> guard(context);
  if (auto* scope = core::state::findScope(context)) {
    // The dialog shows the nickname as stored: the one listed, or one set since and still on its way.
    auto& store = scope->read(peerNicknameProvider(peer.peerId).notifier());
    // The listed nickname is offered to the store first, and then the store's view wins. If the
    // list still says "Design" after "Lab" was set, the dialog opens with "Lab".
    store.seed(peer.nickname);
    if (const auto& shown = store.state().shown()) peer.nickname = *shown;
  }
  const auto nickname = co_await askNickname(context, peer);
  // This tests whether there was an answer, not whether the text is empty: an empty nickname goes
  // on and is saved as a cleared one.
  if (!guard || !nickname) co_return;
  auto* scope = core::state::findScope(guard);
  if (scope == nullptr) co_return;
  // The new name is captured by value, so the edit does not refer to this frame's optional
  // whenever the store applies it.
  auto task = scope->read(peerNicknameProvider(peer.peerId).notifier()).change([name = *nickname](QString& n) { n = name; });
  const auto change = co_await std::move(task);
  if (!guard) co_return;
  if (change.saved()) {
    refreshAll(guard);
    co_return;
  }
  // Only the newest change reports a failure. One that is no longer the newest, or whose record is
  // gone, ends without a message.
  if (!change.newest || change.refusal == core::state::RecordRefusal::gone) co_return;
  // A refused nickname is said; the list keeps the name the node agent holds.
  if (change.refusal == core::state::RecordRefusal::keptOther) {
    if (auto* feedback = lanFeedback(guard)) {
      feedback->warning(lanTr(guard, "lan.nickname_kept_other", "节点代理保存的备注与所填的不同，列表显示节点代理保存的备注"));
    }
    co_return;
  }
  if (auto* feedback = lanFeedback(guard)) {
    const LanFeedbackFailure told = lanFeedbackFailure(guard, change.error);
    feedback->error(told.form, lanTr(guard, "lan.nickname_save_failed", "设置节点备注失败：{error}", {{"error", told.text}}));
  }
}

// Builds the rows from the peer as passed in and returns as soon as the dialog is open. Status,
// original name, address and id are always listed; the other rows appear only when the peer has
// something to show.
void LanPeerActions::showPeerInfoDialog(QWidget* context, const LanPeerInfo& peer) {
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(context->window()->width());
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(infoRow(body, lanTr(context, "lan.status", "状态"),
                            peer.online ? lanTr(context, "lan.online", "在线") : lanTr(context, "lan.offline", "离线"),
                            compact));
  if (!peer.nickname.isEmpty()) {
    column->addWidget(infoRow(body, lanTr(context, "lan.nickname_label", "备注名"), peer.nickname, compact));
  }
  column->addWidget(infoRow(body, lanTr(context, "lan.original_name", "原始名称"),
                            peer.displayName.isEmpty() ? lanTr(context, "lan.unknown", "未知") : peer.displayName, compact));
  column->addWidget(infoRow(body, lanTr(context, "lan.address", "地址"), peer.address, compact));
  column->addWidget(infoRow(body, lanTr(context, "lan.node_id", "节点 ID"), peer.peerId, compact));
  if (peer.lastSeenAt) {
    column->addWidget(infoRow(body, lanTr(context, "lan.last_seen", "最后在线"), formatPeerDateTime(*peer.lastSeenAt), compact));
  }
  const QString capabilities = serviceCapabilitiesText(context, peer);
  if (!capabilities.isEmpty()) {
    // Works on a copy of the joined text and only swaps the separator: "文件共享 · 知识检索" becomes
    // "文件共享、知识检索".
    QString joined = capabilities;
    joined.replace(QStringLiteral(" · "), QStringLiteral("、"));  // visible-text-ok: list separator
    column->addWidget(infoRow(body, lanTr(context, "lan.channel_capabilities", "通道能力"), joined, compact));
  }
  if (!peer.knowledgeBases.isEmpty()) {
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    core::theme::setVariant(divider, "surface", "divider");
    column->addSpacing(8);
    column->addWidget(divider);
    // The count covers all shared knowledge bases, and each of them gets a tile below.
    auto* heading = core::widgets::plainLabel(lanTr(context, "lan.shared_kbs_title", "共享知识库 ({count})",
                                                    {{"count", QString::number(peer.knowledgeBases.size())}}),
                                              body);
    core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
    column->addSpacing(8);
    column->addWidget(heading);
    for (const auto& kb : peer.knowledgeBases) column->addWidget(knowledgeBaseTile(body, kb));
  }
  column->addStretch(1);
  scroll->setWidget(body);
  scroll->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(context, 260, 560));
  // Must follow the rows and the maximum, since it is worked out from both. Content of 300 under a
  // maximum of 500 gets 300 and needs no scrolling; content of 900 gets 500 and scrolls.
  scroll->setMinimumHeight(std::min(body->sizeHint().height(), scroll->maximumHeight()));

  auto* title = new QWidget;
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(Insets::none);
  titleRow->setSpacing(Spacing::md);
  // Copied out so that the colour function, which can run after this method has returned, does not
  // hold on to the peer reference.
  const bool online = peer.online;
  titleRow->addWidget(lanIcon(title, QStringLiteral("computer"), 22, [online](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(online ? s.success : s.neutral);
  }));
  auto* name = new core::widgets::ElidedText(peer.displayNameWithAddress(), title);
  name->setMaxLines(1);
  name->setTextRole(core::theme::TextRole::titleMedium);
  titleRow->addWidget(name, 1);

  auto* close = new QPushButton(lanTr(context, "lan.close", "关闭"));
  close->setObjectName(QStringLiteral("lan_peer_info_close"));
  close->setProperty("variant", QStringLiteral("text"));
  close->setAutoDefault(false);
  core::widgets::ResponsiveDialog::Options options;
  options.title = title;
  options.content = scroll;
  options.actions = {close};
  options.semanticLabel = peer.displayNameWithAddress();
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("lan_peer_info_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
  dialog->open();
}

// Runs the menu and passes the choice to handle. Browse and information are both asked for, though
// browse still appears only for an online peer.
void LanPeerActions::showPeerContextMenu(QWidget* context, const LanPeerInfo& peer, const QPoint& globalPosition) {
  QPointer<QWidget> guard(context);
  QMenu menu(context);
  menu.setObjectName(QStringLiteral("lan_peer_context_menu"));
  const QColor iconColor = toQColor(ThemeContextX::scheme(context).onSurfaceVariant);
  for (const auto& item : peerMenuItems(context, peer, true, true)) {
    // An "&" in a label would otherwise be taken as the mark of a keyboard shortcut and vanish
    // from the text.
    auto* action = menu.addAction(core::theme::MaterialIcons::icon(item.icon, iconColor, 18),
                                  core::widgets::escapeMnemonics(item.label));
    // The action name travels as data, so the dispatch does not depend on the translated label.
    action->setData(item.action);
  }
  auto* chosen = menu.exec(QRect(globalPosition, QSize(1, 1)).topLeft());
  // exec answers null when the menu is closed without a choice.
  if (!guard || chosen == nullptr) return;
  handle(guard, peer, chosen->data().toString());
}

}  // namespace features::lan_sharing
