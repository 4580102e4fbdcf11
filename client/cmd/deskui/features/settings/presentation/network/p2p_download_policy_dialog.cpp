#include "features/settings/presentation/network/p2p_download_policy_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/llm/data/services/runtime/p2p_file_download_service.h"
#include "features/settings/presentation/network/network_pickers.h"
#include "features/settings/presentation/network/network_visuals.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::settings {

QCoro::Task<p2p_policy_pb::P2PFileDownloadApprovalPolicy> GrpcP2PDownloadPolicyGateway::load(QString spaceId) {
  co_return co_await llm::P2PFileDownloadService::instance().getApprovalPolicy(spaceId);
}

QCoro::Task<void> GrpcP2PDownloadPolicyGateway::save(P2PDownloadPolicySave save) {
  (void)co_await llm::P2PFileDownloadService::instance().updateApprovalPolicy(
      save.allowManualReviewWhenLocationUnknown, save.autoApprovalRules, save.expectedRevision, save.jurisdictionRules,
      save.mode, save.spaceId);
}

namespace {

using Mode = p2p_policy_pb::P2PFileDownloadApprovalMode;
using Decision = p2p_policy_pb::CrossBorderDecision;

constexpr Mode kPolicyModes[] = {
    p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ASK_EVERY_TIME, p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ALWAYS_ALLOW,
    p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_AUTO_APPROVE_BY_POLICY, p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_DENY};
constexpr Decision kRegionDecisions[] = {p2p_policy_pb::CROSS_BORDER_DECISION_ALLOW,
                                         p2p_policy_pb::CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL,
                                         p2p_policy_pb::CROSS_BORDER_DECISION_DENY};

QString approvalModeLabel(const QWidget* w, Mode mode) {
  switch (mode) {
    case p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ASK_EVERY_TIME:
      return settings::tr(w, "settings.network.download_approval.ask_every_time", "每次询问（推荐）");
    case p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_AUTO_APPROVE_BY_POLICY:
      return settings::tr(w, "settings.network.download_approval.auto", "按规则自动批准");
    case p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_DENY:
      return settings::tr(w, "settings.network.download_approval.deny", "始终拒绝");
    case p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_ALWAYS_ALLOW:
      return settings::tr(w, "settings.network.download_approval.always_allow", "完全允许（不再逐次询问）");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

QString regionDecisionLabel(const QWidget* w, Decision decision) {
  switch (decision) {
    case p2p_policy_pb::CROSS_BORDER_DECISION_ALLOW:
      return settings::tr(w, "settings.network.download_approval.region_allow", "策略允许");
    case p2p_policy_pb::CROSS_BORDER_DECISION_REQUIRE_MANUAL_APPROVAL:
      return settings::tr(w, "settings.network.download_approval.region_manual", "要求人工确认");
    case p2p_policy_pb::CROSS_BORDER_DECISION_DENY:
      return settings::tr(w, "settings.network.download_approval.region_deny", "策略拒绝");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

QLabel* policyText(QWidget* parent, const QString& text, core::theme::TextRole role, const char* tone = nullptr) {
  auto* label = core::widgets::plainLabel(text, parent);
  label->setWordWrap(true);
  core::theme::setTextRole(label, role);
  if (tone != nullptr) core::theme::setVariant(label, "tone", tone);
  return label;
}

QPushButton* policyButton(QWidget* parent, const QString& key, const QString& text, const char* variant) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(key);
  button->setProperty("variant", QString::fromLatin1(variant));
  button->setAutoDefault(false);
  return button;
}

// A combo box showing value; a value outside the entries shows nothing chosen and is sent back
// unchanged unless the user picks an entry.
template <class T, std::size_t N>
QComboBox* policyCombo(QWidget* parent, const QString& key, const QString& name, const T (&values)[N], T value,
                       const std::function<QString(T)>& label) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(key);
  combo->setAccessibleName(name);
  int current = -1;
  for (std::size_t i = 0; i < N; ++i) {
    combo->addItem(label(values[i]));
    if (values[i] == value) current = static_cast<int>(i);
  }
  combo->setCurrentIndex(current);
  return combo;
}

class P2PDownloadPolicyBody final : public QWidget {
 public:
  // Made under the caller so that its first texts are read in the caller's language.
  P2PDownloadPolicyBody(QString spaceId, std::shared_ptr<P2PDownloadPolicyGateway> gateway, QWidget* parent)
      : QWidget(parent), spaceId_(std::move(spaceId)), gateway_(std::move(gateway)) {
    setObjectName(QStringLiteral("p2p_download_policy_body"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
  }

  std::function<void()> onStateChanged;
  std::function<void()> onSaved;

  [[nodiscard]] bool loaded() const { return policy_.has_value(); }
  [[nodiscard]] bool saving() const { return saving_; }

  QCoro::Task<void> load() {
    QPointer<P2PDownloadPolicyBody> self(this);
    if (!policy_) render();
    std::optional<p2p_policy_pb::P2PFileDownloadApprovalPolicy> policy;
    QString failure;
    try {
      policy = co_await gateway_->load(spaceId_);
    } catch (...) {
      failure = core::services::publicErrorMessage(std::current_exception());
    }
    if (!self) co_return;
    if (policy) {
      policy_ = std::move(policy);
      draft_ = P2PDownloadPolicyDraft::fromPolicy(*policy_);
      error_.reset();
    } else {
      error_ = failure;
    }
    render();
  }

  QCoro::Task<void> save() {
    if (!policy_ || saving_) co_return;
    QPointer<P2PDownloadPolicyBody> self(this);
    saving_ = true;
    error_.reset();
    render();
    // The drafts as they are now: edits made while the call runs do not reach the saved policy.
    const auto checked = p2pDownloadPolicySave(draft_, policy_->revision(), spaceId_);
    QString failure;
    bool saved = false;
    if (const auto* message = std::get_if<QString>(&checked)) {
      // The check's own words reach the user (in the reader's language), not the generic internal failure.
      const char* key = p2pDownloadPolicyRefusalKey(*message);
      failure = key != nullptr ? core::i18n::tr(this, QString::fromLatin1(key), *message) : *message;
    } else {
      try {
        co_await gateway_->save(std::get<P2PDownloadPolicySave>(checked));
        saved = true;
      } catch (...) {
        failure = core::services::publicErrorMessage(std::current_exception());
      }
    }
    if (!self) co_return;
    if (saved) {
      if (onSaved) onSaved();
      co_return;
    }
    saving_ = false;
    error_ = failure;
    render();
  }

 private:
  void clear() {
    while (auto* item = column_->takeAt(0)) {
      if (auto* w = item->widget()) {
        // Gone from the screen at once; freed once the loop is back.
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
  }

  void render() {
    clear();
    if (onStateChanged) onStateChanged();
    if (!policy_) {
      if (!error_) {
        auto* loading = policyText(this, settings::tr(this, "common.loading", "加载中…"), core::theme::TextRole::bodyMedium,
                                   "secondary");
        loading->setAlignment(Qt::AlignCenter);
        loading->setMinimumHeight(120);
        column_->addWidget(loading);
        return;
      }
      auto* message = policyText(this, *error_, core::theme::TextRole::bodyMedium);
      message->setObjectName(QStringLiteral("p2p_download_policy_load_error"));
      column_->addWidget(message);
      auto* retry = policyButton(this, QStringLiteral("p2p_download_policy_retry"), settings::tr(this, "common.retry", "重试"),
                                 "outlined");
      connect(retry, &QPushButton::clicked, this, [this] { (void)load(); });
      column_->addWidget(retry, 0, Qt::AlignLeft);
      return;
    }
    column_->addWidget(policyText(this,
                                  settings::tr(this, "settings.network.download_approval.description",
                                               "控制从沃岚共享网络接收原文件时是否逐次询问。自动批准默认关闭，且位置、来源身份或文件摘要不明确时永远不会自动执行。"),
                                  core::theme::TextRole::bodyMedium, "secondary"));
    const QString modeName = settings::tr(this, "settings.network.download_approval.mode", "审批方式");
    column_->addWidget(policyText(this, modeName, core::theme::TextRole::labelLarge));
    auto* mode = policyCombo<Mode>(this, QStringLiteral("p2p_download_policy_mode"), modeName, kPolicyModes, draft_.mode,
                                   [this](Mode m) { return approvalModeLabel(this, m); });
    mode->setEnabled(!saving_);
    connect(mode, &QComboBox::activated, this, [this](int index) {
      if (index < 0 || index >= 4) return;
      draft_.mode = kPolicyModes[index];
      QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    });
    column_->addWidget(mode);

    if (draft_.mode == p2p_policy_pb::P2P_FILE_DOWNLOAD_APPROVAL_MODE_AUTO_APPROVE_BY_POLICY) {
      auto* warning = policyText(this,
                                 settings::tr(this, "settings.network.download_approval.auto_warning",
                                              "自动批准仅适用于你明确填写的可信来源设备。公网位置无法确认、来源未验证或摘要变化时仍会要求人工确认。"),
                                 core::theme::TextRole::bodySmall);
      setNetworkLabelTone(warning, NetworkTone::error);
      column_->addWidget(warning);
      for (int i = 0; i < draft_.autoRules.size(); ++i) column_->addWidget(autoRuleCard(i));
      auto* add = policyButton(this, QStringLiteral("p2p_download_policy_add_source"),
                               settings::tr(this, "settings.network.download_approval.add_source", "添加可信来源规则"),
                               "outlined");
      add->setEnabled(!saving_);
      connect(add, &QPushButton::clicked, this, [this] {
        draft_.autoRules.append(AutoRuleDraft::empty());
        render();
      });
      column_->addWidget(add, 0, Qt::AlignLeft);
    }

    auto* manual = SettingsSectionBuilder::buildSwitchSetting(
        this, settings::tr(this, "settings.network.download_approval.manual_unknown", "位置无法确认时允许人工决定"),
        settings::tr(this, "settings.network.download_approval.manual_unknown.desc",
                     "关闭后，无法可靠确定发送或接收地区的远程传输会直接拒绝。"),
        draft_.allowManualReviewWhenLocationUnknown,
        saving_ ? std::function<void(bool)>() : std::function<void(bool)>([this](bool on) {
          draft_.allowManualReviewWhenLocationUnknown = on;
          QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
        }));
    manual->setObjectName(QStringLiteral("p2p_download_policy_manual_unknown"));
    column_->addWidget(manual);

    column_->addWidget(policyText(this, settings::tr(this, "settings.network.download_approval.region_rules", "地区组合规则"),
                                  core::theme::TextRole::titleSmall));
    column_->addWidget(policyText(this,
                                  settings::tr(this, "settings.network.download_approval.region_rules.desc",
                                               "规则只表达你的组织策略，不代表法律结论。未匹配的跨地区组合会要求人工确认。"),
                                  core::theme::TextRole::bodySmall, "secondary"));
    for (int i = 0; i < draft_.regionRules.size(); ++i) column_->addWidget(regionRuleCard(i));
    auto* addRegion = policyButton(this, QStringLiteral("p2p_download_policy_add_region"),
                                   settings::tr(this, "settings.network.download_approval.add_region_rule", "添加地区组合"),
                                   "outlined");
    addRegion->setEnabled(!saving_);
    connect(addRegion, &QPushButton::clicked, this, [this] {
      draft_.regionRules.append(JurisdictionRuleDraft{});
      render();
    });
    column_->addWidget(addRegion, 0, Qt::AlignLeft);

    if (error_) {
      auto* error = policyText(this, *error_, core::theme::TextRole::bodySmall);
      error->setObjectName(QStringLiteral("p2p_download_policy_error"));
      setNetworkLabelTone(error, NetworkTone::error);
      column_->addWidget(error);
    }
  }

  QFrame* ruleCard(const QString& key) {
    auto* card = new QFrame(this);
    card->setObjectName(key);
    styleNetworkBox(card, NetworkTone::neutral, 8);
    return card;
  }

  QWidget* autoRuleCard(int index) {
    auto* card = ruleCard(QStringLiteral("p2p_download_policy_rule_%1").arg(index));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    const auto& rule = draft_.autoRules.at(index);
    auto* provider = new core::widgets::AppTextField(card);
    provider->setKey(QStringLiteral("p2p_download_provider_%1").arg(index + 1));
    provider->setLabel(settings::tr(this, "settings.network.download_approval.provider", "可信来源设备标识"));
    provider->setText(rule.providerPeerId);
    connect(provider, &core::widgets::AppTextField::textEdited, this, [this, index](const QString& text) {
      if (index < draft_.autoRules.size()) draft_.autoRules[index].providerPeerId = text;
    });
    column->addWidget(provider);
    auto* rootRow = new QHBoxLayout;
    auto* root = new core::widgets::AppTextField(card);
    root->setKey(core::debug::MCPDebugKeys::p2pDownloadDestinationRoot(index));
    root->setLabel(settings::tr(this, "settings.network.download_approval.destination_root", "允许自动保存到"));
    root->setSupportingText(settings::tr(this, "settings.network.download_approval.destination_root.desc",
                                         "只有此目录及其子目录可以自动批准；目录或链接发生变化时会改为人工确认。"));
    root->setText(rule.destinationRoot);
    connect(root, &core::widgets::AppTextField::textEdited, this, [this, index](const QString& text) {
      if (index < draft_.autoRules.size()) draft_.autoRules[index].destinationRoot = text;
    });
    rootRow->addWidget(root, 1);
    auto* choose = networkIconButton(card, QStringLiteral("p2p_download_choose_root_%1").arg(index + 1),
                                     QStringLiteral("folder_open"),
                                     settings::tr(this, "settings.network.download_approval.choose_destination_root", "选择目录"));
    QPointer<core::widgets::AppTextField> rootField(root);
    connect(choose, &QToolButton::clicked, this, [this, index, rootField] {
      auto* scope = core::state::findScope(this);
      if (scope == nullptr) return;
      const auto pickers = scope->read(networkSettingsPickersProvider);
      const auto path =
          pickers.pickFolder(this, settings::tr(this, "settings.network.download_approval.choose_destination_root", "选择目录"));
      if (!path || !rootField || index >= draft_.autoRules.size()) return;
      rootField->setText(*path);
      draft_.autoRules[index].destinationRoot = *path;
    });
    rootRow->addWidget(choose, 0, Qt::AlignTop);
    column->addLayout(rootRow);
    auto* size = new core::widgets::AppTextField(card);
    size->setKey(QStringLiteral("p2p_download_maximum_mib_%1").arg(index + 1));
    size->setLabel(settings::tr(this, "settings.network.download_approval.maximum_mib", "文件大小上限（MB）"));
    size->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    size->setText(rule.maximumSizeMb);
    connect(size, &core::widgets::AppTextField::textEdited, this, [this, index](const QString& text) {
      if (index < draft_.autoRules.size()) draft_.autoRules[index].maximumSizeMb = text;
    });
    column->addWidget(size);
    auto* lan = new QCheckBox(settings::tr(this, "settings.network.download_approval.lan_only", "仅限本地网络直连"), card);
    lan->setObjectName(QStringLiteral("p2p_download_lan_only_%1").arg(index + 1));
    lan->setChecked(rule.lanOnly);
    connect(lan, &QCheckBox::toggled, this, [this, index](bool on) {
      if (index < draft_.autoRules.size()) draft_.autoRules[index].lanOnly = on;
    });
    column->addWidget(lan);
    auto* remove = policyButton(card, QStringLiteral("p2p_download_remove_rule_%1").arg(index + 1),
                                settings::tr(this, "common.delete", "删除"), "text");
    connect(remove, &QPushButton::clicked, this, [this, index] {
      if (index < draft_.autoRules.size()) draft_.autoRules.removeAt(index);
      QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    });
    column->addWidget(remove, 0, Qt::AlignRight);
    return card;
  }

  QWidget* regionRuleCard(int index) {
    auto* card = ruleCard(QStringLiteral("p2p_download_policy_region_%1").arg(index));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    const auto& rule = draft_.regionRules.at(index);
    auto* codes = new QHBoxLayout;
    codes->setSpacing(8);
    const auto codeField = [this, card, index](const char* key, const char* labelKey, const char* fallback,
                                               const QString& value, QString JurisdictionRuleDraft::*field) {
      auto* edit = new core::widgets::AppTextField(card);
      edit->setKey(QStringLiteral("%1%2").arg(QString::fromLatin1(key)).arg(index + 1));
      edit->setLabel(settings::tr(this, labelKey, fallback));
      edit->setMaxLength(2, false);
      edit->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
      edit->setText(value);
      connect(edit, &core::widgets::AppTextField::textEdited, this, [this, index, field](const QString& text) {
        if (index < draft_.regionRules.size()) draft_.regionRules[index].*field = text;
      });
      return edit;
    };
    codes->addWidget(codeField("p2p_download_source_country_", "settings.network.download_approval.source_country",
                               "来源地区代码", rule.sourceCountryCode, &JurisdictionRuleDraft::sourceCountryCode));
    codes->addWidget(codeField("p2p_download_destination_country_", "settings.network.download_approval.destination_country",
                               "接收地区代码", rule.destinationCountryCode, &JurisdictionRuleDraft::destinationCountryCode));
    column->addLayout(codes);
    const QString decisionName = settings::tr(this, "settings.network.download_approval.region_decision", "处理方式");
    auto* decision = policyCombo<Decision>(card, QStringLiteral("p2p_download_region_decision_%1").arg(index + 1), decisionName,
                                           kRegionDecisions, rule.decision,
                                           [this](Decision d) { return regionDecisionLabel(this, d); });
    connect(decision, &QComboBox::activated, this, [this, index](int chosen) {
      if (chosen >= 0 && chosen < 3 && index < draft_.regionRules.size()) {
        draft_.regionRules[index].decision = kRegionDecisions[chosen];
      }
    });
    column->addWidget(decision);
    auto* remove = policyButton(card, QStringLiteral("p2p_download_remove_region_%1").arg(index + 1),
                                settings::tr(this, "common.delete", "删除"), "text");
    connect(remove, &QPushButton::clicked, this, [this, index] {
      if (index < draft_.regionRules.size()) draft_.regionRules.removeAt(index);
      QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    });
    column->addWidget(remove, 0, Qt::AlignRight);
    return card;
  }

  QString spaceId_;
  std::shared_ptr<P2PDownloadPolicyGateway> gateway_;
  QVBoxLayout* column_ = nullptr;
  std::optional<p2p_policy_pb::P2PFileDownloadApprovalPolicy> policy_;
  std::optional<QString> error_;
  bool saving_ = false;
  P2PDownloadPolicyDraft draft_;
};

}  // namespace

QCoro::Task<void> showP2PDownloadPolicyDialog(QWidget* context, QString spaceId) {
  auto* scope = core::state::findScope(context);
  auto gateway = scope != nullptr ? scope->read(p2pDownloadPolicyGatewayProvider)
                                  : std::make_shared<GrpcP2PDownloadPolicyGateway>();
  auto* body = new P2PDownloadPolicyBody(std::move(spaceId), std::move(gateway), context);
  auto* cancel = policyButton(nullptr, QStringLiteral("p2p_download_policy_cancel"), settings::tr(context, "common.cancel", "取消"),
                              "text");
  auto* save = policyButton(nullptr, QStringLiteral("p2p_download_policy_save"), settings::tr(context, "common.save", "保存"),
                            "filled");
  const QString title = settings::tr(context, "settings.network.download_approval.title", "原文件接收与审批");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("verified_user"), title);
  options.content = body;
  options.actions = {cancel, save};
  options.semanticLabel = title;
  options.scrollable = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("p2p_download_policy_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  const QString saveText = settings::tr(context, "common.save", "保存");
  const QString savingText = settings::tr(context, "common.saving", "保存中…");
  body->onStateChanged = [dialog, body, cancel, save, saveText, savingText] {
    dialog->holdOpen(body->saving());
    cancel->setEnabled(!body->saving());
    save->setEnabled(body->loaded() && !body->saving());
    save->setText(body->saving() ? savingText : saveText);
  };
  body->onSaved = [dialog] { dialog->done(core::widgets::AppDialog::kConfirmed); };
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  QObject::connect(save, &QPushButton::clicked, body, [body] { (void)body->save(); });
  dialog->open();
  (void)body->load();
  (void)co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::settings

namespace features::settings {

const core::state::Provider<std::shared_ptr<P2PDownloadPolicyGateway>> p2pDownloadPolicyGatewayProvider(
    [](core::state::Ref&) -> std::shared_ptr<P2PDownloadPolicyGateway> {
      return std::make_shared<GrpcP2PDownloadPolicyGateway>();
    },
    {.name = "p2pDownloadPolicyGatewayProvider"});

}  // namespace features::settings
