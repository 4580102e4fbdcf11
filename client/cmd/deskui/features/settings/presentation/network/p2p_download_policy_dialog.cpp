/*
 * Loads a space's download approval policy through a gateway, lets the user edit a draft of it,
 * and sends the checked draft back on save. The dialog function builds the frame and buttons
 * around a body widget that holds the loaded policy, the draft and the saving and failure state.
 * Typing goes straight into the draft; adding or removing rules and changing the mode also refresh
 * the view, which first tells the frame to update its buttons. Rule cards reach their rules
 * through keys, not positions. The frame's callbacks must be set before loading starts, so that
 * the buttons follow the first state.
 */
#include "features/settings/presentation/network/p2p_download_policy_dialog.h"

#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/themed_parts.h"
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

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using Mode = P2PDownloadApprovalMode;
using Decision = P2PCrossBorderDecision;

// The order is that of the combo's entries, and a chosen index is turned back into a mode through
// this array: index 2 is autoApproveByPolicy. The mode handler checks the index against a literal
// 4, so that number must change with the entries.
constexpr Mode kPolicyModes[] = {
    Mode::askEveryTime, Mode::alwaysAllow,
    Mode::autoApproveByPolicy, Mode::deny};
// Index 1 is requireManualApproval. The handler in RegionRuleCard checks against a literal 3,
// which must follow the number of entries here.
constexpr Decision kRegionDecisions[] = {Decision::allow,
                                         Decision::requireManualApproval,
                                         Decision::deny};

// Each mode in kPolicyModes has its own case, so the combo's entries do not reach the unknown
// text.
QString approvalModeLabel(const QWidget* w, Mode mode) {
  switch (mode) {
    case Mode::askEveryTime:
      return settings::tr(w, "settings.network.download_approval.ask_every_time", "每次询问（推荐）");
    case Mode::autoApproveByPolicy:
      return settings::tr(w, "settings.network.download_approval.auto", "按规则自动批准");
    case Mode::deny:
      return settings::tr(w, "settings.network.download_approval.deny", "始终拒绝");
    case Mode::alwaysAllow:
      return settings::tr(w, "settings.network.download_approval.always_allow", "完全允许（不再逐次询问）");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

QString regionDecisionLabel(const QWidget* w, Decision decision) {
  switch (decision) {
    case Decision::allow:
      return settings::tr(w, "settings.network.download_approval.region_allow", "策略允许");
    case Decision::requireManualApproval:
      return settings::tr(w, "settings.network.download_approval.region_manual", "要求人工确认");
    case Decision::deny:
      return settings::tr(w, "settings.network.download_approval.region_deny", "策略拒绝");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

// With no tone the variant property is left alone, as for the automatic approval warning, whose
// colour comes from setNetworkLabelTone instead.
QLabel* policyText(QWidget* parent, const QString& text, core::theme::TextRole role, const char* tone = nullptr) {
  auto* label = core::widgets::plainLabel(text, parent);
  label->setWordWrap(true);
  core::theme::setTextRole(label, role);
  if (tone != nullptr) core::theme::setVariant(label, "tone", tone);
  return label;
}

// The text is escaped so that an ampersand in a translation is shown rather than read as a
// shortcut marker. Cards pass an empty key because their show() names the button afterwards.
QPushButton* policyButton(QWidget* parent, const QString& key, const QString& text, const char* variant) {
  auto* button = new QPushButton(core::widgets::escapeMnemonics(text), parent);
  button->setObjectName(key);
  button->setProperty("variant", QString::fromLatin1(variant));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
  // could then press one, for example a card's delete button.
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
  int current = -1;
  for (std::size_t i = 0; i < N; ++i) {
    combo->addItem(label(values[i]));
    if (values[i] == value) current = static_cast<int>(i);
  }
  // Qt selects the first entry as soon as it is added to an empty combo, so this call is needed
  // even for -1, which takes that selection away again.
  combo->setCurrentIndex(current);
  core::widgets::setComboBoxTitle(combo, name);
  return combo;
}

// A part of the form in a column of its own, spaced as the form itself.
QVBoxLayout* policyColumn(QWidget* part) {
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  return column;
}

// Returns -1 when the value is not listed, which a QComboBox takes as no selection. For example,
// Mode::deny in kPolicyModes gives 3.
template <class T, std::size_t N>
int indexOfValue(const T (&values)[N], T value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (values[i] == value) return static_cast<int>(i);
  }
  return -1;
}

void setFieldText(core::widgets::AppTextField* field, const QString& text) {
  // Setting an equal text would still move the cursor of the field being typed in.
  if (field->text() != text) field->setText(text);
}

// One trusted-source rule; its fields write through `edit` to the rule it was made for, wherever
// that rule now stands.
class AutoRuleCard final : public QFrame {
 public:
  using Edit = std::function<void(const std::function<void(AutoRuleDraft&)>&)>;

  // Each handler copies edit, since the constructor's parameters are gone when a signal arrives.
  // The inner functions may capture by reference because the edit function supplied by updateView
  // runs them before it returns. The remove callback is moved into its one connection.
  AutoRuleCard(QWidget* owner, Edit edit, std::function<void()> remove) : QFrame(owner) {
    styleNetworkBox(this, NetworkTone::neutral, 8);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    column->setSpacing(Spacing::md);
    provider_ = new core::widgets::AppTextField(this);
    provider_->setLabel(settings::tr(owner, "settings.network.download_approval.provider", "可信来源设备标识"));
    connect(provider_, &core::widgets::AppTextField::textEdited, this,
            [edit](const QString& text) { edit([&](AutoRuleDraft& rule) { rule.providerPeerId = text; }); });
    column->addWidget(provider_);
    auto* rootRow = new QHBoxLayout;
    root_ = new core::widgets::AppTextField(this);
    root_->setLabel(settings::tr(owner, "settings.network.download_approval.destination_root", "允许自动保存到"));
    root_->setSupportingText(settings::tr(owner, "settings.network.download_approval.destination_root.desc",
                                          "只有此目录及其子目录可以自动批准；目录或链接发生变化时会改为人工确认。"));
    connect(root_, &core::widgets::AppTextField::textEdited, this,
            [edit](const QString& text) { edit([&](AutoRuleDraft& rule) { rule.destinationRoot = text; }); });
    rootRow->addWidget(root_, 1);
    const QString chooseText = settings::tr(owner, "settings.network.download_approval.choose_destination_root", "选择目录");
    choose_ = core::widgets::themedIconButton(this, QString(), QStringLiteral("folder_open"), core::theme::IconSize::md,
                                              networkColor(NetworkTone::primary));
    core::widgets::setTipAndName(choose_, chooseText);
    // The pickers are looked up at the time of the click, and without a scope the button does
    // nothing.
    connect(choose_, &QToolButton::clicked, this, [this, owner, edit, chooseText] {
      auto* scope = core::state::findScope(owner);
      if (scope == nullptr) return;
      const auto pickers = scope->read(networkSettingsPickersProvider);
      // The card may be destroyed while the folder picker is open, so it is watched from before
      // the call. Neither the field nor edit, which reaches into the body, may be touched until
      // the pointer has been checked.
      QPointer<AutoRuleCard> self(this);
      const auto path = pickers.pickFolder(owner, chooseText);
      if (!path || !self) return;
      root_->setText(*path);
      // The draft is written here directly, so the chosen folder does not depend on the field
      // reporting a programmatic change as an edit. A cancelled picker returns earlier and leaves
      // the old folder in place.
      edit([&](AutoRuleDraft& rule) { rule.destinationRoot = *path; });
    });
    rootRow->addWidget(choose_, 0, Qt::AlignTop);
    column->addLayout(rootRow);
    size_ = new core::widgets::AppTextField(this);
    size_->setLabel(settings::tr(owner, "settings.network.download_approval.maximum_mib", "文件大小上限（MB）"));
    // This is a hint for input methods, not a validator. The draft keeps the size as text, exactly
    // as typed, and nothing in the card converts it to a number.
    size_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(size_, &core::widgets::AppTextField::textEdited, this,
            [edit](const QString& text) { edit([&](AutoRuleDraft& rule) { rule.maximumSizeMb = text; }); });
    column->addWidget(size_);
    lan_ = new QCheckBox(settings::tr(owner, "settings.network.download_approval.lan_only", "仅限本地网络直连"), this);
    // Unlike a user-only signal, toggled also fires when show() changes the check state. The
    // handler then writes back the value just read from the same rule, so the draft stays as it
    // was.
    connect(lan_, &QCheckBox::toggled, this, [edit](bool on) { edit([&](AutoRuleDraft& rule) { rule.lanOnly = on; }); });
    column->addWidget(lan_);
    remove_ = policyButton(this, QString(), settings::tr(owner, "common.delete", "删除"), "text");
    connect(remove_, &QPushButton::clicked, this, std::move(remove));
    column->addWidget(remove_, 0, Qt::AlignRight);
  }

  // Names follow the rule's place in the list, as the automation and the tests address them.
  void show(const AutoRuleDraft& rule, int index) {
    // The card's name and the root field's key use the index from 0, while the other names count
    // from 1: the first rule is p2p_download_policy_rule_0, with p2p_download_provider_1 inside
    // it. When an earlier rule is removed and a card moves from index 2 to 1, showing it again
    // renames all of these.
    setObjectName(QStringLiteral("p2p_download_policy_rule_%1").arg(index));
    provider_->setKey(QStringLiteral("p2p_download_provider_%1").arg(index + 1));
    root_->setKey(core::debug::MCPDebugKeys::p2pDownloadDestinationRoot(index));
    choose_->setObjectName(QStringLiteral("p2p_download_choose_root_%1").arg(index + 1));
    size_->setKey(QStringLiteral("p2p_download_maximum_mib_%1").arg(index + 1));
    lan_->setObjectName(QStringLiteral("p2p_download_lan_only_%1").arg(index + 1));
    remove_->setObjectName(QStringLiteral("p2p_download_remove_rule_%1").arg(index + 1));
    setFieldText(provider_, rule.providerPeerId);
    setFieldText(root_, rule.destinationRoot);
    setFieldText(size_, rule.maximumSizeMb);
    lan_->setChecked(rule.lanOnly);
  }

 private:
  core::widgets::AppTextField* provider_ = nullptr;
  core::widgets::AppTextField* root_ = nullptr;
  QToolButton* choose_ = nullptr;
  core::widgets::AppTextField* size_ = nullptr;
  QCheckBox* lan_ = nullptr;
  QPushButton* remove_ = nullptr;
};

// One region-pair rule, written through `edit` as the trusted-source cards are.
class RegionRuleCard final : public QFrame {
 public:
  using Edit = std::function<void(const std::function<void(JurisdictionRuleDraft&)>&)>;

  RegionRuleCard(QWidget* owner, Edit edit, std::function<void()> remove) : QFrame(owner) {
    styleNetworkBox(this, NetworkTone::neutral, 8);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    column->setSpacing(Spacing::md);
    auto* codes = new QHBoxLayout;
    codes->setSpacing(Spacing::md);
    // Builds one region code field. The pointer to member selects which string of the draft rule
    // it writes, so both fields share one handler. That pointer and edit are copied into the
    // handler because this helper has returned long before the user types.
    const auto codeField = [this, owner, edit](const char* labelKey, const char* fallback,
                                               QString JurisdictionRuleDraft::*field) {
      auto* code = new core::widgets::AppTextField(this);
      code->setLabel(settings::tr(owner, labelKey, fallback));
      code->setMaxLength(2, false);
      // Only a hint for input methods: the text goes into the draft in the case in which it
      // arrives, with no conversion here.
      code->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
      connect(code, &core::widgets::AppTextField::textEdited, this,
              [edit, field](const QString& text) { edit([&](JurisdictionRuleDraft& rule) { rule.*field = text; }); });
      return code;
    };
    source_ = codeField("settings.network.download_approval.source_country", "来源地区代码",
                        &JurisdictionRuleDraft::sourceCountryCode);
    destination_ = codeField("settings.network.download_approval.destination_country", "接收地区代码",
                             &JurisdictionRuleDraft::destinationCountryCode);
    codes->addWidget(source_);
    codes->addWidget(destination_);
    column->addLayout(codes);
    const QString decisionName = settings::tr(owner, "settings.network.download_approval.region_decision", "处理方式");
    // The manual approval choice and the empty name are starting values; show() replaces them with
    // the rule's own decision and a name built from its index.
    decision_ = policyCombo<Decision>(this, QString(), decisionName, kRegionDecisions,
                                      Decision::requireManualApproval,
                                      [owner](Decision d) { return regionDecisionLabel(owner, d); });
    // activated fires for a user's choice but not for setCurrentIndex, so show() can set the combo
    // without writing to the draft. A decision outside the list therefore survives until the user
    // picks another.
    connect(decision_, &QComboBox::activated, this, [edit](int chosen) {
      if (chosen >= 0 && chosen < 3) edit([&](JurisdictionRuleDraft& rule) { rule.decision = kRegionDecisions[chosen]; });
    });
    column->addWidget(decision_);
    remove_ = policyButton(this, QString(), settings::tr(owner, "common.delete", "删除"), "text");
    connect(remove_, &QPushButton::clicked, this, std::move(remove));
    column->addWidget(remove_, 0, Qt::AlignRight);
  }

  void show(const JurisdictionRuleDraft& rule, int index) {
    // As on the source cards, the card's own name counts from 0 and the controls inside it from 1:
    // index 0 gives p2p_download_policy_region_0 holding p2p_download_source_country_1.
    setObjectName(QStringLiteral("p2p_download_policy_region_%1").arg(index));
    source_->setKey(QStringLiteral("p2p_download_source_country_%1").arg(index + 1));
    destination_->setKey(QStringLiteral("p2p_download_destination_country_%1").arg(index + 1));
    decision_->setObjectName(QStringLiteral("p2p_download_region_decision_%1").arg(index + 1));
    remove_->setObjectName(QStringLiteral("p2p_download_remove_region_%1").arg(index + 1));
    setFieldText(source_, rule.sourceCountryCode);
    setFieldText(destination_, rule.destinationCountryCode);
    const int current = indexOfValue(kRegionDecisions, rule.decision);
    if (decision_->currentIndex() != current) decision_->setCurrentIndex(current);
  }

 private:
  core::widgets::AppTextField* source_ = nullptr;
  core::widgets::AppTextField* destination_ = nullptr;
  QComboBox* decision_ = nullptr;
  QPushButton* remove_ = nullptr;
};

// Shows one of three views, chosen by policy_ and failure_. With neither set it shows the loading
// text; with a failure but no policy, the error and the retry button; with a policy, the form,
// where a failure appears as a line at the bottom. The form is built once in the constructor and
// stays hidden until a policy arrives.
class P2PDownloadPolicyBody final : public QWidget {
 public:
  // Made under the caller so that its first texts are read in the caller's language.
  P2PDownloadPolicyBody(QString spaceId, std::shared_ptr<P2PDownloadPolicyGateway> gateway, QWidget* parent)
      : QWidget(parent), spaceId_(std::move(spaceId)), gateway_(std::move(gateway)) {
    setObjectName(QStringLiteral("p2p_download_policy_body"));
    auto* column = policyColumn(this);

    loading_ = policyText(this, settings::tr(this, "common.loading", "加载中…"), core::theme::TextRole::bodyMedium, "secondary");
    loading_->setAlignment(Qt::AlignCenter);
    loading_->setMinimumHeight(120);
    column->addWidget(loading_);
    loadError_ = policyText(this, QString(), core::theme::TextRole::bodyMedium);
    loadError_->setObjectName(QStringLiteral("p2p_download_policy_load_error"));
    column->addWidget(loadError_);
    retry_ = policyButton(this, QStringLiteral("p2p_download_policy_retry"), settings::tr(this, "common.retry", "重试"),
                          "outlined");
    // Dropping a QCoro task does not stop its coroutine. The load runs on by itself, which is why
    // it has to check that the body still exists after waiting.
    connect(retry_, &QPushButton::clicked, this, [this] { (void)load(); });
    column->addWidget(retry_, 0, Qt::AlignLeft);

    form_ = new QWidget(this);
    column->addWidget(form_);
    auto* form = policyColumn(form_);
    form->addWidget(policyText(form_,
                               settings::tr(this, "settings.network.download_approval.description",
                                            "控制从沃岚共享网络接收原文件时是否逐次询问。自动批准默认关闭，且位置、来源身份或文件摘要不明确时永远不会自动执行。"),
                               core::theme::TextRole::bodyMedium, "secondary"));
    const QString modeName = settings::tr(this, "settings.network.download_approval.mode", "审批方式");
    form->addWidget(policyText(form_, modeName, core::theme::TextRole::labelLarge));
    // The draft still has its default mode here; updateView moves the combo to the loaded one.
    mode_ = policyCombo<Mode>(form_, QStringLiteral("p2p_download_policy_mode"), modeName, kPolicyModes, draft_.mode,
                              [this](Mode m) { return approvalModeLabel(this, m); });
    connect(mode_, &QComboBox::activated, this, [this](int index) {
      if (index < 0 || index >= 4) return;
      draft_.mode = kPolicyModes[index];
      // Refreshing is needed because the trusted-source part is visible only in the
      // autoApproveByPolicy mode.
      updateView();
    });
    form->addWidget(mode_);

    autoPart_ = new QWidget(form_);
    auto* autoColumn = policyColumn(autoPart_);
    auto* warning = policyText(autoPart_,
                               settings::tr(this, "settings.network.download_approval.auto_warning",
                                            "自动批准仅适用于你明确填写的可信来源设备。公网位置无法确认、来源未验证或摘要变化时仍会要求人工确认。"),
                               core::theme::TextRole::bodySmall);
    setNetworkLabelTone(warning, NetworkTone::error);
    autoColumn->addWidget(warning);
    autoRows_ = new QVBoxLayout;
    autoRows_->setSpacing(Spacing::lg);
    autoColumn->addLayout(autoRows_);
    addSource_ = policyButton(autoPart_, QStringLiteral("p2p_download_policy_add_source"),
                              settings::tr(this, "settings.network.download_approval.add_source", "添加可信来源规则"),
                              "outlined");
    connect(addSource_, &QPushButton::clicked, this, [this] {
      // The rule and its key are appended together, before the refresh: updateView finds a rule by
      // its key's position, so both lists must have the same length and order.
      draft_.autoRules.append(AutoRuleDraft::empty());
      autoKeys_.append(nextKey_++);
      updateView();
    });
    autoColumn->addWidget(addSource_, 0, Qt::AlignLeft);
    form->addWidget(autoPart_);

    // The switch starts without a handler. updateView installs one, and sets the loaded value,
    // once there is a policy to edit.
    manual_ = SettingsSectionBuilder::buildSwitchSetting(
        form_, settings::tr(this, "settings.network.download_approval.manual_unknown", "位置无法确认时允许人工决定"),
        settings::tr(this, "settings.network.download_approval.manual_unknown.desc",
                     "关闭后，无法可靠确定发送或接收地区的远程传输会直接拒绝。"),
        draft_.allowManualReviewWhenLocationUnknown, {});
    manual_->setObjectName(QStringLiteral("p2p_download_policy_manual_unknown"));
    form->addWidget(manual_);

    form->addWidget(policyText(form_, settings::tr(this, "settings.network.download_approval.region_rules", "地区组合规则"),
                               core::theme::TextRole::titleSmall));
    form->addWidget(policyText(form_,
                               settings::tr(this, "settings.network.download_approval.region_rules.desc",
                                            "规则只表达你的组织策略，不代表法律结论。未匹配的跨地区组合会要求人工确认。"),
                               core::theme::TextRole::bodySmall, "secondary"));
    regionRows_ = new QVBoxLayout;
    regionRows_->setSpacing(Spacing::lg);
    form->addLayout(regionRows_);
    addRegion_ = policyButton(form_, QStringLiteral("p2p_download_policy_add_region"),
                              settings::tr(this, "settings.network.download_approval.add_region_rule", "添加地区组合"),
                              "outlined");
    connect(addRegion_, &QPushButton::clicked, this, [this] {
      draft_.regionRules.append(JurisdictionRuleDraft{});
      regionKeys_.append(nextKey_++);
      updateView();
    });
    form->addWidget(addRegion_, 0, Qt::AlignLeft);

    error_ = policyText(form_, QString(), core::theme::TextRole::bodySmall);
    error_->setObjectName(QStringLiteral("p2p_download_policy_error"));
    setNetworkLabelTone(error_, NetworkTone::error);
    form->addWidget(error_);
    autoCards_ = std::make_unique<core::widgets::KeyedRowList<AutoRuleCard>>(autoRows_);
    regionCards_ = std::make_unique<core::widgets::KeyedRowList<RegionRuleCard>>(regionRows_);
  }

  // Runs at the start of updateView, before the body's widgets change, so a receiver should read
  // loaded() and saving() rather than the widgets. Both callbacks may be left empty.
  std::function<void()> onStateChanged;
  std::function<void()> onSaved;

  [[nodiscard]] bool loaded() const { return policy_.has_value(); }
  [[nodiscard]] bool saving() const { return saving_; }

  // Fetches the policy and rebuilds the draft from it, replacing earlier edits. A failure leaves
  // the policy and draft as they were and records a message. Exceptions from the gateway are
  // caught here because the callers drop the task, so an error that escaped would reach nobody.
  QCoro::Task<void> load() {
    QPointer<P2PDownloadPolicyBody> self(this);
    if (!policy_) updateView();
    std::optional<P2PDownloadPolicy> policy;
    QString failure;
    try {
      policy = co_await gateway_->load(spaceId_);
    } catch (...) {
      failure = core::services::publicErrorMessage(std::current_exception());
    }
    // The dialog may have closed and taken the body with it during the wait, so no member may be
    // touched before this check. The policy and failure text are locals in the coroutine's frame
    // and survive.
    if (!self) co_return;
    if (policy) {
      policy_ = std::move(policy);
      draft_ = P2PDownloadPolicyDraft::fromPolicy(*policy_);
      // Reloaded rules get new keys instead of reusing old ones. On a first load with two source
      // rules and one region rule, the source keys are 0 and 1, the region key is 2, and nextKey_
      // ends at 3.
      autoKeys_.clear();
      for (qsizetype i = 0; i < draft_.autoRules.size(); ++i) autoKeys_.append(nextKey_++);
      regionKeys_.clear();
      for (qsizetype i = 0; i < draft_.regionRules.size(); ++i) regionKeys_.append(nextKey_++);
      failure_.reset();
    } else {
      failure_ = failure;
    }
    updateView();
  }

  // Checks the draft, then sends it together with the revision that was loaded. A call without a
  // policy, or during another save, does nothing. saving_ is set before the refresh, so the
  // buttons are already disabled when the request starts.
  QCoro::Task<void> save() {
    if (!policy_ || saving_) co_return;
    QPointer<P2PDownloadPolicyBody> self(this);
    saving_ = true;
    failure_.reset();
    updateView();
    // The drafts as they are now: edits made while the call runs do not reach the saved policy.
    const auto checked = p2pDownloadPolicySave(draft_, policy_->revision, spaceId_);
    // The check yields either a refusal text or a finished request. On refusal nothing is sent,
    // and saving_ is cleared before the refresh so that the form can be used again.
    if (const auto* message = std::get_if<QString>(&checked)) {
      // The check's own words reach the user (in the reader's language), not the generic internal failure.
      const char* key = p2pDownloadPolicyRefusalKey(*message);
      saving_ = false;
      // A refusal with no translation key is shown in its own words; where there is a key, those
      // words serve as the fallback.
      failure_ = key != nullptr ? core::i18n::tr(this, QString::fromLatin1(key), *message) : *message;
      updateView();
      co_return;
    }
    // The dialog frame holds itself open until the answer; what follows runs only while it lives.
    co_await core::widgets::runDialogSave<void>(
        this,
        core::async::bindFrame(
            [](std::shared_ptr<P2PDownloadPolicyGateway> gateway, P2PDownloadPolicySave request) -> QCoro::Task<void> {
              // The gateway and request are parameters, not captures: a coroutine keeps its
              // parameters in its frame, while captures live in the lambda object and can go away
              // with it. The copied shared pointer keeps the gateway alive for the whole call.
              co_await gateway->save(std::move(request));
            },
            gateway_, std::get<P2PDownloadPolicySave>(checked)),
        [self] {
          // saving_ stays true after a success, so the buttons remain disabled while the dialog
          // closes.
          if (self->onSaved) self->onSaved();
        },
        [self](std::exception_ptr error) {
          // The draft is left untouched, so after a failed call the user can correct it or simply
          // save again.
          self->saving_ = false;
          self->failure_ = core::services::publicErrorMessage(error);
          self->updateView();
        });
  }

 private:
  // Brings the widgets into line with the state. It has to run after a change to the policy, the
  // mode, the key lists, saving_ or failure_. Typing in a card does not need it, since the field
  // already shows the new text.
  void updateView() {
    // Comes before the early return below, because the frame's buttons must also follow the
    // loading and load failure states.
    if (onStateChanged) onStateChanged();
    loading_->setVisible(!policy_ && !failure_);
    loadError_->setVisible(!policy_ && failure_);
    retry_->setVisible(!policy_ && failure_);
    if (!policy_ && failure_) core::widgets::setPlainText(loadError_, *failure_);
    form_->setVisible(policy_.has_value());
    if (!policy_) return;

    const int mode = indexOfValue(kPolicyModes, draft_.mode);
    if (mode_->currentIndex() != mode) mode_->setCurrentIndex(mode);
    mode_->setEnabled(!saving_);
    autoPart_->setVisible(draft_.mode == Mode::autoApproveByPolicy);
    // The callbacks hold a key and look up its position at each use. With keys 4, 5 and 6,
    // removing 5 leaves 4 and 6; the card made for 6 then finds position 1 and edits the rule that
    // moved there, which is still its own.
    autoCards_->sync(
        autoKeys_, [](quint64 key) { return QString::number(key); },
        [this](quint64 key) {
          return new AutoRuleCard(
              this,
              [this, key](const std::function<void(AutoRuleDraft&)>& change) {
                // Once a rule is gone its key is not found, so a late edit from its card is
                // dropped instead of landing on a neighbour.
                if (const auto at = autoKeys_.indexOf(key); at >= 0) change(draft_.autoRules[at]);
              },
              [this, key] {
                if (const auto at = autoKeys_.indexOf(key); at >= 0) {
                  // Rule and key leave from the same position, which keeps the two lists aligned
                  // for the refresh that follows.
                  draft_.autoRules.removeAt(at);
                  autoKeys_.removeAt(at);
                }
                updateView();
              });
        },
        [this](AutoRuleCard& card, quint64 key) {
          // The position is used without a check for -1: the keys given to sync come from
          // autoKeys_, and each has its rule at the same place.
          const auto at = autoKeys_.indexOf(key);
          card.show(draft_.autoRules.at(at), static_cast<int>(at));
        });
    addSource_->setEnabled(!saving_);

    manual_->setValue(draft_.allowManualReviewWhenLocationUnknown);
    // During a save the handler is empty, so flipping the switch cannot change the draft. The
    // refresh after a refusal or failure puts the real handler back.
    manual_->setOnChanged(saving_ ? std::function<void(bool)>()
                                  : std::function<void(bool)>([this](bool on) { draft_.allowManualReviewWhenLocationUnknown = on; }));

    // Works as the source cards do, but over the region keys and rules, so removing a rule of one
    // kind leaves the positions of the other kind unchanged.
    regionCards_->sync(
        regionKeys_, [](quint64 key) { return QString::number(key); },
        [this](quint64 key) {
          return new RegionRuleCard(
              this,
              [this, key](const std::function<void(JurisdictionRuleDraft&)>& change) {
                if (const auto at = regionKeys_.indexOf(key); at >= 0) change(draft_.regionRules[at]);
              },
              [this, key] {
                if (const auto at = regionKeys_.indexOf(key); at >= 0) {
                  draft_.regionRules.removeAt(at);
                  regionKeys_.removeAt(at);
                }
                updateView();
              });
        },
        [this](RegionRuleCard& card, quint64 key) {
          const auto at = regionKeys_.indexOf(key);
          card.show(draft_.regionRules.at(at), static_cast<int>(at));
        });
    addRegion_->setEnabled(!saving_);

    // save() clears failure_ before it refreshes, so an old message disappears as soon as a new
    // attempt begins.
    error_->setVisible(failure_.has_value());
    if (failure_) core::widgets::setPlainText(error_, *failure_);
  }

  QString spaceId_;
  std::shared_ptr<P2PDownloadPolicyGateway> gateway_;
  // The policy as last loaded. Edits go to draft_ and never here; save() takes the revision from
  // it, and its presence is what makes the form visible.
  std::optional<P2PDownloadPolicy> policy_;
  // Holds text ready for the user, from a failed load, a refused draft or a failed save.
  std::optional<QString> failure_;
  bool saving_ = false;
  P2PDownloadPolicyDraft draft_;
  // The cards' keys, beside the rules in the same order: a card stays with its rule when others go.
  QList<quint64> autoKeys_;
  QList<quint64> regionKeys_;
  // Shared by both key lists and only ever counted up, even across reloads, so the key of a
  // removed rule is not handed to a new one and an old card cannot be taken for it.
  quint64 nextKey_ = 0;

  QLabel* loading_ = nullptr;
  QLabel* loadError_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* form_ = nullptr;
  QComboBox* mode_ = nullptr;
  QWidget* autoPart_ = nullptr;
  QVBoxLayout* autoRows_ = nullptr;
  QPushButton* addSource_ = nullptr;
  SettingsSwitchRow* manual_ = nullptr;
  QVBoxLayout* regionRows_ = nullptr;
  QPushButton* addRegion_ = nullptr;
  QLabel* error_ = nullptr;
  // Made once their layouts exist.
  std::unique_ptr<core::widgets::KeyedRowList<AutoRuleCard>> autoCards_;
  std::unique_ptr<core::widgets::KeyedRowList<RegionRuleCard>> regionCards_;
};

}  // namespace

// Builds and opens the dialog, starts the load and then waits for the dialog to close. The gateway
// comes from the caller's scope, or is the gRPC one when no scope is found. context is used only
// before the wait, so it need not outlive it.
QCoro::Task<void> showP2PDownloadPolicyDialog(QWidget* context, QString spaceId) {
  auto* scope = core::state::findScope(context);
  auto gateway = scope != nullptr ? scope->read(p2pDownloadPolicyGatewayProvider) : grpcP2PDownloadPolicyGateway();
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
  // The dialog deletes itself after closing, so its raw pointer must not be used once the wait at
  // the end is over.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Lets lookups that start inside the dialog find the caller's scope; a source card's folder
  // button does this from the body.
  core::widgets::shareScope(dialog, context);
  const QString saveText = settings::tr(context, "common.save", "保存");
  const QString savingText = settings::tr(context, "common.saving", "保存中…");
  // Saving needs a loaded policy, so the button stays disabled during the first load and after it
  // fails. Cancel is blocked only while a save is running.
  body->onStateChanged = [dialog, body, cancel, save, saveText, savingText] {
    cancel->setEnabled(!body->saving());
    save->setEnabled(body->loaded() && !body->saving());
    save->setText(body->saving() ? savingText : saveText);
  };
  body->onSaved = [dialog] { dialog->done(core::widgets::AppDialog::kConfirmed); };
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  // With the body as context object, Qt drops this connection when the body is destroyed, so the
  // handler cannot run on a dead pointer.
  QObject::connect(save, &QPushButton::clicked, body, [body] { (void)body->save(); });
  // open() returns at once instead of blocking as exec() would, so the load can start with the
  // dialog already on screen showing its loading text.
  dialog->open();
  (void)body->load();
  (void)co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::settings
