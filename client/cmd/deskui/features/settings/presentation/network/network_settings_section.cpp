/*
 * Builds the network part of the settings from the LAN share configuration and sends the user's
 * changes back to that configuration's notifier. Rows are created once and without data;
 * updateView then fills them from the watched providers and decides which are visible, enabled or
 * clickable. An edit runs as a coroutine: it reads the known configuration, asks in a dialog where
 * a value is needed, awaits the notifier and reports the outcome. saving_ holds the keys of writes
 * in progress, which updateView reads to disable their controls. The anchor methods hold a row at
 * its place on screen while such a change moves the page.
 */
#include "features/settings/presentation/network/network_settings_section.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/field_enter.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/themed_parts.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/config/local_share_paths.h"
#include "features/settings/presentation/network/lan_password_dialog.h"
#include "features/settings/presentation/network/lan_security_notice_card.h"
#include "features/settings/presentation/network/network_status_views.h"
#include "features/settings/presentation/network/network_visuals.h"
#include "features/settings/presentation/network/p2p_download_policy_dialog.h"
#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_dialog.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"
#include "features/settings/presentation/widgets/settings_tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The key becomes the object name. No text is set here, because updateView chooses it by language
// and state. Auto-default is off since a QPushButton inside a dialog would otherwise react to
// Enter pressed elsewhere in it.
QPushButton* networkRowButton(QWidget* parent, const char* key) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(key));
  button->setProperty("variant", QStringLiteral("outlined"));
  button->setAutoDefault(false);
  return button;
}

// The row's subtitle label, made visible and given its text.
QLabel* networkSubtitle(SettingsTile* tile) { return tile->parts().subtitleLabel(); }

// One line of the capabilities card. Each text travels as a pair, the key and the wording handed
// to settings::tr beside it, so the table can be static while the language is chosen at display
// time. The icon name also ends the line's object name, so changing an icon changes that name too.
struct NetworkCapabilityLine {
  const char* icon;
  const char* labelKey;
  const char* label;
  const char* detailKey;
  const char* detail;
};

}  // namespace

// Turns the text of the port field into a port, where 0 means automatic assignment and nullopt
// means the text is not acceptable. Blank text counts as 0, so "" and "   " both give 0, " 8080 "
// gives 8080, and "70000" gives nullopt because it is above 65535. Callers must test the optional
// itself, not the number, or 0 would be taken for a failure.
std::optional<int> lanPortFromText(const QString& text) {
  const QString trimmed = core::utils::trimmed(text);
  if (trimmed.isEmpty()) return 0;
  const auto value = core::utils::parseInt(trimmed, core::utils::IntSyntax::decimalOrHex);
  // The range is checked on the parsed value before the cast to int, so a number too large for a
  // port is refused and not cut down to some other port.
  if (!value || *value < 0 || *value > 65535) return std::nullopt;
  return static_cast<int>(*value);
}

namespace {

// The order here is a contract: entry i belongs to lines_[i], labels_[i] and details_[i], and to
// flag i in setFlags, which is file sharing, compute, knowledge search, analysis assets. Moving an
// entry without moving its flag would show the wrong line. The loops over this table run to a
// fixed 4, so a fifth entry needs changes there as well.
const NetworkCapabilityLine kCapabilityLines[] = {
    {"folder_shared", "lan.capability.file_sharing", "文件共享", "lan.capability.file_sharing_detail", "远端目录浏览与文件传输"},
    {"memory", "lan.capability.compute", "模型算力", "lan.embedding_llm_inference", "Embedding / LLM 推理"},
    {"manage_search", "lan.capability.kb_search", "知识检索", "lan.kb_retrieval_desc", "远端节点可检索已启用网络共享的知识库"},
    {"sync", "lan.capability.analysis_asset_sync", "分析资产同步", "lan.capability.analysis_asset_sync_detail",
     "词典、实体、关系与依存规则资产"},
};

}  // namespace

// Creates all four lines whatever the flags say, with empty labels, and leaves texts and
// visibility to setFlags at the end. Later changes therefore only show or hide existing widgets
// and never rebuild the layout.
LanCapabilitiesCard::LanCapabilitiesCard(bool fileSharing, bool compute, bool knowledgeSearch, bool analysisAssetSync,
                                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("lan_capabilities_card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  column->setSpacing(Spacing::md);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(Spacing::md);
  heading->addWidget(networkIcon(this, QStringLiteral("hub"), 18, networkColor(NetworkTone::primary)));
  title_ = core::widgets::plainLabel(QString(), this);
  core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
  heading->addWidget(title_, 1);
  column->addLayout(heading);
  for (int i = 0; i < 4; ++i) {
    const auto& line = kCapabilityLines[i];
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("lan_capability_line_") + QString::fromLatin1(line.icon));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::mdPlus);
    row->addWidget(networkIcon(holder, QString::fromLatin1(line.icon), 18, networkColor(NetworkTone::secondary)), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::none);
    labels_[i] = core::widgets::plainLabel(QString(), holder);
    core::theme::setTextRole(labels_[i], core::theme::TextRole::bodyMedium);
    details_[i] = core::widgets::plainLabel(QString(), holder);
    details_[i]->setWordWrap(true);
    core::theme::setTextRole(details_[i], core::theme::TextRole::bodySmall);
    core::theme::setVariant(details_[i], "tone", "secondary");
    texts->addWidget(labels_[i]);
    texts->addWidget(details_[i]);
    row->addLayout(texts, 1);
    column->addWidget(holder);
    // The holder is kept, not just its labels, so that hiding it removes the icon and both texts
    // together.
    lines_[i] = holder;
  }
  // This must stay last: setFlags writes through title_, labels_, details_ and lines_, which are
  // filled by the code above.
  setFlags(fileSharing, compute, knowledgeSearch, analysisAssetSync);
}

// Rewrites the texts and the visibility of every line on each call, so it serves both for new
// flags and for a changed language. With flags true, false, true, false the card shows the first
// and third lines under its heading.
void LanCapabilitiesCard::setFlags(bool fileSharing, bool compute, bool knowledgeSearch, bool analysisAssetSync) {
  // The texts are read here, in the language of the scope the card is shown in by now.
  core::widgets::setPlainText(title_, settings::tr(this, "lan.capabilities_on_channel", "LAN 通道上的能力"));
  // Same order as kCapabilityLines, since the loop pairs the two by index.
  const bool on[] = {fileSharing, compute, knowledgeSearch, analysisAssetSync};
  for (int i = 0; i < 4; ++i) {
    const auto& line = kCapabilityLines[i];
    core::widgets::setPlainText(labels_[i], settings::tr(this, line.labelKey, line.label));
    core::widgets::setPlainText(details_[i], settings::tr(this, line.detailKey, line.detail));
    lines_[i]->setVisible(on[i]);
  }
  // With no line there is no card at all, heading included.
  setVisible(fileSharing || compute || knowledgeSearch || analysisAssetSync);
}

// Only builds the frame and the empty rows. What depends on the configuration waits for
// updateView, so the section can be constructed before anything has been read.
NetworkSettingsSection::NetworkSettingsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("settings_network_section"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  section_ = new SettingsSection(QStringLiteral("wifi"), this);
  layout->addWidget(section_);
  setupRows();
}

// Creates every row once, in the order in which they appear on screen, and keeps pointers to those
// that updateView changes later. The card gets two top-level children, stateRow_ for loading and
// failure and rows_ for everything else, and showLoading shows one or the other. A new row belongs
// inside rows_, or it would stay visible while the configuration is unread.
void NetworkSettingsSection::setupRows() {
  QWidget* card = section_->card();
  stateRow_ = new QWidget(card);
  stateRow_->setObjectName(QStringLiteral("settings_network_state"));
  auto* stateLayout = new QHBoxLayout(stateRow_);
  stateLayout->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  stateText_ = core::widgets::plainLabel(QString(), stateRow_);
  stateText_->setWordWrap(true);
  stateLayout->addWidget(stateText_, 1);
  retry_ = core::widgets::themedIconButton(stateRow_, QStringLiteral("settings_network_refresh"), QStringLiteral("refresh"),
                                           core::theme::IconSize::md, networkColor(NetworkTone::primary));
  core::widgets::setTipAndName(retry_, settings::tr(this, "common.refresh", "刷新"));
  // The scope is looked up at the moment of the click, because it can be null; the click then does
  // nothing. The result of refresh is not awaited: the new state arrives through the provider that
  // updateView watches.
  connect(retry_, &QToolButton::clicked, this, [this] {
    if (auto* s = scope()) (void)s->read(lan::lanShareConfigProvider.notifier()).refresh();
  });
  stateLayout->addWidget(retry_);
  section_->addRow(stateRow_);

  rows_ = new QWidget(card);
  auto* rows = new QVBoxLayout(rows_);
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(Spacing::none);
  section_->addRow(rows_);

  // The notice card keeps this callback, so it holds a guarded pointer and tests it before use.
  QPointer<NetworkSettingsSection> self(this);
  notice_ = new LanSecurityNoticeCard(QString(), false, [self] {
    if (self) (void)self->editPassword();
  }, rows_);
  notice_->hide();
  rows->addWidget(notice_);
  // With all four flags false the card hides itself, so no empty heading shows before the first
  // updateView.
  capabilities_ = new LanCapabilitiesCard(false, false, false, false, rows_);
  rows->addWidget(capabilities_);

  localName_ = new SettingsTile(QStringLiteral("badge"), TileTone::primary, false, rows_);
  localName_->setObjectName(QStringLiteral("settings_network_local_name"));
  localNameEdit_ = networkRowButton(localName_, "settings_network_local_name_edit");
  connect(localNameEdit_, &QPushButton::clicked, this, [this] { (void)editDisplayName(); });
  localName_->parts().setTrailing(localNameEdit_);
    rows->addWidget(localName_);
  rows->addWidget(makeDivider(rows_));

  // No action is set here for this tile or the audit tile below. Both need the active space, so
  // updateView gives them their actions or takes them away.
  downloadApproval_ = new SettingsActionTile(QStringLiteral("verified_user"), TileTone::primary, false, rows_);
  downloadApproval_->setObjectName(QStringLiteral("p2p_download_policy_entry"));
  downloadApproval_->setChevron(true);
  rows->addWidget(downloadApproval_);
  rows->addWidget(makeDivider(rows_));

  transferAudit_ = new SettingsActionTile(QStringLiteral("receipt_long"), TileTone::primary, false, rows_);
  core::debug::applyDebugKey(transferAudit_, QStringLiteral("p2p_transfer_audit_entry"));
  transferAudit_->setChevron(true);
  rows->addWidget(transferAudit_);
  rows->addWidget(makeDivider(rows_));

  channel_ = new SettingsSwitchRow(rows_);
  channel_->setObjectName(QStringLiteral("settings_network_lan_channel"));
  // The order matters. The row is anchored while it is still where the user pressed it.
  // switchChannel then runs as far as its first suspension, and the switch is finally set to the
  // value the provider holds by then. What is shown thus follows the provider, not the press, even
  // while a password dialog is open.
  channel_->setOnChanged([this](bool on) {
    anchor(channel_);
    (void)switchChannel(on);
    showStoredSwitch(channel_, QStringLiteral("enabled"));
  });
  rows->addWidget(channel_);
  rows->addWidget(makeDivider(rows_));

  password_ = new SettingsTile(QStringLiteral("lock"), TileTone::success, false, rows_);
  password_->setObjectName(QStringLiteral("settings_network_share_password"));
  passwordEdit_ = networkRowButton(password_, "settings_network_share_password_edit");
  connect(passwordEdit_, &QPushButton::clicked, this, [this] { (void)editPassword(); });
  password_->parts().setTrailing(passwordEdit_);
  rows->addWidget(password_);
  rows->addWidget(makeDivider(rows_));

  fileSharing_ = new SettingsActionTile(QStringLiteral("folder_shared"), TileTone::primary, false, rows_);
  fileSharing_->setObjectName(QStringLiteral("settings_network_local_file_sharing"));
  fileSharing_->setChevron(true);
  rows->addWidget(fileSharing_);
  rows->addWidget(makeDivider(rows_));

  port_ = new SettingsTile(QStringLiteral("settings_ethernet"), TileTone::primary, false, rows_);
  port_->setObjectName(QStringLiteral("settings_network_lan_port"));
  portEdit_ = networkRowButton(port_, "settings_network_lan_port_edit");
  connect(portEdit_, &QPushButton::clicked, this, [this] { (void)editPort(); });
  port_->parts().setTrailing(portEdit_);
  rows->addWidget(port_);
  rows->addWidget(makeDivider(rows_));

  // updateView does not touch this tile, so nothing has to be kept in step with it there.
  relay_ = new RelayStatusTile(rows_);
  rows->addWidget(relay_);
  rows->addWidget(makeDivider(rows_));

  // Makes a switch row without a change handler. The handler depends on whether the channel is on,
  // so updateView sets or clears it on each pass.
  const auto toggleRow = [this, rows](const char* key) {
    auto* row = new SettingsSwitchRow(rows_);
    row->setObjectName(QString::fromLatin1(key));
    rows->addWidget(row);
    return row;
  };
  shareCompute_ = toggleRow("settings_network_share_compute");
  // Kept in a member because this divider must disappear together with the paid models row below
  // it, or two dividers would follow one another.
  paidModelsDivider_ = makeDivider(rows_, 56);
  rows->addWidget(paidModelsDivider_);
  paidModels_ = toggleRow("settings_network_allow_paid_model_sharing");
  rows->addWidget(makeDivider(rows_));
  shareKnowledge_ = toggleRow("settings_network_share_knowledge");
  rows->addWidget(makeDivider(rows_));
  shareAssets_ = toggleRow("settings_network_share_analysis_asset_sync");

  accessControlDivider_ = makeDivider(rows_);
  rows->addWidget(accessControlDivider_);
  accessControl_ = new SettingsActionTile(QStringLiteral("shield"), TileTone::primary, false, rows_);
  accessControl_->setObjectName(QStringLiteral("settings_network_access_control"));
  accessControl_->setChevron(true);
  // The two navigation targets here are fixed, so their actions are set once; updateView hides
  // both rows while the channel is off and need not clear the actions.
  accessControl_->setAction([this] { pushNetworkLocation(this, QStringLiteral("/lan-sharing/access-control")); });
  rows->addWidget(accessControl_);
  lanNodesDivider_ = makeDivider(rows_);
  rows->addWidget(lanNodesDivider_);
  lanNodes_ = new SettingsActionTile(QStringLiteral("devices"), TileTone::primary, false, rows_);
  lanNodes_->setObjectName(QStringLiteral("settings_network_lan_nodes"));
  lanNodes_->setChevron(true);
  lanNodes_->setAction([this] { pushNetworkLocation(this, QStringLiteral("/lan-sharing")); });
  rows->addWidget(lanNodes_);
  rows->addWidget(makeDivider(rows_));
  networkStatus_ = new SettingsActionTile(QStringLiteral("network_check"), TileTone::primary, false, rows_);
  networkStatus_->setObjectName(QStringLiteral("settings_network_status"));
  networkStatus_->setChevron(true);
  networkStatus_->setAction([this] { ConnectionSettingsDialogs::showNetworkStatus(this); });
  rows->addWidget(networkStatus_);
}

// Switches between the three states of the section. Loading shows the state row without the
// refresh button, a failure shows it with the button and the message on a second line, and neither
// shows the normal rows. updateView never passes loading and a failure together; if it did, the
// loading text would win while the button stayed visible.
void NetworkSettingsSection::showLoading(bool loading, const std::optional<QString>& failure) {
  stateRow_->setVisible(loading || failure.has_value());
  rows_->setVisible(!loading && !failure.has_value());
  retry_->setVisible(failure.has_value());
  if (loading) {
    core::widgets::setPlainText(stateText_, settings::tr(this, "common.loading", "加载中…"));
  } else if (failure) {
    core::widgets::setPlainText(stateText_, settings::tr(this, "settings.network.load_failed", "加载网络配置失败") +
                                                QStringLiteral("\n") + *failure);
  }
}

// Brings every row in line with the providers and can run at any time and any number of times. It
// settles first whether the configuration is usable and returns early if not, so the code after
// showLoading(false) may rely on a value. Texts are taken from the watched i18n table and set
// again on each pass, which lets a language change reach rows that were built long before.
void NetworkSettingsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  section_->setTitle(settings::tr(table, "settings.network.title", "网络设置"));
  core::widgets::setPlainToolTip(retry_, settings::tr(table, "common.refresh", "刷新"));
  retry_->setAccessibleName(settings::tr(table, "common.refresh", "刷新"));
  const auto config = watch(lan::lanShareConfigProvider);
  // A failed read is the error row even over an older value: no row may offer a change over a
  // configuration that could not be read.
  if (config.hasError()) {
    // An error together with loading means that a failed read is being tried again. Showing the
    // loading text then takes the old message and the refresh button away until the new result is
    // in.
    if (config.isLoading()) {
      showLoading(true, std::nullopt);
    } else {
      showLoading(false, core::services::publicErrorMessage(config.error()->exception));
    }
    return;
  }
  // Neither an error nor a value: the first read has not finished. A reload that still carries a
  // value does not stop here, so the rows stay visible during a refresh.
  if (!config.hasValue()) {
    showLoading(true, std::nullopt);
    return;
  }
  showLoading(false, std::nullopt);
  const lan::LanGlobalConfig c = config.requireValue();
  const auto shares = watch(lan::lanSharePathsForSettingsProvider);
  const QString space = core::utils::trimmed(watch(identity::activeSpaceIdProvider));
  // Shares count for the capabilities card only when they are fully read. During a reload this is
  // false even if an older list is present, while the file sharing row further down goes on
  // showing the count from that older list.
  const bool hasShares = shares.hasValue() && !shares.isLoading() && !shares.requireValue().isEmpty();

  // 1: the node agent's security notice, while the channel is on.
  const bool showNotice = c.enabled && !c.securityNotice.isEmpty();
  notice_->setVisible(showNotice);
  if (showNotice) notice_->setNotice(c.securityNotice, c.hasPassword);

  // 2: what runs on the channel.
  const bool showCapabilities =
      c.enabled && (hasShares || c.shareCompute || c.shareKnowledge || c.shareAnalysisAssetSync);
  capabilities_->setVisible(showCapabilities);
  if (showCapabilities) capabilities_->setFlags(hasShares, c.shareCompute, c.shareKnowledge, c.shareAnalysisAssetSync);

  // 3: the local name.
  localName_->parts().setTitle(settings::tr(table, "settings.network.local_name", "本机名称"));
  // An unset name is shown as a text of its own in the warning tone. The tone is passed on each
  // update, empty once a name exists, so that an earlier warning does not stay on the label.
  localName_->parts().setSubtitle(c.displayName.isEmpty()
                                      ? settings::tr(table, "settings.network.local_name.not_set", "未设置")
                                      : c.displayName);
  setNetworkLabelTone(networkSubtitle(localName_), c.displayName.isEmpty() ? std::optional(NetworkTone::warning) : std::nullopt);
  localNameEdit_->setText(settings::tr(table, "settings.network.local_name.modify", "修改"));
  localNameEdit_->setEnabled(!saving_.contains(QStringLiteral("display_name")));

  // 4, 5: the space's download policy and transfer audit (nothing without an active space).
  downloadApproval_->parts().setTitle(settings::tr(table, "settings.network.download_approval", "原文件接收与审批"));
  downloadApproval_->parts().setSubtitle(settings::tr(table, "settings.network.download_approval.subtitle",
                                                      "配置沃岚共享网络原文件的逐次审批、自动批准和地区组合策略"));
  // The trimmed id only decides whether there is an active space; the dialogs get the id exactly
  // as the provider gave it. An id of blanks alone therefore counts as no space, and both tiles
  // lose their action. The id is captured by value, so an action keeps the space it was set for
  // until the next update replaces it.
  const QString rawSpace = watch(identity::activeSpaceIdProvider);
  if (space.isEmpty()) {
    downloadApproval_->setAction({});
    transferAudit_->setAction({});
  } else {
    downloadApproval_->setAction([this, rawSpace] { (void)showP2PDownloadPolicyDialog(this, rawSpace); });
    transferAudit_->setAction([this, rawSpace] { (void)showP2PTransferAuditDialog(this, rawSpace); });
  }
  downloadApproval_->syncAccessibleText();
  transferAudit_->parts().setTitle(settings::tr(table, "settings.network.transfer_audit", "原文件传输审计"));
  transferAudit_->parts().setSubtitle(settings::tr(table, "settings.network.transfer_audit.subtitle",
                                                   "查看本机发送与接收记录、双端对账状态和删除请求"));
  transferAudit_->syncAccessibleText();

  // 6: the channel.
  channel_->setTexts(settings::tr(table, "settings.network.lan_channel", "LAN 通道"),
                     c.enabled ? settings::tr(table, "settings.network.lan_channel.online", "已开启 · {count} 个在线节点",
                                              {{QStringLiteral("count"), c.peerCount}})
                               : settings::tr(table, "settings.network.lan_channel.off",
                                              "全局通道；文件共享、算力共享和分析资产同步都复用它"));
  channel_->setValue(c.enabled);
  // The key is in saving_ only while switchChannel turns the channel on with a new password. A
  // plain on or off goes through saveSwitch, which does not add it, so the toggle stays usable
  // during that write.
  channel_->toggle()->setEnabled(!saving_.contains(QStringLiteral("enabled")));

  // 7: the password.
  password_->parts().setTitle(settings::tr(table, "settings.network.share_password", "共享密码"));
  password_->parts().setSubtitle(
      c.hasPassword ? settings::tr(table, "settings.network.share_password.set", "全局 LAN 密码已设置 · 所有设备需使用相同密码")
                    : settings::tr(table, "settings.network.share_password.not_set",
                                   "全局 LAN 密码未设置 · 开启通道或同步前需先设置"));
  password_->parts().setIcon(c.hasPassword ? QStringLiteral("lock") : QStringLiteral("lock_open"));
  // Closed in the success colour once set, open in the warning colour while none is.
  password_->parts().setTone(c.hasPassword ? TileTone::success : TileTone::warning);
  setNetworkLabelTone(networkSubtitle(password_), !c.hasPassword ? std::optional(NetworkTone::warning) : std::nullopt);
  passwordEdit_->setText(c.hasPassword ? settings::tr(table, "settings.network.local_name.modify", "修改")
                                       : settings::tr(table, "common.set", "设置"));

  // 8: this node's shares.
  fileSharing_->parts().setTitle(settings::tr(table, "settings.network.local_file_sharing", "本机文件共享"));
  QString sharesText;
  // The order of the branches decides the text. A failed read without a value would also satisfy
  // the "no shares" test, so the error is checked before it; otherwise a failure would be shown as
  // an empty list. Loading wins only when there is no value yet, which keeps the count on screen
  // during a reload.
  if (shares.isLoading() && !shares.hasValue()) {
    sharesText = settings::tr(table, "settings.network.local_file_sharing.loading", "正在读取共享目录");
  } else if (shares.hasError()) {
    sharesText = settings::tr(table, "settings.network.local_file_sharing.failed", "共享目录读取失败: {error}",
                              {{QStringLiteral("error"), core::services::publicErrorMessage(shares.error()->exception)}});
  } else if (!shares.hasValue() || shares.requireValue().isEmpty()) {
    sharesText = settings::tr(table, "settings.network.local_file_sharing.empty", "未配置共享目录");
  } else {
    sharesText = settings::tr(table, "settings.network.local_file_sharing.count", "已配置 {count} 个共享目录或文件",
                              {{QStringLiteral("count"), shares.requireValue().size()}});
  }
  fileSharing_->parts().setSubtitle(sharesText);
  // The row stays visible with the channel off and still tells about the shares, but its action is
  // emptied, so the shares page opens from here only while the channel is on.
  if (c.enabled) {
    fileSharing_->setAction([this] { pushNetworkLocation(this, QStringLiteral("/lan-sharing/shares")); });
  } else {
    fileSharing_->setAction({});
  }
  fileSharing_->syncAccessibleText();

  // 9: the port.
  port_->parts().setTitle(settings::tr(table, "settings.network.lan_port", "局域网服务端口"));
  // Port 0 stands for automatic assignment, so it is never shown as a number: 50051 reads as a
  // fixed port, 0 as the automatic text in the warning tone.
  port_->parts().setSubtitle(c.grpcPort != 0 ? settings::tr(table, "settings.network.lan_port.fixed", "固定端口 {port}",
                                                            {{QStringLiteral("port"), c.grpcPort}})
                                             : settings::tr(table, "settings.network.lan_port.auto",
                                                            "自动分配 · 防火墙可能阻止随机端口"));
  setNetworkLabelTone(networkSubtitle(port_), c.grpcPort == 0 ? std::optional(NetworkTone::warning) : std::nullopt);
  portEdit_->setText(settings::tr(table, "common.set", "设置"));
  portEdit_->setEnabled(!saving_.contains(QStringLiteral("grpc_port")));

  // 11 to 14: the sharing switches, usable only while the channel is on and not while their own
  // change is being saved.
  // A press while the switch's own change is written is the wanted value: it goes next.
  const auto onlyWhenOn = [this, &c](SettingsSwitchRow* row, const char* key) {
    const QString name = QString::fromLatin1(key);
    if (c.enabled) {
      row->setOnChanged([this, row, name](bool on) {
        anchor(row);
        (void)saveSwitch(name, on);
        showStoredSwitch(row, name);
      });
    } else {
      row->setOnChanged({});
    }
  };
  shareCompute_->setTexts(settings::tr(table, "settings.network.share_compute", "共享算力"),
                          settings::tr(table, "settings.network.share_compute.desc", "允许其他节点使用本机算力（Embedding / LLM）"));
  shareCompute_->setValue(c.shareCompute);
  onlyWhenOn(shareCompute_, "share_compute");
  // The paid models row depends on compute sharing alone, not on the channel. With the channel off
  // and compute sharing stored as on it is visible but has no handler.
  paidModelsDivider_->setVisible(c.shareCompute);
  paidModels_->setVisible(c.shareCompute);
  paidModels_->setTexts(settings::tr(table, "settings.network.allow_paid_model_sharing", "允许付费模型参与算力共享"),
                        settings::tr(table, "settings.network.allow_paid_model_sharing.desc",
                                     "仅在你明确允许时，共享需要 API Key 的云厂商/付费模型"));
  paidModels_->setValue(c.allowApiKeySharing);
  onlyWhenOn(paidModels_, "allow_api_key_sharing");
  shareKnowledge_->setTexts(settings::tr(table, "settings.network.share_knowledge", "共享知识库检索"),
                            settings::tr(table, "settings.network.share_knowledge.desc", "允许其他节点查询本机知识库"));
  shareKnowledge_->setValue(c.shareKnowledge);
  onlyWhenOn(shareKnowledge_, "share_knowledge");
  shareAssets_->setTexts(settings::tr(table, "settings.network.share_analysis_asset_sync", "共享分析资产同步"),
                         settings::tr(table, "settings.network.share_analysis_asset_sync.desc",
                                      "复用全局 LAN 通道，允许同步自定义词典、停用词、同义词，以及后续实体/关系/依存规则资产"));
  shareAssets_->setValue(c.shareAnalysisAssetSync);
  onlyWhenOn(shareAssets_, "share_analysis_asset_sync");

  // 15, 16: only while the channel is on.
  accessControlDivider_->setVisible(c.enabled);
  accessControl_->setVisible(c.enabled);
  accessControl_->parts().setTitle(settings::tr(table, "settings.network.access_control", "黑白名单管理"));
  accessControl_->parts().setSubtitle(settings::tr(table, "settings.network.access_control.desc", "管理节点访问权限"));
  accessControl_->syncAccessibleText();
  lanNodesDivider_->setVisible(c.enabled);
  lanNodes_->setVisible(c.enabled);
  lanNodes_->parts().setTitle(settings::tr(table, "settings.network.lan_nodes", "LAN 节点"));
  lanNodes_->parts().setSubtitle(settings::tr(table, "settings.network.lan_nodes.count", "{count} 个在线节点",
                                              {{QStringLiteral("count"), c.peerCount}}));
  lanNodes_->syncAccessibleText();

  // 17: the network status.
  networkStatus_->parts().setTitle(settings::tr(table, "settings.network.status", "网络状态"));
  networkStatus_->parts().setSubtitle(settings::tr(table, "settings.network.status.desc", "查看网络连接状态"));
  networkStatus_->syncAccessibleText();
  // Rows shown or hidden above may have moved the row the user pressed, so its position is
  // corrected at the end. Shifts that come only with a later layout pass are caught by
  // eventFilter.
  keepAnchor();
}

// Writes one switch and reports the outcome. The key is taken by value because the coroutine
// outlives the caller's string once it suspends. After the await only self may be used: the
// section can be gone by then, and the scope can be null even if the section is still there.
QCoro::Task<void> NetworkSettingsSection::saveSwitch(QString key, bool on) {
  QPointer<NetworkSettingsSection> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  // The service call carries its deadline, so the switch waits at most that long.
  const auto failure = co_await s->read(lan::lanShareConfigProvider.notifier()).toggle(key, on);
  if (!self) co_return;
  self->releaseAnchor();
  if (self->scope() != nullptr) lan::tellLanChangeOutcome(*self->scope(), failure);
}

// A key counts as being saved in two cases: this section is writing it itself and has put it in
// saving_, or it is a switch key and the notifier's record says that a write is under way. The
// second test looks at the record as a whole, so during a write it holds for every switch key and
// not just for the one that was pressed.
bool NetworkSettingsSection::isSaving(const QString& key) {
  if (saving_.contains(key)) return true;
  auto* s = scope();
  return s != nullptr && lan::isLanSwitchKey(key) && s->read(lan::lanShareConfigProvider.notifier()).record().writing;
}

// Sets the row to the value the provider holds now, undoing what the press alone did to it.
// Without a scope or a value the row is left as it is.
void NetworkSettingsSection::showStoredSwitch(SettingsSwitchRow* row, const QString& key) {
  auto* s = scope();
  if (s == nullptr) return;
  const auto shown = s->read(lan::lanShareConfigProvider).valueOrNone();
  if (!shown) return;
  // Maps each switch key to its field in the configuration. The strings must equal the keys used
  // in setupRows and updateView: an unknown key matches nothing and leaves the switch as pressed,
  // so a new switch needs an entry here.
  const std::pair<const char*, bool lan::LanGlobalConfig::*> fields[] = {
      {"enabled", &lan::LanGlobalConfig::enabled},
      {"share_compute", &lan::LanGlobalConfig::shareCompute},
      {"allow_api_key_sharing", &lan::LanGlobalConfig::allowApiKeySharing},
      {"share_knowledge", &lan::LanGlobalConfig::shareKnowledge},
      {"share_analysis_asset_sync", &lan::LanGlobalConfig::shareAnalysisAssetSync},
  };
  for (const auto& [name, field] : fields) {
    if (key == QLatin1String(name)) row->setValue((*shown).*field);
  }
}

// Remembers how far the row is from the top of the visible area, so that keepAnchor can scroll it
// back there. There is one anchor at a time: the filters of the former one are removed first, and
// its pending release is cancelled, since that timer would otherwise end the new anchor too early.
// Entries are tested before use because a watched widget may have been destroyed meanwhile.
void NetworkSettingsSection::anchor(QWidget* row) {
  for (const auto& watched : anchorWatched_) {
    if (watched) watched->removeEventFilter(this);
  }
  anchorWatched_.clear();
  anchorRow_ = nullptr;
  anchorRelease_.cancel();
  QScrollArea* scroll = nullptr;
  // Finds the nearest scroll area whose content holds the row. If there is none, anchorRow_ stays
  // null, and keepAnchor and eventFilter then have nothing to do.
  for (QWidget* at = row->parentWidget(); at != nullptr; at = at->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(at); area != nullptr && area->widget() != nullptr &&
                                                   area->widget()->isAncestorOf(row)) {
      scroll = area;
      break;
    }
  }
  if (scroll == nullptr) return;
  anchorRow_ = row;
  // Measured against the viewport and not the content, because it is the place on screen that has
  // to stay the same while the content grows or shrinks.
  anchorY_ = row->mapTo(scroll->viewport(), QPoint(0, 0)).y();
  // Any move or resize of the row or what holds it may shift it on screen.
  for (QWidget* at = row; at != nullptr && at != scroll->viewport(); at = at->parentWidget()) {
    at->installEventFilter(this);
    anchorWatched_.append(at);
  }
}

// Scrolls by the distance the row has drifted. If it was anchored at y 300 and now lies at 340,
// the shift is 40, and a scroll bar at 120 goes to 160, which brings the row back to 300. The
// scroll bar limits the value to its range, so near either end the row may not get all the way
// back.
void NetworkSettingsSection::keepAnchor() {
  if (!anchorRow_) return;
  for (QWidget* at = anchorRow_->parentWidget(); at != nullptr; at = at->parentWidget()) {
    auto* scroll = qobject_cast<QScrollArea*>(at);
    if (scroll == nullptr || scroll->widget() == nullptr || !scroll->widget()->isAncestorOf(anchorRow_)) continue;
    const int shift = anchorRow_->mapTo(scroll->viewport(), QPoint(0, 0)).y() - anchorY_;
    // Scrolling moves the content widget, which is watched, so this leads back into keepAnchor.
    // That ends by itself: the shift is then 0, or the scroll bar is at its limit and the value no
    // longer changes.
    if (shift != 0) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + shift);
    return;
  }
}

// Ends the anchor after a delay and not at once. The timer's handle is kept in anchorRelease_ so
// that a new call of anchor can cancel it.
void NetworkSettingsSection::releaseAnchor() {
  // The rows settle over the next turns; the row stays put until then.
  QPointer<NetworkSettingsSection> self(this);
  anchorRelease_ = core::async::singleShot(core::async::Duration(500), [self] {
    if (!self) return;
    for (const auto& watched : self->anchorWatched_) {
      if (watched) watched->removeEventFilter(self);
    }
    self->anchorWatched_.clear();
    self->anchorRow_ = nullptr;
  });
}

// Reacts to moves and resizes of the anchored row and its containers. The event is only observed:
// it always goes on to the base class, whose answer is returned.
bool NetworkSettingsSection::eventFilter(QObject* watched, QEvent* event) {
  if (anchorRow_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    keepAnchor();
  }
  return ConsumerWidget::eventFilter(watched, event);
}

// Turns the channel on or off. Turning it on without a stored password takes a longer way: the
// password is asked for first, then password and channel are written in one call. Every other case
// is a plain saveSwitch.
QCoro::Task<void> NetworkSettingsSection::switchChannel(bool on) {
  QPointer<NetworkSettingsSection> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  const auto known = lan::knownLanConfig(s->read(lan::lanShareConfigProvider));
  if (!known) {
    // Not read: whether a password is set is not known, so none is asked for.
    scheduleUpdate();
    co_return;
  }
  if (on && !known->hasPassword) {
    auto password = co_await LanPasswordDialog::show(this, false);
    if (!self) co_return;
    // The dialog may have been open for long, so everything is checked again: it may have been
    // cancelled, the scope may be gone, or another run may already be writing this key.
    if (!password || self->scope() == nullptr || self->saving_.contains(QStringLiteral("enabled"))) {
      self->scheduleUpdate();  // the switch goes back to what is stored
      co_return;
    }
    // The key is entered before the await and removed right after it, each time followed by an
    // update, so that the toggle is disabled for exactly the time of the write. A way out that
    // left the key behind would keep it disabled.
    self->saving_.insert(QStringLiteral("enabled"));
    self->scheduleUpdate();
    auto* container = self->scope();
    const auto failure = co_await container->read(lan::lanShareConfigProvider.notifier()).enableWithPassword(*password);
    if (!self) co_return;
    self->saving_.remove(QStringLiteral("enabled"));
    self->scheduleUpdate();
    self->releaseAnchor();
    if (self->scope() != nullptr) {
      lan::tellLanChangeOutcome(*self->scope(), failure,
                                lan::lanChannelOnWithPasswordText(self->scope()->read(core::i18n::effectiveI18nProvider)));
    }
    co_return;
  }
  co_await saveSwitch(QStringLiteral("enabled"), on);
}

// Asks for the share password and stores it. Nothing happens while the configuration is unknown,
// since the dialog has to be told whether a password exists already.
QCoro::Task<void> NetworkSettingsSection::editPassword() {
  QPointer<NetworkSettingsSection> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  const auto config = lan::knownLanConfig(s->read(lan::lanShareConfigProvider));
  if (!config) co_return;
  // Closing the dialog and the call may move the page: the row stays where it was meanwhile.
  anchor(password_);
  auto password = co_await LanPasswordDialog::show(this, config->hasPassword);
  if (!self) co_return;
  if (!password || self->scope() == nullptr) {
    self->releaseAnchor();
    co_return;
  }
  auto* container = self->scope();
  auto& holder = container->read(lan::lanShareConfigProvider.notifier());
  // Read again after the dialog, because the channel may have been switched meanwhile. With the
  // channel on, the password is applied through enableWithPassword; with it off, or with no known
  // configuration, it is only stored and the channel is not turned on.
  const auto now = container->read(lan::lanShareConfigProvider);
  const auto current = lan::knownLanConfig(now);
  std::optional<core::feedback::CaughtFailure> failure;
  if (current.has_value() && current->enabled) {
    failure = co_await holder.enableWithPassword(*password);
  } else {
    failure = co_await holder.setPassword(*password);
  }
  if (!self) co_return;
  self->releaseAnchor();
  if (self->scope() != nullptr) lan::tellLanPasswordOutcome(*self->scope(), failure);
}

// Asks for a port and saves it, with the edit button disabled through saving_ during the write.
QCoro::Task<void> NetworkSettingsSection::editPort() {
  QPointer<NetworkSettingsSection> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  const auto config = lan::knownLanConfig(s->read(lan::lanShareConfigProvider));
  if (!config) co_return;
  const auto port = co_await showPortDialog(this, config->grpcPort);
  // This tests the optional and not the port, so 0, the choice of automatic assignment, is saved
  // like any other, while a cancelled dialog ends here. The last condition refuses a second save
  // if one was started while the dialog was open.
  if (!self || !port || self->scope() == nullptr || self->saving_.contains(QStringLiteral("grpc_port"))) co_return;
  self->saving_.insert(QStringLiteral("grpc_port"));
  self->scheduleUpdate();
  const auto failure = co_await self->scope()->read(lan::lanShareConfigProvider.notifier()).setGrpcPort(*port);
  if (!self) co_return;
  self->saving_.remove(QStringLiteral("grpc_port"));
  self->scheduleUpdate();
  if (self->scope() != nullptr) {
    lan::tellLanChangeOutcome(*self->scope(), failure,
                              lan::lanPortSavedText(self->scope()->read(core::i18n::effectiveI18nProvider), *port));
  }
}

// Follows the same steps as editPort. The dialog returns either nothing or a trimmed name that is
// not empty, so this way cannot clear a stored name.
QCoro::Task<void> NetworkSettingsSection::editDisplayName() {
  QPointer<NetworkSettingsSection> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  const auto config = lan::knownLanConfig(s->read(lan::lanShareConfigProvider));
  if (!config) co_return;
  const auto name = co_await showDisplayNameDialog(this, config->displayName);
  if (!self || !name || self->scope() == nullptr || self->saving_.contains(QStringLiteral("display_name"))) co_return;
  self->saving_.insert(QStringLiteral("display_name"));
  self->scheduleUpdate();
  const auto failure = co_await self->scope()->read(lan::lanShareConfigProvider.notifier()).setLocalDisplayName(*name);
  if (!self) co_return;
  self->saving_.remove(QStringLiteral("display_name"));
  self->scheduleUpdate();
  if (self->scope() != nullptr) {
    lan::tellLanChangeOutcome(*self->scope(), failure,
                              lan::lanDisplayNameSavedText(self->scope()->read(core::i18n::effectiveI18nProvider)));
  }
}

// Shows the port dialog and returns the chosen port, 0 for automatic, or nullopt if it was closed
// without a choice. The dialog is opened without blocking, and the coroutine waits for it to
// finish.
QCoro::Task<std::optional<int>> NetworkSettingsSection::showPortDialog(QWidget* context, int currentPort) {
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* warning = new QFrame(form);
  warning->setObjectName(QStringLiteral("lan_port_warning"));
  auto* warningRow = new QHBoxLayout(warning);
  warningRow->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  warningRow->setSpacing(Spacing::md);
  warningRow->addWidget(networkIcon(warning, QStringLiteral("info"), 18, networkColor(NetworkTone::warning)), 0,
                        Qt::AlignTop);
  auto* warningText = new QLabel(settings::tr(context, "settings.network.set_port.warning",
                                              "建议设置固定端口以避免 macOS 防火墙每次弹窗。\n修改端口后需要重新开启 LAN 通道才能生效。"),
                                 warning);
  warningText->setWordWrap(true);
  core::theme::setTextRole(warningText, core::theme::TextRole::bodySmall);
  setNetworkLabelTone(warningText, NetworkTone::warning);
  warningRow->addWidget(warningText, 1);
  styleNetworkBox(warning, NetworkTone::warning);
  column->addWidget(warning);
  auto* field = new core::widgets::AppTextField(form);
  field->setKey(QStringLiteral("lan_port_field"));
  field->setLabel(settings::tr(context, "settings.network.set_port.label", "端口号"));
  field->setPlaceholder(settings::tr(context, "settings.network.set_port.hint", "留空或输入 0 表示自动分配"));
  field->setSupportingText(settings::tr(context, "settings.network.set_port.helper", "推荐范围: 10000 - 65535"));
  field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  // An automatic port leaves the field empty, so the placeholder explains what empty means instead
  // of a bare 0 being shown.
  if (currentPort >= 1) field->setText(QString::number(currentPort));
  column->addWidget(field);
  auto* invalid = new QLabel(form);
  invalid->setObjectName(QStringLiteral("lan_port_invalid"));
  core::theme::setTextRole(invalid, core::theme::TextRole::bodySmall);
  core::theme::setVariant(invalid, "tone", "error");
  invalid->hide();
  column->addWidget(invalid);

  auto* cancel = new QPushButton(settings::tr(context, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("lan_port_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  // Exists only when a fixed port is set, as there is nothing to restore otherwise. The code below
  // has to test it for null before adding or connecting it.
  QPushButton* restore = nullptr;
  if (currentPort > 0) {
    restore = new QPushButton(settings::tr(context, "settings.network.set_port.restore_auto", "恢复自动"));
    restore->setObjectName(QStringLiteral("lan_port_restore_auto"));
    restore->setProperty("variant", QStringLiteral("text"));
    restore->setProperty("tone", QStringLiteral("warning"));
    // Saves another choice of the setting this dialog was opened to change.
    core::widgets::setDialogActionRole(restore, core::widgets::DialogActionRole::neutral);
  }
  auto* confirm = new QPushButton(settings::tr(context, "common.confirm", "确定"));
  confirm->setObjectName(QStringLiteral("lan_port_confirm"));
  confirm->setProperty("variant", QStringLiteral("filled"));
  QList<QWidget*> actions{cancel};
  if (restore != nullptr) actions.append(restore);
  actions.append(confirm);
  // The list is typed as QWidget, but each entry was created above as a QPushButton, which is what
  // makes the cast valid. With auto-default off, Enter in the field is not also taken as a press
  // of a button.
  for (auto* a : actions) static_cast<QPushButton*>(a)->setAutoDefault(false);

  const QString title = settings::tr(context, "settings.network.set_port", "设置局域网服务端口");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("settings_ethernet"), title);
  options.content = form;
  options.actions = actions;
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("lan_port_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // Shared between this coroutine and the button handlers, because the dialog deletes itself on
  // close and the result must still be readable after that. It stays empty unless a handler fills
  // it, so cancelling or dismissing needs no code of its own.
  auto result = std::make_shared<std::optional<int>>();
  // Used by both the confirm button and Enter. A refused text shows the error and leaves the
  // dialog open with the input intact. The result is written before done, since the waiting
  // coroutine reads it once the dialog has finished.
  const auto accept = [dialog, field, invalid, result, context] {
    const auto port = lanPortFromText(field->text());
    if (!port) {
      invalid->setText(settings::tr(context, "settings.network.set_port.invalid", "端口号范围: 0 - 65535"));
      invalid->show();
      return;
    }
    *result = *port;
    dialog->done(core::widgets::AppDialog::kConfirmed);
  };
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  if (restore != nullptr) {
    // Skips the field altogether: whatever is typed there, even something invalid, the result is
    // 0.
    QObject::connect(restore, &QPushButton::clicked, dialog, [dialog, result] {
      *result = 0;
      dialog->done(core::widgets::AppDialog::kConfirmed);
    });
  }
  QObject::connect(confirm, &QPushButton::clicked, dialog, accept);
  core::widgets::keepEnterInField(field->lineEdit());
  QObject::connect(field, &core::widgets::AppTextField::returnPressed, dialog, accept);
  dialog->open();
  field->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *result;
}

// Shows the name dialog and returns the trimmed name, or nullopt if it was closed without
// confirming. Confirming an unchanged name returns it too, so the caller saves it again.
QCoro::Task<std::optional<QString>> NetworkSettingsSection::showDisplayNameDialog(QWidget* context,
                                                                                   const QString& currentName) {
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* line = new QLabel(settings::tr(context, "settings.network.set_name.desc", "此名称将显示在局域网内其他设备的节点列表中。"), form);
  line->setWordWrap(true);
  core::theme::setTextRole(line, core::theme::TextRole::bodyMedium);
  core::theme::setVariant(line, "tone", "secondary");
  column->addWidget(line);
  auto* field = new core::widgets::AppTextField(form);
  field->setKey(QStringLiteral("lan_display_name_field"));
  field->setLabel(settings::tr(context, "settings.network.set_name.label", "名称"));
  field->setPlaceholder(settings::tr(context, "settings.network.set_name.hint", "例如：我的 MacBook"));
  field->setText(currentName);
  column->addWidget(field);
  auto* cancel = new QPushButton(settings::tr(context, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("lan_display_name_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  auto* confirm = new QPushButton(settings::tr(context, "common.confirm", "确定"));
  confirm->setObjectName(QStringLiteral("lan_display_name_confirm"));
  confirm->setProperty("variant", QStringLiteral("filled"));
  confirm->setAutoDefault(false);
  const QString title = settings::tr(context, "settings.network.set_name", "设置本机名称");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("badge"), title);
  options.content = form;
  options.actions = {cancel, confirm};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("lan_display_name_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // Held outside the dialog for the same reason as in showPortDialog: the dialog is deleted on
  // close, before or while the result is still needed here.
  auto result = std::make_shared<std::optional<QString>>();
  const auto accept = [dialog, field, result] {
    const QString name = core::utils::trimmed(field->text());
    // A blank name is not accepted and gives no message; the dialog simply stays open. "  Desk  "
    // is returned as "Desk".
    if (name.isEmpty()) return;
    *result = name;
    dialog->done(core::widgets::AppDialog::kConfirmed);
  };
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, accept);
  core::widgets::keepEnterInField(field->lineEdit());
  QObject::connect(field, &core::widgets::AppTextField::returnPressed, dialog, accept);
  dialog->open();
  field->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *result;
}

}  // namespace features::settings
