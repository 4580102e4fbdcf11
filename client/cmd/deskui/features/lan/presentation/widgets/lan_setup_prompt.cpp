/*
 * Works out which step is still missing before a LAN feature can be used and shows it as a card
 * with one button. LanSetupPromptState::from picks the step together with its texts and icon, and
 * the widget's constructor calls it once and builds the card from the answer, or takes no room
 * when nothing is missing. A click hands the chosen step to the caller's callback; the widget
 * itself changes no setting. The three flags are read at construction and not kept up to date
 * here, so a changed setting needs a new prompt.
 */
#include "features/lan/presentation/widgets/lan_setup_prompt.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Takes the widget as an argument so that it can be handed over as a function: the icon gets it as
// its colour source, and the card's border calls it for its own shade.
QColor promptSecondary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).secondary); }

}  // namespace

// The result becomes part of the button's debug key, so changing a string here changes the key
// that finds the button.
QString lanSetupPromptSlug(LanSetupPromptAction action) {
  switch (action) {
    case LanSetupPromptAction::setPassword:
      return QStringLiteral("set_password");
    case LanSetupPromptAction::enableLan:
      return QStringLiteral("enable_lan");
    case LanSetupPromptAction::enableCapability:
      return QStringLiteral("enable_asset_sync");
  }
  // Reached only by a value outside the three enumerators, which then gives an empty slug.
  return {};
}

// The order of the checks is the order of setup, and the first missing step wins. With a password
// set but both the channel and the capability off, the answer is enableLan; the capability comes
// up once the channel is on. With all three in place there is nothing to show and the result is
// empty.
std::optional<LanSetupPromptState> LanSetupPromptState::from(const QWidget* context, bool hasPassword, bool lanEnabled,
                                                             bool capabilityEnabled, const QString& capabilityLabel,
                                                             const QString& scopeLabel) {
  const core::i18n::I18nArgs feature{{QStringLiteral("feature"), capabilityLabel}};
  if (!hasPassword) {
    return LanSetupPromptState{
        lanTr(context, "lan.setup.password_title", "设置全局 LAN 密码"),
        lanTr(context, "lan.setup.password_text", "{feature}复用设置页的 LAN 通道密码，不会创建另一套密码。", feature),
        QStringLiteral("lock_outline"), LanSetupPromptAction::setPassword};
  }
  if (!lanEnabled) {
    return LanSetupPromptState{
        lanTr(context, "lan.setup.enable_title", "开启全局 LAN 通道"),
        lanTr(context, "lan.setup.enable_text", "{feature}建立在全局 LAN 通道上；关闭时无法发现和连接其他节点。", feature),
        QStringLiteral("lan"), LanSetupPromptAction::enableLan};
  }
  if (!capabilityEnabled) {
    return LanSetupPromptState{
        lanTr(context, "lan.setup.capability_title", "开启{feature}", feature),
        lanTr(context, "lan.setup.capability_text", "当前节点尚未开放{feature}能力；开启后只影响{scope}。",
              {{QStringLiteral("feature"), capabilityLabel}, {QStringLiteral("scope"), scopeLabel}}),
        QStringLiteral("toggle_on"), LanSetupPromptAction::enableCapability};
  }
  return std::nullopt;
}

LanSetupPrompt::LanSetupPrompt(bool hasPassword, bool lanEnabled, bool capabilityEnabled, QString capabilityLabel,
                               QString scopeLabel, std::function<void(LanSetupPromptAction)> onAction, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("lan_setup_prompt"));
  // Texts are looked up through the parent when there is one, and through the new widget itself
  // otherwise, so the context is never null.
  const auto state =
      LanSetupPromptState::from(parent != nullptr ? parent : this, hasPassword, lanEnabled, capabilityEnabled,
                                capabilityLabel, scopeLabel);
  if (!state) {
    // Takes no room at all.
    setFixedHeight(0);
    // An explicitly hidden child stays hidden when its parent is shown. The fixed height keeps it
    // at zero even if someone shows it later. step_ is left unset on this path.
    hide();
    return;
  }
  step_ = state->action;
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("lan_setup_prompt_card"));
  core::widgets::styleBox(
      card, QStringLiteral("lan_card"),
      [](const QWidget* w) { return lanAlpha(toQColor(ThemeContextX::scheme(w).secondaryContainer), 0.45); },
      [](const QWidget* w) { return lanAlpha(promptSecondary(w), 0.25); }, 1, 12);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::sm);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::md);
  head->addWidget(lanIcon(card, state->icon, 20, promptSecondary), 0, Qt::AlignVCenter);
  auto* title = core::widgets::plainLabel(state->title, card);
  title->setObjectName(QStringLiteral("lan_setup_prompt_title"));
  title->setWordWrap(true);
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  head->addWidget(title, 1);
  column->addLayout(head);
  auto* description = core::widgets::plainLabel(state->description, card);
  description->setObjectName(QStringLiteral("lan_setup_prompt_text"));
  description->setWordWrap(true);
  core::theme::setTextRole(description, core::theme::TextRole::bodySmall);
  // The colour sits in a style sheet string, which does not follow the theme by itself, so it is
  // written again on a theme change. HexArgb keeps the alpha of the muted colour.
  core::theme::onThemeChange(description, [description] {
    description->setStyleSheet(
        QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::semantic(description).textMuted).name(QColor::HexArgb)));
  });
  column->addWidget(description);
  QString label;
  QString icon;
  switch (state->action) {
    case LanSetupPromptAction::setPassword:
      label = lanTr(this, "lan.setup.password_button", "设置密码");
      icon = QStringLiteral("vpn_key");
      break;
    case LanSetupPromptAction::enableLan:
      label = lanTr(this, "lan.setup.enable_button", "开启通道");
      icon = QStringLiteral("toggle_on");
      break;
    case LanSetupPromptAction::enableCapability:
      label = lanTr(this, "lan.setup.capability_button", "开启同步");
      icon = QStringLiteral("toggle_on");
      break;
  }
  auto* button = core::widgets::themedPushButton(card, QString(), label, icon, "filled");
  core::debug::applyDebugKey(button, core::debug::MCPDebugKeys::textAnalysisAssetSyncGuideAction(lanSetupPromptSlug(state->action)));
  // Copied out because state is local to the constructor and gone by the time of a click.
  const auto chosen = state->action;
  connect(button, &QPushButton::clicked, this, [onAction, chosen] {
    // An empty callback is allowed, and the button then does nothing; calling an empty
    // std::function would throw.
    if (onAction) onAction(chosen);
  });
  column->addWidget(button, 0, Qt::AlignRight);
}

}  // namespace features::lan_sharing
