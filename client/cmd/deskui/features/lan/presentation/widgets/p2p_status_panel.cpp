/*
 * Shows the node's shared network status in one card and lets the user change two switches of the
 * active space's policy. The constructor builds the widgets once; updateView watches the status,
 * the active space and that space's policy, then fills and shows or hides what is there. A toggle
 * runs the other way: it goes through write into the policy store, the switch is set from the
 * value the store then shows, and write speaks up only if the change did not go through. The
 * fields relayOn_, advancedOpen_ and policySpaceId_ carry state between these paths.
 */
#include "features/lan/presentation/widgets/p2p_status_panel.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/widgets/dht_operational_status_panel.h"
#include "features/lan/presentation/widgets/lan_visuals.h"
#include "features/lan/presentation/widgets/relay_endpoints_panel.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor p2pNeutral(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); }

}  // namespace

// A metric of the node: an icon, its name and its value on one line.
class P2PMetricItem final : public QWidget {
 public:
  // An empty color leaves the value in the label's default colour; the icon and the name are
  // neutral in either case.
  P2PMetricItem(QWidget* parent, const QString& icon, LanColorOf color = {}) : QWidget(parent) {
    setObjectName(QStringLiteral("p2p_metric"));
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
    setMaximumWidth(180);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::xs);
    row->addWidget(lanIcon(this, icon, 14, p2pNeutral));
    name_ = new core::widgets::ElidedText(QString(), this);
    name_->setMaxLines(1);
    name_->setTextRole(core::theme::TextRole::bodySmall);
    name_->setColorOf(p2pNeutral);
    value_ = new core::widgets::ElidedText(QString(), this);
    value_->setMaxLines(1);
    value_->setTextRole(core::theme::TextRole::labelMedium);
    if (color) value_->setColorOf(color);
    // Read after the text role is set, so the weight is changed on top of whatever font the label
    // has by then.
    QFont f = value_->font();
    f.setWeight(QFont::DemiBold);
    value_->setFont(f);
    row->addWidget(name_);
    row->addWidget(value_, 1);
  }
  // Fills in the two texts; it does not make the item visible. It also hides QWidget::show() for
  // callers holding this type, so visibility goes through setVisible.
  void show(const QString& label, const QString& value) {
    if (name_->text() != label + u' ') name_->setText(label + u' ');
    if (value_->text() != value) value_->setText(value);
    // Needed even when the text is unchanged, because the colour may have changed: the relay
    // item's colour depends on relayOn_, which is not part of the text.
    value_->update();
    setAccessibleName(label + u' ' + value);
  }

 private:
  core::widgets::ElidedText* name_;
  core::widgets::ElidedText* value_;
};

// Several initialisers use card_ or advancedBody_ as a parent. Members are initialised in the
// order they are declared, not the order written here, so those two have to be declared before the
// widgets built on them.
P2PStatusPanel::P2PStatusPanel(QWidget* parent)
    : ConsumerWidget(parent),
      card_(new QFrame(this)),
      title_(new QLabel(card_)),
      badge_(new LanBadge(QString(), p2pNeutral, 96, card_, QStringLiteral("circle"))),
      metrics_(new QWidget(card_)),
      advancedToggle_(new QToolButton(card_)),
      advancedChevron_(nullptr),
      advancedBody_(new QWidget(card_)),
      peerIdLine_(core::widgets::plainLabel({}, advancedBody_)),
      dht_(new DHTOperationalStatusPanel(advancedBody_)),
      relays_(new P2PRelayEndpointsPanel(card_)) {
  setObjectName(QStringLiteral("p2p_status_panel"));
  card_->setObjectName(QStringLiteral("p2p_status_card"));
  core::widgets::styleBox(
      card_, QStringLiteral("lan_card"),
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget* w) { return lanAlpha(toQColor(ThemeContextX::scheme(w).outlineVariant), 0.5); }, 1, 12);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->addWidget(card_);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::lgPlus, Spacing::lg);
  column->setSpacing(Spacing::md);

  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  header->addWidget(lanIcon(card_, QStringLiteral("hub"), 18,
                            [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); }));
  title_->setObjectName(QStringLiteral("p2p_status_panel_title"));
  core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
  header->addWidget(title_, 1);
  header->addWidget(badge_);
  column->addLayout(header);
  auto* metricsFlow = new core::widgets::WrapLayout(metrics_, 16, 8);
  metricsFlow->setContentsMargins(Insets::none);
  peers_ = new P2PMetricItem(metrics_, QStringLiteral("people"));
  routing_ = new P2PMetricItem(metrics_, QStringLiteral("router"));
  // Captures the panel, not a value, so the colour follows relayOn_ as it stands when the item is
  // painted.
  relay_ = new P2PMetricItem(metrics_, QStringLiteral("bluetooth_connected"), [this](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(relayOn_ ? s.success : s.neutral);
  });
  circuits_ = new P2PMetricItem(metrics_, QStringLiteral("cable"));
  sent_ = new P2PMetricItem(metrics_, QStringLiteral("upload"));
  received_ = new P2PMetricItem(metrics_, QStringLiteral("download"));
  for (auto* item : {peers_, routing_, relay_, circuits_, sent_, received_}) metricsFlow->addWidget(item);
  column->addWidget(metrics_);

  advancedToggle_->setObjectName(QStringLiteral("p2p-advanced-diagnostics"));
  advancedToggle_->setAutoRaise(true);
  advancedToggle_->setCursor(Qt::PointingHandCursor);
  advancedToggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* toggleRow = new QHBoxLayout(advancedToggle_);
  toggleRow->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
  auto* toggleTexts = new QVBoxLayout;
  toggleTexts->setSpacing(Spacing::none);
  auto* toggleTitle = new QLabel(advancedToggle_);
  core::theme::setTextRole(toggleTitle, core::theme::TextRole::labelLarge);
  auto* toggleSubtitle = new core::widgets::ElidedText(QString(), advancedToggle_);
  toggleSubtitle->setMaxLines(2);
  toggleSubtitle->setTextRole(core::theme::TextRole::bodySmall);
  toggleSubtitle->setColorOf(p2pNeutral);
  toggleTexts->addWidget(toggleTitle);
  toggleTexts->addWidget(toggleSubtitle);
  toggleRow->addLayout(toggleTexts, 1);
  advancedChevron_ = lanIcon(advancedToggle_, QStringLiteral("expand_more"), core::theme::IconSize::md, p2pNeutral);
  toggleRow->addWidget(advancedChevron_);
  // The labels and the chevron lie on top of the button and would otherwise take the mouse from
  // it. findChildren sees only what exists now, so a child added to the toggle later needs the
  // attribute set as well; this has to stay after the row is filled.
  for (auto* child : advancedToggle_->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A QToolButton works out its size from its own text and icon, not from a layout placed on it,
  // so the height for the two lines of text has to be given.
  advancedToggle_->setMinimumHeight(40);
  connect(advancedToggle_, &QToolButton::clicked, this, [this] { setAdvancedOpen(!advancedOpen_); });
  column->addWidget(advancedToggle_);
  auto* advancedColumn = new QVBoxLayout(advancedBody_);
  advancedColumn->setContentsMargins(Insets::none);
  advancedColumn->setSpacing(Spacing::sm);
  QFont mono = peerIdLine_->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(11);
  peerIdLine_->setFont(mono);
  core::widgets::pageTint(peerIdLine_, p2pNeutral);
  advancedColumn->addWidget(peerIdLine_);
  advancedColumn->addWidget(dht_);
  // Hidden until setAdvancedOpen or updateView decides; the toggle alone does not need the body
  // laid out.
  advancedBody_->hide();
  column->addWidget(advancedBody_);
  auto* policy = new QVBoxLayout;
  policy->setSpacing(Spacing::xs);
  policyBox_ = new QFrame(card_);
  policyBox_->setObjectName(QStringLiteral("p2p_space_policy_box"));
  core::widgets::styleBox(
      policyBox_, QStringLiteral("lan_card"),
      [](const QWidget* w) { return lanAlpha(toQColor(ThemeContextX::scheme(w).primaryContainer), 0.18); },
      [](const QWidget*) { return QColor(Qt::transparent); }, 0, 10);
  auto* flow = new core::widgets::WrapLayout(policyBox_, 12, 6);
  flow->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::sm));
  auto* space = new QWidget(policyBox_);
  auto* spaceRow = new QHBoxLayout(space);
  spaceRow->setContentsMargins(Insets::none);
  spaceRow->setSpacing(Spacing::xs);
  spaceRow->addWidget(lanIcon(space, QStringLiteral("workspaces"), 16, p2pNeutral));
  policySpace_ = new core::widgets::ElidedText(QString(), space);
  policySpace_->setMaxLines(1);
  policySpace_->setMaximumWidth(220);
  QFont spaceFont = policySpace_->font();
  spaceFont.setFamily(QStringLiteral("monospace"));
  spaceFont.setStyleHint(QFont::Monospace);
  policySpace_->setFont(spaceFont);
  policySpace_->setColorOf(p2pNeutral);
  spaceRow->addWidget(policySpace_);
  flow->addWidget(space);
  // Builds one labelled switch and adds it to the flow. The publish flag picks the policy field
  // both for the write and for reading the value back, so the two switches differ in nothing but
  // name and field. The label comes back without text, which the language callback below fills in.
  const auto policySwitch = [&](const char* name, bool publish) {
    auto* item = new QWidget(policyBox_);
    item->setMaximumWidth(160);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::xs);
    auto* label = new core::widgets::ElidedText(QString(), item);
    label->setMaxLines(1);
    label->setTextRole(core::theme::TextRole::bodySmall);
    auto* toggle = new LanSwitch(item, true);
    toggle->setObjectName(QString::fromLatin1(name));
    // These captures are by value because the closure lives on in the switch after the
    // constructor's locals are gone.
    toggle->setWrite([this, publish, toggle](bool next) {
      // The space whose values are on screen, not the one active at this moment: a toggle must
      // change the policy the user is looking at. It is a copy, so the write and the read back
      // below use the same space even if updateView moves on.
      const QString spaceId = policySpaceId_;
      (void)write(spaceId, [publish, next](P2PSpacePolicy& p) {
        (publish ? p.publishEnabled : p.remoteAccessEnabled) = next;
      });
      // The store shows what the user set at once: the switch keeps it.
      if (auto* container = scope()) {
        // A QCoro task starts running when it is called, so write has already handed its edit to
        // the store by this point. If the store has no value to show, the switch is left alone.
        if (const auto shown = container->read(p2pSpacePolicyProvider(spaceId)).shown()) {
          toggle->setShown(publish ? shown->publishEnabled : shown->remoteAccessEnabled);
        }
      }
    });
    row->addWidget(label, 1);
    row->addWidget(toggle);
    flow->addWidget(item);
    return std::make_pair(label, toggle);
  };
  const auto [publishLabel, publish] = policySwitch("p2p_space_publish_switch", true);
  const auto [remoteLabel, remoteAccess] = policySwitch("p2p_space_remote_access_switch", false);
  // Both members have to be set before the texts are followed, since that callback gives the
  // switches their accessible names through them.
  publish_ = publish;
  remoteAccess_ = remoteAccess;
  policy->addWidget(policyBox_);
  auto* failed = new core::widgets::ElidedText(QString(), card_);
  failed->setObjectName(QStringLiteral("p2p_policy_load_failed"));
  failed->setMaxLines(2);
  failed->setTextRole(core::theme::TextRole::bodySmall);
  failed->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  policyFailed_ = failed;
  policy->addWidget(policyFailed_);
  policyBusy_ = thinBusyBar(card_);
  policy->addWidget(policyBusy_);
  policyBox_->hide();
  policyFailed_->hide();
  column->addLayout(policy);
  // The accessible names are taken from the labels after these get their new text, so a change of
  // language updates both together.
  core::i18n::followTexts(this, [this, publishLabel, remoteLabel, failed](const auto&) {
    publishLabel->setText(lanTr(this, "lan.dht_publish", "发布到共享网络"));
    remoteLabel->setText(lanTr(this, "lan.remote_access", "允许远程访问"));
    publish_->setAccessibleName(publishLabel->text());
    remoteAccess_->setAccessibleName(remoteLabel->text());
    failed->setText(lanTr(this, "lan.p2p_policy_load_failed", "共享网络设置读取失败"));
  });
  column->addWidget(relays_);
  core::i18n::followTexts(this, [this, toggleTitle, toggleSubtitle](const auto&) {
    title_->setText(lanTr(this, "lan.p2p_network", "沃岚共享网络"));
    toggleTitle->setText(lanTr(this, "lan.advanced_network_diagnostics", "高级网络诊断"));
    toggleSubtitle->setText(
        lanTr(this, "lan.advanced_network_diagnostics.desc", "仅排查连接问题时需要，普通使用无需关注。"));
    advancedToggle_->setAccessibleName(toggleTitle->text());
  });
  setAdvancedOpen(false);
  // The panel stays out of sight until updateView finds a status worth showing.
  hide();
}

// Sets the body's visibility directly; updateView later combines advancedOpen_ with whether there
// is anything to show.
void P2PStatusPanel::setAdvancedOpen(bool open) {
  advancedOpen_ = open;
  advancedBody_->setVisible(open);
  advancedChevron_->setIcon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
}

// Runs again when something it watches changes. The language is watched as well, because the
// metric texts are looked up here and not in the callbacks that follow the texts.
void P2PStatusPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto value = watch(p2pStatusProvider);
  // Having a value is not enough: one that is still held while the kind is something other than
  // Data also hides the panel. The checks run left to right, so requireValue is reached only when
  // there is a value. The return comes before the space and its policy are watched.
  if (!value.hasValue() || value.kind() != core::state::AsyncValue<P2PStatus>::Kind::Data || value.requireValue().panelHidden()) {
    hide();
    return;
  }
  const P2PStatus status = value.requireValue();
  show();
  const bool running = status.isRunning;
  badge_->setText(running ? lanTr(this, "common.online", "在线") : lanTr(this, "common.offline", "离线"));
  // Captures the state by value, so the badge keeps the right colour on a theme change without
  // asking the panel.
  badge_->setColor([running](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(running ? s.success : s.neutral);
  });

  peers_->show(lanTr(this, "lan.connected", "已连接"),
               lanTr(this, "lan.node_count_value", "{count} 个节点", {{"count", QString::number(status.connectedPeers)}}));
  routing_->show(lanTr(this, "lan.routing_table", "路由表"),
                 lanTr(this, "lan.routing_entries", "{count} 条", {{"count", QString::number(status.routingTableSize)}}));
  // Set before the item is filled, because the repaint requested there reads it for the colour.
  relayOn_ = status.relayEnabled;
  relay_->show(lanTr(this, "lan.relay", "中继"), status.relayStatusLabel);
  // The text is filled in even while the item is hidden, so it is current whenever it appears.
  // With 2 active circuits and 16 reservations it reads "2 / 16".
  circuits_->setVisible(status.showsRelayCircuits());
  circuits_->show(lanTr(this, "lan.relay_circuits", "辅助连接"),
                  QString::number(status.relayActiveCircuits) + QStringLiteral(" / ") +
                      QString::number(status.relayMaxReservations));
  sent_->show(lanTr(this, "lan.send", "发送"), formatP2PBytes(status.bytesSent));
  received_->show(lanTr(this, "lan.receive", "接收"), formatP2PBytes(status.bytesReceived));

  // Either a peer id or a DHT report is enough to offer the section; with neither, the toggle goes
  // too, so it cannot open an empty body.
  const bool advanced = !status.peerId.isEmpty() || !status.dhtSpaces.isEmpty();
  advancedToggle_->setVisible(advanced);
  // advancedOpen_ is left untouched when the data disappears, so a section the user had opened is
  // open again once data returns.
  advancedBody_->setVisible(advanced && advancedOpen_);
  peerIdLine_->setVisible(!status.peerId.isEmpty());
  core::widgets::setPlainText(peerIdLine_, lanTr(this, "lan.p2p_peer_id", "本机共享标识：{id}", {{"id", status.peerId}}));
  dht_->setReports(status.dhtSpaces);

  const QString spaceId = watch(identity::activeSpaceIdProvider);
  // The policy is looked up by space, so a change of the active space leads to another policy,
  // which may still have to be read.
  const auto policy = watch(p2pSpacePolicyProvider(spaceId));
  // The user's set while it is written, else what the node agent holds.
  const auto& shown = policy.shown();
  const bool loaded = shown.has_value();
  // Exactly one of the three parts is visible. A value on hand shows the switches, even if a later
  // read failed. Without one, an error shows the failure text only while no read is running: an
  // error with a new read under way has failed false and shows the busy bar.
  const bool failed = !loaded && policy.readError && !policy.reading;
  policyBox_->setVisible(loaded);
  policyFailed_->setVisible(failed);
  policyBusy_->setVisible(!loaded && !failed);
  if (loaded) {
    // Moves together with the values put into the switches, and only once they are loaded. While
    // another space's policy is being read the box is hidden and this still names the previous
    // space.
    policySpaceId_ = spaceId;
    policySpace_->setText(spaceId);
    // setShown emits no toggled, so filling the switches from the store does not start a write
    // back to it.
    publish_->setShown(shown->publishEnabled);
    remoteAccess_->setShown(shown->remoteAccessEnabled);
  }
}

QCoro::Task<void> P2PStatusPanel::savePolicy(QString spaceId, P2PSpacePolicy policy) {
  // Replaces the whole policy, where a switch edits a single field and leaves the other as the
  // store has it. The policy is captured by value because the edit is stored in a function that
  // may outlive this call's arguments.
  co_await write(std::move(spaceId), [policy](P2PSpacePolicy& p) { p = policy; });
}

// The parameters are taken by value so that they live in the coroutine's frame across the wait;
// references could point to arguments that are gone by then.
QCoro::Task<void> P2PStatusPanel::write(QString spaceId, std::function<void(P2PSpacePolicy&)> edit) {
  // The panel may be destroyed while the change is awaited. The pointer then turns null, so the
  // code after the wait goes through self and not this.
  QPointer<P2PStatusPanel> self(this);
  auto* container = scope();
  // Without a scope there is no store to reach, and the edit is dropped without a message.
  if (container == nullptr) co_return;
  auto task = container->read(p2pSpacePolicyProvider(spaceId).notifier()).change(std::move(edit));
  // Everything below deals with the outcome. A panel that is gone, a change that is no longer the
  // newest, a saved one and a refusal of kind gone all end quietly; the other outcomes are told to
  // the user.
  const auto change = co_await std::move(task);
  // The store reads the policy again after its writes; the switches follow it.
  if (!self || !change.newest || change.saved() || change.refusal == core::state::RecordRefusal::gone) co_return;
  auto* feedback = lanFeedback(self);
  if (feedback == nullptr) co_return;
  // The node agent answered with other switches than those asked: they show, and it is said.
  if (change.refusal == core::state::RecordRefusal::keptOther) {
    // A warning and not an error, and it returns before the failure text, which is built from the
    // change's error.
    feedback->warning(lanTr(self, "lan.p2p_policy_kept_other",
                            "节点代理保存的共享网络设置与所选的不同，页面显示节点代理保存的设置"));
    co_return;
  }
  // Form and text belong together: the form says what the message adds around the text. For a
  // timeout the brief sentence fills {error}, since the message's own next step gives the advice.
  const LanFeedbackFailure told = lanFeedbackFailure(self, change.error);
  feedback->error(told.form, lanTr(self, "lan.p2p_policy_save_failed", "保存沃岚共享网络设置失败：{error}",
                                   {{"error", told.text}}));
}

}  // namespace features::lan_sharing
