/*
 * Edits what one voice guest may do: each capability is set to none, ask or allow. updateView
 * watches the voice identity state, the knowledge bases and the plugins, builds entries_ from them
 * and has showList sync the capability rows and the cards for orphaned grants. A choice travels
 * from a row's DecisionControl through choose into pending_, where it stays local until save sends
 * it or discard drops it. save, back and revokeOrphan are coroutines that can outlive the page, so
 * they check a QPointer after waiting and before they touch it again.
 */
#include "features/profile/presentation/capability_permission_page.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/profile/presentation/identity_page_frame.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/progress_ring.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"
#include "features/plugins/data/grpc_plugin_manager_gateway.h"
#include "features/profile/presentation/voice_section_card.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

// Reduces the installed plugins to pairs of id and name. An exception from the gateway leaves the
// coroutine and becomes the provider's error, which updateView turns into loaded = false. The
// local gateway stays held in the coroutine while the list is awaited.
const core::state::FutureProvider<QList<CapabilityTarget>> capabilityPluginTargetsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<CapabilityTarget>> {
      const auto gateway = ref.watch(plugin_manager::pluginManagerGatewayProvider);
      const auto listed = co_await gateway->listInstalledPlugins();
      QList<CapabilityTarget> targets;
      for (const auto& item : listed) {
        targets.append(CapabilityTarget{item.plugin.info.pluginId, item.plugin.info.name});
      }
      co_return targets;
    },
    {.name = "capabilityPluginTargetsProvider", .autoDispose = true, .sessionScoped = true});

namespace {

// Positions in body_. They hold because the constructor adds the not-found label first and the
// card column second; changing that order means changing these.
constexpr int kNotFound = 0;
constexpr int kEditor = 1;
// The width where DecisionControl changes shape: at 599 it is a column of tiles, at 600 a joined
// row.
constexpr int kCompactWidth = 600;
// The index is also the button id in DecisionControl, so this order is the order on screen: id 0
// is none, 1 is ask, 2 is allow. The loop that makes the buttons counts to a literal 3, so another
// choice has to be added there too.
constexpr GrantChoice kChoices[] = {GrantChoice::none, GrantChoice::ask, GrantChoice::allow};

// none shares the last return with any value outside the enum, so an unexpected value reads as the
// strictest choice. Leaving out a default label lets the compiler warn about a new enumerator.
QString choiceKey(GrantChoice choice) {
  switch (choice) {
    case GrantChoice::ask:
      return QStringLiteral("settings.voice_guest.capability.ask");
    case GrantChoice::allow:
      return QStringLiteral("settings.voice_guest.capability.allow");
    case GrantChoice::none:
      break;
  }
  return QStringLiteral("settings.voice_guest.capability.none");
}

// Has the same fallback as choiceKey, so that icon and text agree: an unexpected value gets the
// block icon.
QString choiceIcon(GrantChoice choice) {
  switch (choice) {
    case GrantChoice::ask:
      return QStringLiteral("approval");
    case GrantChoice::allow:
      return QStringLiteral("check_circle");
    case GrantChoice::none:
      break;
  }
  return QStringLiteral("block");
}

// Three choices: one segmented button when the row is wide, three tiles in a column when it is narrow.
class DecisionControl final : public QWidget {
 public:
  explicit DecisionControl(QWidget* parent) : QWidget(parent) {
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(Insets::none);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
      auto* option = new QPushButton(this);
      option->setObjectName(QStringLiteral("decision_") + QString::number(i));
      option->setCheckable(true);
      option->setCursor(Qt::PointingHandCursor);
      group->addButton(option, i);
      layout_->addWidget(option);
      options_.append(option);
      // Colours and icons depend on the checked state, so both clicks and setChecked have to
      // restyle. Moving from one choice to another toggles two buttons and so restyles twice.
      connect(option, &QPushButton::toggled, this, [this] { restyle(); });
    }
    stretch_ = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout_->addItem(stretch_);
    // idClicked fires for clicks but not for setChecked, so set can show a stored choice without
    // it coming back as a new pick.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
      if (picked_) {
        // A copy is called, because the callback may end in set, which would replace picked_ while
        // it is still running.
        auto picked = picked_;
        picked(kChoices[id]);
      }
    });
    core::theme::onThemeChange(this, [this] { restyle(); });
  }

  // Shows a state decided elsewhere and replaces the callback. The control keeps no choice beyond
  // the checked button, so the caller has to pass the current one each time.
  void set(const std::optional<core::i18n::I18nService>& table, GrantChoice shown, bool enabled,
           std::function<void(GrantChoice)> picked) {
    picked_ = std::move(picked);
    for (int i = 0; i < options_.size(); ++i) {
      auto* option = options_[i];
      option->setText(voiceText(table, choiceKey(kChoices[i])));
      option->setAccessibleName(option->text());
      // An exclusive group does not let its checked button be unchecked directly. Going from none
      // to allow, the call with false on button 0 has no effect; the call with true on button 2
      // then makes the group release button 0.
      if (option->isChecked() != (kChoices[i] == shown)) option->setChecked(kChoices[i] == shown);
      option->setEnabled(enabled);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Restyling sets new style sheets, so it is done only when the width crosses the limit: 700 to
    // 650 changes nothing, 610 to 590 switches to tiles.
    const bool narrow = event->size().width() < kCompactWidth;
    if (narrow_ != narrow) {
      narrow_ = narrow;
      restyle();
    }
  }

 private:
  // Rebuilds the whole look from narrow_, the checked buttons and the theme. The colours are
  // written into the style sheets as text, so a theme change does not reach them until this runs
  // again.
  void restyle() {
    layout_->setDirection(narrow_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout_->setSpacing(narrow_ ? 8 : 0);
    // In the row the spacer takes the spare width, which keeps the segments together at the
    // leading edge. In the column it must not claim any.
    stretch_->changeSize(0, 0, narrow_ ? QSizePolicy::Minimum : QSizePolicy::Expanding, QSizePolicy::Minimum);
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    const QString outline = core::theme::cssColor(scheme.outline);
    const QString onSurface = core::theme::cssColor(scheme.onSurface);
    const QString selected = core::theme::cssColor(scheme.secondaryContainer);
    const QString onSelected = core::theme::cssColor(scheme.onSecondaryContainer);
    for (int i = 0; i < options_.size(); ++i) {
      auto* option = options_[i];
      QString shape = QStringLiteral("border: 1px solid %1; border-radius: 10px;").arg(outline);
      if (!narrow_) {
        // Joined segments: only the outer corners round, neighbours share one border.
        const bool first = i == 0;
        const bool last = i == options_.size() - 1;
        // %2 is the left radius and %3 the right one: segment 0 gets 10 and 0, segment 1 gets 0
        // and 0, segment 2 gets 0 and 10.
        shape = QStringLiteral("border: 1px solid %1; border-top-left-radius: %2px; border-bottom-left-radius: %2px;"
                               " border-top-right-radius: %3px; border-bottom-right-radius: %3px;")
                    .arg(outline)
                    .arg(first ? 10 : 0)
                    .arg(last ? 10 : 0);
        if (!first) shape += QStringLiteral(" border-left: none;");
      }
      // The disabled rule comes after the checked one, so an option that is both keeps its filled
      // background but takes the faded text colour. A single arg call fills all seven places in
      // one pass, so text already inserted is not searched for further markers.
      const QString css = QStringLiteral(
                              "QPushButton { background: transparent; color: %1; %2 padding: %3; text-align: %4; }"
                              "QPushButton:checked { background: %5; color: %6; }"
                              "QPushButton:disabled { color: %7; }")
                              .arg(onSurface, shape, narrow_ ? QStringLiteral("10px 14px") : QStringLiteral("6px 16px"),
                                   narrow_ ? QStringLiteral("left") : QStringLiteral("center"), selected, onSelected,
                                   core::theme::cssColor(core::theme::withOpacity(scheme.onSurface, 0.38)));
      option->setStyleSheet(css);
      // Tiles show a radio mark; segments show the choice's icon, or a tick once chosen.
      const QString icon = narrow_ ? (option->isChecked() ? QStringLiteral("radio_button_checked")
                                                          : QStringLiteral("radio_button_unchecked"))
                                   : (option->isChecked() ? QStringLiteral("check") : choiceIcon(kChoices[i]));
      // The style sheet does not colour the icon, so its colour is picked here by the same checked
      // test.
      option->setIcon(core::theme::MaterialIcons::icon(
          icon, core::theme::toQColor(option->isChecked() ? scheme.onSecondaryContainer : scheme.onSurfaceVariant), 18));
      // Tiles stretch to the full width of the column, while segments stay as wide as their text
      // needs.
      option->setSizePolicy(narrow_ ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
  }

  QBoxLayout* layout_;
  QSpacerItem* stretch_ = nullptr;
  QList<QPushButton*> options_;
  // Empty until the first set, which is why a click tests it before calling.
  std::function<void(GrantChoice)> picked_;
  bool narrow_ = false;
};

}  // namespace

// One capability: its heading, what it covers, whether it can be chosen here, and the choice.
class CapabilityRow final : public QFrame {
 public:
  // The labels start empty. Text, visibility and state all come from show, which can then update
  // the same row again and again.
  explicit CapabilityRow(QWidget* parent) : QFrame(parent) {
    setProperty("surface", QStringLiteral("card"));
    auto* rowColumn = new QVBoxLayout(this);
    rowColumn->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
    rowColumn->setSpacing(Spacing::sm);
    heading_ = new QLabel(this);
    core::theme::setTextRole(heading_, core::theme::TextRole::titleMedium);
    core::widgets::setAccessibleRole(heading_, QAccessible::Heading);
    rowColumn->addWidget(heading_);
    scope_ = voiceBodyText(this, QString());
    rowColumn->addWidget(scope_);
    description_ = voiceBodyText(this, QString());
    description_->setProperty("tone", QStringLiteral("secondary"));
    rowColumn->addWidget(description_);
    unavailable_ = voiceBodyText(this, QString());
    unavailable_->setProperty("tone", QStringLiteral("error"));
    rowColumn->addWidget(unavailable_);
    control_ = new DecisionControl(this);
    core::widgets::setAccessibleRole(control_, QAccessible::Grouping);
    rowColumn->addWidget(control_);
  }

  // Runs for new and for kept rows alike, so it has to set everything that can differ between two
  // updates, the object name and the callback included.
  void show(const std::optional<core::i18n::I18nService>& table, const QString& guestId, const CapabilityEntry& entry,
            GrantChoice shown, bool enabled, std::function<void(GrantChoice)> picked) {
    const QString title = voiceText(table, entry.titleKey);
    heading_->setText(title);
    // The scope is either a translation key or finished text; finished text must not be looked up
    // in the table.
    const QString scopeText = entry.scopeIsKey ? voiceText(table, entry.scope) : entry.scope;
    core::widgets::setPlainText(scope_, voiceText(table, QStringLiteral("settings.voice_guest.capability.scope"),
                                                  {{QStringLiteral("scope"), scopeText}}));
    description_->setText(voiceText(table, entry.descriptionKey));
    // An entry that cannot be edited still shows its choice, together with this explanation.
    // Disabling the control is left to the caller through enabled.
    unavailable_->setVisible(!entry.editable);
    unavailable_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.unavailable")));
    control_->set(table, shown, enabled, std::move(picked));
    control_->setObjectName(core::debug::MCPDebugKeys::voiceGuestCapabilityDecision(guestId, entry.key));
    control_->setAccessibleName(voiceText(table, QStringLiteral("settings.voice_guest.capability.decision_semantics"),
                                          {{QStringLiteral("name"), title}}));
  }

 private:
  QLabel* heading_ = nullptr;
  QLabel* scope_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* unavailable_ = nullptr;
  DecisionControl* control_ = nullptr;
};

// A grant no row lists, with its own revocation.
class OrphanGrantCard final : public QFrame {
 public:
  OrphanGrantCard(QWidget* parent, std::function<void(const ProfileGuestGrant&)> revoke)
      : QFrame(parent), revoke_(std::move(revoke)) {
    setProperty("surface", QStringLiteral("card"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
    line->setSpacing(Spacing::lg);
    line->addWidget(voiceIconLabel(this, QStringLiteral("warning_amber"), 22, QStringLiteral("error")), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    title_ = new QLabel(this);
    core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
    texts->addWidget(title_);
    description_ = voiceBodyText(this, QString());
    texts->addWidget(description_);
    line->addLayout(texts, 1);
    button_ = voiceIconButton(this, QStringLiteral("remove_circle_outline"), QStringLiteral("text"));
    // The callback is fixed when the card is made, but grant_ is read at the moment of the click,
    // so the grant shown last is the one passed on.
    connect(button_, &QPushButton::clicked, this, [this] { revoke_(grant_); });
    line->addWidget(button_, 0, Qt::AlignVCenter);
  }

  void show(const std::optional<core::i18n::I18nService>& table, const ProfileGuestGrant& grant, bool enabled) {
    grant_ = grant;
    title_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.orphan")));
    description_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.orphan_description")));
    // The name carries the grant id, which keeps the buttons of several cards apart.
    button_->setObjectName(core::debug::MCPDebugKeys::voiceGuestOrphanRevoke(grant.grantId));
    button_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.orphan_revoke")));
    button_->setEnabled(enabled);
  }

 private:
  std::function<void(const ProfileGuestGrant&)> revoke_;
  ProfileGuestGrant grant_;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QPushButton* button_ = nullptr;
};

// Builds the widgets once and without texts; updateView fills those in, so a change of language
// needs no rebuilding.
CapabilityPermissionPage::CapabilityPermissionPage(QString guestId, VoiceGuestNavigation navigation, QWidget* parent)
    : ConsumerWidget(parent), guestId_(std::move(guestId)), navigation_(std::move(navigation)) {
  setObjectName(core::debug::MCPDebugKeys::voiceGuestCapabilityPage(guestId_));
  auto* column = pageColumn(this);
  const auto titleBar = addBackTitleBar(this, column);
  title_ = titleBar.title;
  backButton_ = titleBar.back;
  backButton_->setObjectName(QStringLiteral("voice_guest_capability_back"));
  // back returns a coroutine task that is dropped here. A QCoro task starts at once and runs on
  // without its handle, so the click does not have to wait; save and revokeOrphan are started in
  // the same way.
  connect(backButton_, &QToolButton::clicked, this, [this] { back(); });
  refresh_ = voiceToolButton(titleBar.bar, QStringLiteral("refresh"));
  refresh_->setObjectName(QStringLiteral("voice_guest_capability_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] {
    // scope_ is set by updateView and is empty while there is no profile scope; a click does
    // nothing then.
    if (scope() != nullptr && scope_) {
      scope()->read(voiceIdentityPageProvider(*scope_).notifier()).reload();
    }
  });
  titleBar.row->addWidget(refresh_);

  body_ = new QStackedWidget(this);
  notFound_ = new QLabel();
  notFound_->setObjectName(QStringLiteral("voice_guest_capability_not_found"));
  notFound_->setAlignment(Qt::AlignCenter);
  body_->addWidget(notFound_);
  const auto cards = addCardColumnState(body_, 12);
  list_ = cards.content;
  listColumn_ = cards.column;
  // setupList fills list_ and listColumn_, so both must be set by now.
  setupList();
  column->addWidget(body_, 1);

  actionBar_ = new QFrame(this);
  actionBar_->setObjectName(QStringLiteral("voice_guest_capability_action_bar"));
  actionBar_->setProperty("surface", QStringLiteral("panel"));
  auto* actions = new QHBoxLayout(actionBar_);
  actions->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::mdPlus));
  actions->addStretch(1);
  discard_ = new QPushButton(actionBar_);
  discard_->setObjectName(QStringLiteral("voice_guest_capability_discard"));
  discard_->setProperty("variant", QStringLiteral("text"));
  connect(discard_, &QPushButton::clicked, this, [this] { discard(); });
  save_ = new core::widgets::BusyButton(QString(), actionBar_);
  styleIconButton(save_, QStringLiteral("save"), true);
  save_->setObjectName(QStringLiteral("voice_guest_capability_save"));
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  actions->addWidget(discard_);
  actions->addWidget(save_);
  column->addWidget(actionBar_);
  // Stays hidden until updateView finds choices that differ from what the guest has.
  actionBar_->hide();
}

// save copies the shared pointer to this flag into its hooks, so a save still under way can learn
// that the page is gone without touching the page.
CapabilityPermissionPage::~CapabilityPermissionPage() { *alive_ = false; }

QString CapabilityPermissionPage::bodyState() const {
  return body_->currentIndex() == kNotFound ? QStringLiteral("not_found") : QStringLiteral("editor");
}

// Reads the state once instead of watching it, because the callers run outside updateView. The
// result is empty without a container or scope, or when the guest is no longer in the state.
std::optional<ProfileGuest> CapabilityPermissionPage::currentGuest() {
  if (scope() == nullptr || !scope_) {
    return std::nullopt;
  }
  return scope()->read(voiceIdentityPageProvider(*scope_)).guestById(guestId_);
}

// Compares the guest as it is now with the entries of the last updateView. A missing guest counts
// as not dirty, so back leaves without asking.
bool CapabilityPermissionPage::isDirty() const {
  auto* self = const_cast<CapabilityPermissionPage*>(this);
  const auto guest = self->currentGuest();
  return guest && capabilityChoicesDirty(*guest, entries_, pending_);
}

// A second pick for the same key replaces the first: ask and then allow leaves allow. The update
// that follows shows the new choice and decides whether the action bar is needed.
void CapabilityPermissionPage::choose(const QString& accessKey, GrantChoice choice) {
  pending_.insert(accessKey, choice);
  scheduleUpdate();
}

void CapabilityPermissionPage::discard() {
  pending_.clear();
  scheduleUpdate();
}

// Each watch makes a later change of that provider run this again. The texts are set first because
// the early return for a missing guest needs them too.
void CapabilityPermissionPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  scope_ = watch(core::services::profileIdentityScopeProvider);
  backButton_->setToolTip(voiceText(table, QStringLiteral("settings.voice_guest.capability.back")));
  backButton_->setAccessibleName(backButton_->toolTip());
  refresh_->setToolTip(voiceText(table, QStringLiteral("common.refresh")));
  refresh_->setAccessibleName(refresh_->toolTip());
  notFound_->setText(voiceText(table, QStringLiteral("settings.voice_guest.load_failed")));
  discard_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.discard")));
  save_->setLabel(voiceText(table, QStringLiteral("settings.voice_guest.capability.save")));
  std::optional<VoiceIdentityPageState> state;
  std::optional<ProfileGuest> guest;
  if (scope_) {
    state = watch(voiceIdentityPageProvider(*scope_));
    guest = state->guestById(guestId_);
  }
  // A guest can only come from state, so state holds a value when its catalog is tested. pending_
  // is left alone here, so unsaved choices show up again if the guest returns.
  if (!guest || !state->catalog) {
    title_->clear();
    body_->setCurrentIndex(kNotFound);
    actionBar_->hide();
    // Reloading is the one way forward from here, so refresh needs just a scope and no running
    // save.
    refresh_->setEnabled(scope_.has_value() && !saving_);
    return;
  }
  // These two lists are first watched here, so they are not asked for while there is no guest to
  // edit.
  const auto bases = watch(knowledge_base::knowledgeBaseListProvider);
  const auto plugins = watch(capabilityPluginTargetsProvider);
  // items and loaded are set independently: a value that is at hand is passed on even when loaded
  // is false because of a reload or an error.
  CapabilityTargets knowledgeTargets{.loaded = !bases.isLoading() && !bases.hasError()};
  if (const auto& value = bases.valueOrNone()) {
    QList<CapabilityTarget> items;
    for (const auto& base : *value) {
      items.append({base.id, base.name});
    }
    knowledgeTargets.items = items;
  }
  const CapabilityTargets pluginTargets{.items = plugins.valueOrNone(),
                                        .loaded = !plugins.isLoading() && !plugins.hasError()};
  // Kept in a member because isDirty and save use the entries between two updates.
  entries_ = buildCapabilityEntries(*state->catalog, knowledgeTargets, pluginTargets);
  core::widgets::setPlainText(title_, voiceText(table, QStringLiteral("settings.voice_guest.capability.page_title"),
                            {{QStringLiteral("name"), guest->displayName}}));
  body_->setCurrentIndex(kEditor);
  const bool dirty = capabilityChoicesDirty(*guest, entries_, pending_);
  // Refresh is blocked while there are unsaved choices, so that a reload started here cannot
  // change the guest underneath them.
  refresh_->setEnabled(!dirty && !saving_);
  actionBar_->setVisible(dirty);
  discard_->setEnabled(!saving_);
  save_->setEnabled(!saving_);
  save_->setBusy(saving_);
  // mutating affects the orphan cards alone; the capability rows are locked by saving_.
  showList(table, *guest, state->phase == VoiceIdentityPhase::mutating);
}

// Creates the fixed parts of the list in the order they appear. Rows and orphan cards come later,
// from showList.
void CapabilityPermissionPage::setupList() {
  context_ = new VoiceSectionCard(QString(), QStringLiteral("computer"), list_);
  contextText_ = voiceBodyText(context_, QString());
  context_->body()->addWidget(contextText_);
  listColumn_->addWidget(context_);

  notice_ = new QFrame(list_);
  notice_->setProperty("surface", QStringLiteral("card"));
  core::widgets::setAccessibleRole(notice_, QAccessible::Grouping);
  auto* noticeRow = new QHBoxLayout(notice_);
  noticeRow->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  noticeRow->setSpacing(Spacing::lg);
  noticeRow->addWidget(voiceIconLabel(notice_, QStringLiteral("verified_user")), 0, Qt::AlignTop);
  auto* noticeTexts = new QVBoxLayout();
  noticeTitle_ = new QLabel(notice_);
  core::theme::setTextRole(noticeTitle_, core::theme::TextRole::titleSmall);
  noticeTexts->addWidget(noticeTitle_);
  noticeText_ = voiceBodyText(notice_, QString());
  noticeTexts->addWidget(noticeText_);
  noticeRow->addLayout(noticeTexts, 1);
  listColumn_->addWidget(notice_);

  groups_ = new QLabel(list_);
  core::theme::setTextRole(groups_, core::theme::TextRole::titleLarge);
  core::widgets::setAccessibleRole(groups_, QAccessible::Heading);
  listColumn_->addWidget(groups_);
  // The rows get a layout of their own, so that adding and removing them does not disturb the
  // headings around them. It copies the outer spacing, so the gaps look the same.
  auto* rows = new QVBoxLayout;
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(listColumn_->spacing());
  listColumn_->addLayout(rows);
  rows_ = std::make_unique<core::widgets::KeyedRowList<CapabilityRow>>(rows);

  orphanHeading_ = new QLabel(list_);
  orphanHeading_->setObjectName(QStringLiteral("voice_guest_capability_orphan_heading"));
  core::theme::setTextRole(orphanHeading_, core::theme::TextRole::titleLarge);
  core::widgets::setAccessibleRole(orphanHeading_, QAccessible::Heading);
  orphanHeading_->hide();
  listColumn_->addWidget(orphanHeading_);
  auto* orphans = new QVBoxLayout;
  orphans->setContentsMargins(Insets::none);
  orphans->setSpacing(listColumn_->spacing());
  listColumn_->addLayout(orphans);
  orphans_ = std::make_unique<core::widgets::KeyedRowList<OrphanGrantCard>>(orphans);
  // The stretch comes last and takes the spare height, which keeps a short list at the top.
  listColumn_->addStretch(1);
}

void CapabilityPermissionPage::showList(const std::optional<core::i18n::I18nService>& table, const ProfileGuest& guest,
                                        bool mutating) {
  context_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.context_title")));
  core::widgets::setPlainText(contextText_, voiceText(table, QStringLiteral("settings.voice_guest.capability.context"),
                                                      {{QStringLiteral("name"), guest.displayName}}));
  const QString securityTitle = voiceText(table, QStringLiteral("settings.voice_guest.capability.security_title"));
  const QString securityText = voiceText(table, QStringLiteral("settings.voice_guest.capability.security_message"));
  // The frame is exposed as a group, so its name joins the title and the text with a line break.
  notice_->setAccessibleName(securityTitle + u'\n' + securityText);
  noticeTitle_->setText(securityTitle);
  noticeText_->setText(securityText);
  groups_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.groups")));

  // Rows are matched by entry key, so keys must be unique and must stay the same for a capability
  // from one update to the next.
  rows_->sync(
      entries_, [](const CapabilityEntry& entry) { return entry.key; },
      [this](const CapabilityEntry&) { return new CapabilityRow(list_); },
      [&](CapabilityRow& row, const CapabilityEntry& entry) {
        GrantChoice shown = GrantChoice::none;
        // An unsaved choice wins over the stored one: with ask stored and allow pending, the row
        // shows allow. An entry without access has nothing to look up and shows none.
        if (entry.access) {
          shown = pending_.contains(entry.key) ? pending_.value(entry.key) : choiceFor(guest, *entry.access);
        }
        // The callback lives as long as the row does, while entry refers into entries_, which the
        // next updateView replaces. The key is therefore copied.
        const QString key = entry.key;
        row.show(table, guestId_, entry, shown, entry.editable && !saving_,
                 [this, key](GrantChoice choice) { choose(key, choice); });
      });

  // Worked out against entries_, so updateView has to rebuild those before it calls showList.
  const auto orphans = orphanGrants(guest, entries_);
  orphanHeading_->setVisible(!orphans.isEmpty());
  orphanHeading_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.orphan_title"),
                                    {{QStringLiteral("count"), QString::number(orphans.size())}}));
  orphans_->sync(
      orphans, [](const ProfileGuestGrant& grant) { return grant.grantId; },
      [this](const ProfileGuestGrant&) {
        return new OrphanGrantCard(list_, [this](const ProfileGuestGrant& grant) { revokeOrphan(grant); });
      },
      [&](OrphanGrantCard& card, const ProfileGuestGrant& grant) { card.show(table, grant, !saving_ && !mutating); });
}

QCoro::Task<void> CapabilityPermissionPage::save() {
  // Stops a second save while the first is waiting; the button itself is not disabled until the
  // next updateView.
  if (saving_ || scope() == nullptr || !scope_) {
    co_return;
  }
  QPointer<CapabilityPermissionPage> self(this);
  // The hooks may run after the page is gone, so they capture the container and copies of the
  // scope and the guest id, never this. The container has to outlive the save.
  auto* container = scope();
  const auto scopeValue = *scope_;
  const QString guestId = guestId_;
  // With saving_ set, the next update disables the rows and both buttons, so no new choice is made
  // that the clear after a successful save would lose.
  saving_ = true;
  scheduleUpdate();
  auto alive = alive_;
  CapabilitySaveHooks hooks{
      .readGuest = [container, scopeValue, guestId] {
        // Reads the state afresh on each call, so a later step can see what earlier revocations
        // and grants have changed.
        return container->read(voiceIdentityPageProvider(scopeValue)).guestById(guestId);
      },
      .revokeGrant = [container, scopeValue](ProfileGuestGrant grant, ProfileGuest guest) {
        return container->read(voiceIdentityPageProvider(scopeValue).notifier()).revokeGrant(grant, guest);
      },
      .putGrant = [container, scopeValue](AgentResourceAccess access, AgentPermissionDecision decision,
                                         ProfileGuest guest) {
        return container->read(voiceIdentityPageProvider(scopeValue).notifier()).putGrant(access, decision, guest);
      },
      .stillShown = [alive] { return *alive; },
  };
  auto saving = saveCapabilityChoices(hooks, entries_, pending_);
  std::exception_ptr failure;
  // An exception ends up in failure instead of being thrown here, so saving_ is reset after a
  // failed save as well.
  co_await awaitChange(std::move(saving), failure);
  // The page can be destroyed during the wait. Its members are gone then, and no outcome is
  // reported.
  if (!self) {
    co_return;
  }
  // A failure keeps the choices, so that another save finishes the job.
  if (!failure) pending_.clear();
  reportVoiceOutcome(this, *container, failure, QStringLiteral("settings.voice_guest.capability.save_failed"),
                     QStringLiteral("settings.voice_guest.capability.saved"));
  saving_ = false;
  scheduleUpdate();
}

QCoro::Task<void> CapabilityPermissionPage::back() {
  QPointer<CapabilityPermissionPage> self(this);
  // There is no question while a save runs, since those choices are already on their way. Leaving
  // then destroys nothing the save hooks need.
  if (isDirty() && !saving_) {
    auto* dialog = core::widgets::AppDialog::confirm(
        this, core::i18n::tr(this, QStringLiteral("settings.voice_guest.capability.discard_title")),
        core::i18n::tr(this, QStringLiteral("settings.voice_guest.capability.discard_message")),
        core::i18n::tr(this, QStringLiteral("settings.voice_guest.capability.discard")),
        {.cancelLabel = core::i18n::tr(this, QStringLiteral("common.cancel"))});
    const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
    // Anything but an explicit yes keeps the page open with its choices.
    if (!self || confirmed != true) {
      co_return;
    }
  }
  // pop may destroy this page, so nothing after it may use a member. Without a pop function the
  // page simply stays.
  if (self && navigation_.pop) {
    navigation_.pop();
  }
}

// The grant is taken by value because the card that passed it can be updated or removed while the
// dialog is open. Unsaved choices in pending_ are not touched.
QCoro::Task<void> CapabilityPermissionPage::revokeOrphan(ProfileGuestGrant grant) {
  QPointer<CapabilityPermissionPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, core::i18n::tr(this, QStringLiteral("settings.voice_guest.capability.orphan_revoke_title")),
      core::i18n::tr(this, QStringLiteral("settings.voice_guest.capability.orphan_revoke_message")),
      {.cancelLabel = core::i18n::tr(this, QStringLiteral("common.cancel")),
       .confirmLabel = core::i18n::tr(this, QStringLiteral("settings.voice_guest.capability.orphan_revoke")),
       .confirmKey = core::debug::MCPDebugKeys::voiceGuestOrphanRevokeConfirm(grant.grantId)});
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // While the dialog was open the page may have gone or the profile scope may have ended. self is
  // tested first, because the other tests already read the page.
  if (!self || confirmed != true || scope() == nullptr || !scope_) {
    co_return;
  }
  const auto guest = currentGuest();
  if (!guest) {
    co_return;
  }
  // Looks the grant up again by its id, so that the current version is revoked and not the one
  // shown when the dialog opened. If it has disappeared meanwhile, there is nothing left to do and
  // nothing is reported.
  std::optional<ProfileGuestGrant> latest;
  for (const auto& held : guest->grants) {
    if (held.grantId == grant.grantId) {
      latest = held;
    }
  }
  if (!latest) {
    co_return;
  }
  auto revoking = scope()->read(voiceIdentityPageProvider(*scope_).notifier()).revokeGrant(*latest, *guest);
  std::exception_ptr failure;
  co_await awaitChange(std::move(revoking), failure);
  // The revocation runs to its end even if the page closes; just the report to the user is left
  // out then.
  if (self) {
    reportVoiceChange(this, failure);
  }
}

}  // namespace features::identity
