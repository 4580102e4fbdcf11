/*
 * Builds the settings page that shows which connector accounts a chosen permission profile can use
 * and what each may do. A load lists the configured profiles, merges them with the built-in ones,
 * settles on one, then asks the connector gateway for that profile's capabilities. The outcome
 * lands in data_ or failure_, and updateView turns that state into a spinner, an error with a
 * retry button, or the filled list. Attaching to the scope, refreshing, retrying and picking
 * another profile all go through reload, whose generation counter makes an overtaken load drop its
 * result. Widgets are built once and refilled on later updates.
 */
#include "features/agent/settings/presentation/connector_settings_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/settings_page_parts.h"
#include "core/widgets/wrap_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace parts = core::widgets::settings_parts;
using core::theme::TextRole;

// Puts the three built-in profiles first, in a fixed order, then appends the configured ones. load
// takes index 1 as its default, so the standard profile has to stay second. Built-in entries carry
// no label, which tells profileLabel to translate their name when it is shown.
QList<ConnectorProfileChoice> connectorProfileChoices(const QList<ConfiguredPermissionProfile>& profiles) {
  QList<ConnectorProfileChoice> choices{
      {QStringLiteral("built-in:restricted"), {GoalPermissionProfileKind::restricted, {}}, std::nullopt},
      {QString::fromLatin1(kStandardProfileKey), {GoalPermissionProfileKind::standard, {}}, std::nullopt},
      {QStringLiteral("built-in:autonomous"), {GoalPermissionProfileKind::autonomous, {}}, std::nullopt},
  };
  for (const auto& profile : profiles) {
    // The prefix keeps configured ids apart from built-in keys: a configured profile with id
    // "restricted" gets "configured:restricted", not "built-in:restricted". With an empty display
    // name the id serves as the label, so a configured choice has a label object in either case.
    choices.append({QStringLiteral("configured:") + profile.profileId,
                    {GoalPermissionProfileKind::configured, profile.profileId},
                    profile.displayName.isEmpty() ? profile.profileId : profile.displayName});
  }
  return choices;
}

namespace {

// These values are page positions in body_, so they must match the order in which setupBody adds
// the spinner, the failure page and the scroll area.
enum BodyIndex { kLoading = 0, kFailed = 1, kLoaded = 2 };

// Kinds without a case, such as 0, 1 or a number added later, get the generic extension icon, so
// an unfamiliar account still has a picture.
QString kindIcon(int kind) {
  switch (kind) {
    case 2: return QStringLiteral("mail");
    case 3: return QStringLiteral("calendar_month");
    case 4: return QStringLiteral("cloud");
    case 5: return QStringLiteral("forum");
    case 6: return QStringLiteral("public");
    default: return QStringLiteral("extension");
  }
}

// Joins a translation key prefix and a wire number: "connector.state." with 2 gives
// "connector.state.2". A new wire value therefore needs a new translation entry, not a code change
// here.
QString numbered(const char* prefix, int wire) { return QString::fromLatin1(prefix) + QString::number(wire); }

// Adding inner to the holder's layout reparents it to the holder, so the caller may pass a widget
// created without a parent. Equal stretches above and below keep it in the vertical middle.
QWidget* centred(QWidget* parent, QWidget* inner) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->addStretch(1);
  layout->addWidget(inner, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return holder;
}

}  // namespace

// One account with its operations, resource scopes and browser origins; made once per account
// and shown anew on every load.
class ConnectorAccountCard final : public QFrame {
 public:
  // Lays out empty labels and row lists; the texts arrive with show. The icon for kind 0 is a
  // placeholder until then.
  explicit ConnectorAccountCard(QWidget* parent) : QFrame(parent) {
    core::theme::setVariant(this, "surface", "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::all(Spacing::xl));
    column->setSpacing(Spacing::none);

    auto* top = new QHBoxLayout;
    top->setSpacing(Spacing::lg);
    icon_ = parts::iconLabel(this, kindIcon(0), 28, parts::IconTone::primary);
    top->addWidget(icon_, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(Spacing::xxs);
    title_ = parts::textLabel(this, TextRole::titleMedium);
    subtitle_ = parts::textLabel(this, TextRole::bodySmall, "secondary");
    names->addWidget(title_);
    names->addWidget(subtitle_);
    top->addLayout(names, 1);
    state_ = parts::chip(this);
    top->addWidget(state_, 0, Qt::AlignTop);
    column->addLayout(top);

    column->addSpacing(8);
    revision_ = parts::textLabel(this, TextRole::bodySmall, "muted");
    column->addWidget(revision_);

    column->addSpacing(12);
    operationsTitle_ = parts::textLabel(this, TextRole::labelLarge);
    column->addWidget(operationsTitle_);
    column->addSpacing(8);
    auto* chips = new QWidget(this);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(Insets::none);
    column->addWidget(chips);
    operations_ = std::make_unique<core::widgets::KeyedRowList<QPushButton>>(wrap);

    scopes_ = section(column, &scopesTitle_, &scopeRows_);
    origins_ = section(column, &originsTitle_, &originRows_);
  }

  // Refills the existing widgets from one account, so it can run repeatedly on the same card.
  // Texts are translated on each call, which means a call after a language change also renews
  // them.
  void show(const ConnectorAccountCapability& account) {
    const auto tr = [this](const QString& key, const core::i18n::I18nArgs& args = {}) {
      return core::i18n::tr(this, key, std::nullopt, args);
    };
    setObjectName(QStringLiteral("connector-account-") + account.integrationId);
    parts::setIcon(icon_, kindIcon(account.kind), 28, parts::IconTone::primary);
    title_->setText(account.title());
    subtitle_->setText(tr(numbered("connector.kind.", account.kind)) + QStringLiteral(" · ") + account.integrationId);
    state_->setText(tr(numbered("connector.state.", account.state)));
    revision_->setText(tr(QStringLiteral("connector.account_revision"), {{"revision", account.accountRevision}}));
    operationsTitle_->setText(tr(QStringLiteral("connector.operations")));
    // Operations are matched to chips by their number. The update lambda captures tr by reference,
    // so it may only run while show is still on the stack.
    operations_->sync(
        account.operations,
        [](const ConnectorOperationCapability& operation) { return QString::number(operation.operation); },
        [this](const ConnectorOperationCapability&) { return operationChip(); },
        [&](QPushButton& chip, const ConnectorOperationCapability& operation) {
          // The icon tells whether the operation needs approval for each single action; the chip
          // text beside it gives the policy decision.
          const QString icon = operation.requiresPerActionApproval ? QStringLiteral("approval") : QStringLiteral("policy");
          // The icon name is kept as a property on the chip for two uses: an unchanged icon is not
          // rendered again here, and the theme callback in operationChip can tell which icon to
          // redraw.
          if (chip.property("chipIcon").toString() != icon) {
            chip.setProperty("chipIcon", icon);
            chip.setIcon(core::theme::MaterialIcons::icon(icon, chipColour(), 16));
          }
          chip.setText(tr(numbered("connector.operation.", operation.operation)) + QStringLiteral(" · ") +
                       tr(numbered("connector.decision.", operation.decision)));
          chip.setAccessibleName(chip.text());
        });

    scopesTitle_->setText(tr(QStringLiteral("connector.resource_scopes")));
    // An account without scopes hides the whole section, heading included. The sync below still
    // runs with the empty list, so the rows are matched to the current account even while hidden.
    scopes_->setVisible(!account.resourceScopes.isEmpty());
    scopeRows_->sync(
        account.resourceScopes, [](const auto& scope) { return scope.resourceId; },
        [this](const auto&) { return new DetailRow(QStringLiteral("folder"), this); },
        [](DetailRow& row, const auto& scope) { row.show(scope.title(), scope.resourceId); });
    originsTitle_->setText(tr(QStringLiteral("connector.browser_origins")));
    origins_->setVisible(!account.browserOrigins.isEmpty());
    // An origin is both its own key and its text. The empty detail makes DetailRow hide its second
    // line.
    originRows_->sync(
        account.browserOrigins, [](const QString& origin) { return origin; },
        [this](const QString&) { return new DetailRow(QStringLiteral("language"), this); },
        [](DetailRow& row, const QString& origin) { row.show(origin, {}); });
  }

 private:
  // An icon beside a line and, when there is one, a detail below it.
  class DetailRow final : public QWidget {
   public:
    DetailRow(const QString& icon, QWidget* parent) : QWidget(parent) {
      auto* entry = new QHBoxLayout(this);
      entry->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
      entry->setSpacing(Spacing::mdPlus);
      entry->addWidget(parts::iconLabel(this, icon, 18), 0, Qt::AlignTop);
      auto* lines = new QVBoxLayout;
      lines->setSpacing(Spacing::none);
      main_ = parts::textLabel(this, TextRole::bodyMedium);
      lines->addWidget(main_);
      sub_ = parts::textLabel(this, TextRole::bodySmall, "secondary");
      lines->addWidget(sub_);
      entry->addLayout(lines, 1);
    }
    // Hiding the empty detail label, rather than just clearing it, keeps it from taking up height
    // in the row.
    void show(const QString& line, const QString& detail) {
      main_->setText(line);
      sub_->setText(detail);
      sub_->setVisible(!detail.isEmpty());
    }

   private:
    QLabel* main_ = nullptr;
    QLabel* sub_ = nullptr;
  };

  // Builds a heading with a row list beneath it and hands both back through the pointers. The
  // returned holder wraps the two, so show can switch the section with one setVisible call. It
  // starts hidden because no account has been shown yet.
  QWidget* section(QVBoxLayout* column, QLabel** heading, std::unique_ptr<core::widgets::KeyedRowList<DetailRow>>* rows) {
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(Spacing::none, Spacing::lg, Spacing::none, Spacing::none);
    layout->setSpacing(Spacing::none);
    *heading = parts::textLabel(holder, TextRole::labelLarge);
    layout->addWidget(*heading);
    layout->addSpacing(4);
    auto* rowsLayout = new QVBoxLayout;
    rowsLayout->setContentsMargins(Insets::none);
    rowsLayout->setSpacing(Spacing::none);
    layout->addLayout(rowsLayout);
    *rows = std::make_unique<core::widgets::KeyedRowList<DetailRow>>(rowsLayout);
    holder->hide();
    column->addWidget(holder);
    return holder;
  }

  // Reads the colour scheme at the time of the call instead of storing the colour, so a redraw
  // after a theme change picks up the new primary colour.
  [[nodiscard]] QColor chipColour() const {
    return core::theme::toQColor(core::theme::ThemeContextX::scheme(this).primary);
  }

  // Makes a button that serves purely as a label: it takes no focus, lets mouse events through to
  // what lies behind it and keeps the arrow cursor.
  QPushButton* operationChip() {
    auto* chip = parts::button(this, "chip");
    chip->setIconSize(QSize(16, 16));
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    chip->setCursor(Qt::ArrowCursor);
    // The icon is a rendered picture in the old colour, so it has to be made again when the theme
    // changes. The check skips a chip whose icon name has not been set yet.
    core::theme::onThemeChange(chip, [this, chip] {
      const QString icon = chip->property("chipIcon").toString();
      if (!icon.isEmpty()) chip->setIcon(core::theme::MaterialIcons::icon(icon, chipColour(), 16));
    });
    return chip;
  }

  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* state_ = nullptr;
  QLabel* revision_ = nullptr;
  QLabel* operationsTitle_ = nullptr;
  // Being members, the row lists are destroyed before the QFrame base deletes the child widgets
  // and the layouts the lists were given.
  std::unique_ptr<core::widgets::KeyedRowList<QPushButton>> operations_;
  QWidget* scopes_ = nullptr;
  QLabel* scopesTitle_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<DetailRow>> scopeRows_;
  QWidget* origins_ = nullptr;
  QLabel* originsTitle_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<DetailRow>> originRows_;
};

// Only builds widgets; the first load waits for attachedToScope. The header is set up first
// because both parts append to the same column.
ConnectorSettingsPage::ConnectorSettingsPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("connector_settings_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  setupHeader(column);
  setupBody(column);
}

// Defined here because ConnectorAccountCard is a complete type in this file, which destroying the
// list of cards in accounts_ relies on.
ConnectorSettingsPage::~ConnectorSettingsPage() = default;

void ConnectorSettingsPage::setupHeader(QVBoxLayout* column) {
  QHBoxLayout* actions = nullptr;
  column->addWidget(parts::header(this, &title_, &actions));
  refresh_ = parts::iconButton(this, QStringLiteral("refresh"), QStringLiteral("connector-refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] { reload(); });
  actions->addWidget(refresh_);
}

void ConnectorSettingsPage::setupBody(QVBoxLayout* column) {
  body_ = new QStackedWidget(this);
  body_->addWidget(centred(body_, new parts::BusySpinner(36, parts::IconTone::primary)));

  auto* failure = new QWidget(body_);
  auto* failureColumn = new QVBoxLayout(failure);
  failureColumn->addStretch(1);
  failureColumn->addWidget(parts::iconLabel(failure, QStringLiteral("cloud_off"), 40), 0, Qt::AlignHCenter);
  failureColumn->addSpacing(12);
  failureText_ = parts::textLabel(failure, TextRole::bodyMedium);
  failureText_->setAlignment(Qt::AlignHCenter);
  failureText_->setMaximumWidth(520);
  failureColumn->addWidget(failureText_, 0, Qt::AlignHCenter);
  failureColumn->addSpacing(16);
  retry_ = parts::button(failure, "tonal", QStringLiteral("refresh"));
  retry_->setObjectName(QStringLiteral("connector-retry"));
  connect(retry_, &QPushButton::clicked, this, [this] { reload(); });
  failureColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  failureColumn->addStretch(1);
  body_->addWidget(failure);

  // scrollColumn fills in list_ and content, and setupList uses both, so it has to come after this
  // call.
  QWidget* content = nullptr;
  auto* scroll = parts::scrollColumn(body_, 840, 24, &list_, &content);
  scroll->setObjectName(QStringLiteral("connector-capability-list"));
  list_->setSpacing(Spacing::xl);
  setupList(content);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
}

void ConnectorSettingsPage::attachedToScope() { reload(); }

// Starts a fresh load and makes any running one stale. Both results are cleared, so the page goes
// back to the spinner instead of showing the previous profile's accounts. The clearing comes
// before load because the coroutine begins to run inside that call and might otherwise have its
// result wiped.
void ConnectorSettingsPage::reload() {
  const int generation = ++generation_;
  data_.reset();
  failure_.reset();
  scheduleUpdate();
  (void)load(generation);
}

// Fetches the profiles, then the capabilities of the chosen one. The page can be deleted or
// reloaded while a call is pending, so each resumption checks self first and generation second;
// the second check reads a member and needs a living page. For example, a refresh during load 1
// raises generation_ to 2, and load 1 returns on resuming because 1 is not 2.
QCoro::Task<void> ConnectorSettingsPage::load(int generation) {
  QPointer<ConnectorSettingsPage> self(this);
  auto* profiles = read(configuredPermissionProfileGatewayProvider);
  auto* connectors = read(connectorGatewayProvider);
  try {
    const auto configured = co_await profiles->listConfiguredPermissionProfiles();
    if (!self || generation != generation_) co_return;
    const auto choices = connectorProfileChoices(configured);
    // Index 1 is the standard profile and exists even when no profiles are configured, since the
    // built-in three are in the list regardless.
    ConnectorProfileChoice selected = choices.at(1);
    for (const auto& choice : choices) {
      if (choice.key == selectedProfileKey_) selected = choice;
    }
    // Writes back the key really used. If "configured:p1" was selected but has since been removed,
    // no choice matches, the standard profile stays selected and the remembered key changes to it.
    selectedProfileKey_ = selected.key;
    auto capabilities = co_await connectors->listCapabilities(selected.ref);
    if (!self || generation != generation_) co_return;
    // Set in one step after both calls have succeeded, so data_ never pairs a profile list with
    // capabilities from another load.
    data_ = Data{choices, selected, std::move(capabilities)};
  } catch (...) {
    // A stale load must not report its error either, or it would replace the state of the newer
    // load.
    if (!self || generation != generation_) co_return;
    failure_ = core::services::publicErrorMessage(std::current_exception());
  }
  // Reached after success and failure alike, but not by a load that was overtaken.
  scheduleUpdate();
}

// Configured choices bring their own label. The built-in ones are translated by key, with the
// standard text as the fallback for whatever is neither restricted nor autonomous.
QString ConnectorSettingsPage::profileLabel(const ConnectorProfileChoice& choice) const {
  if (choice.label) return *choice.label;
  if (choice.key == QLatin1String("built-in:restricted")) return core::i18n::tr(this, QStringLiteral("connector.profile.restricted"));
  if (choice.key == QLatin1String("built-in:autonomous")) return core::i18n::tr(this, QStringLiteral("connector.profile.autonomous"));
  return core::i18n::tr(this, QStringLiteral("connector.profile.standard"));
}

// Picks the visible page from the state: failure_ set means the error, data_ set means the list,
// and neither means a load is under way. reload clears both and a load sets one of them at most.
void ConnectorSettingsPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  title_->setText(core::i18n::tr(table, QStringLiteral("connector.title")));
  const QString refreshText = core::i18n::tr(table, QStringLiteral("common.refresh"), QString::fromUtf8("刷新"));
  refresh_->setToolTip(refreshText);
  refresh_->setAccessibleName(refreshText);
  retry_->setText(core::i18n::tr(table, QStringLiteral("common.retry")));
  retry_->setAccessibleName(retry_->text());
  QWidget* loaded = body_->widget(kLoaded);
  // Has to run before showData changes the loaded page or another page is raised; its counterpart
  // after closes the bracket once the switch is done.
  focusReturn_.before(loaded);
  if (failure_) {
    failureText_->setText(core::i18n::tr(table, QStringLiteral("connector.load_failed"), std::nullopt, {{"error", *failure_}}));
    body_->setCurrentIndex(kFailed);
  } else if (data_) {
    // Fills the list before its page is raised, so the page does not appear with the content of an
    // earlier load.
    showData();
    body_->setCurrentIndex(kLoaded);
  } else {
    body_->setCurrentIndex(kLoading);
  }
  focusReturn_.after(loaded);
}

// Creates the fixed parts of the loaded page from top to bottom: description, profile selector,
// policy summary, empty notice and account cards. Their texts are left to showData.
void ConnectorSettingsPage::setupList(QWidget* host) {
  description_ = parts::textLabel(host, TextRole::bodyMedium, "secondary");
  list_->addWidget(description_);

  // The profile selector with its label above and its hint below.
  auto* selectorBlock = new QWidget(host);
  auto* selectorColumn = new QVBoxLayout(selectorBlock);
  selectorColumn->setContentsMargins(Insets::none);
  selectorColumn->setSpacing(Spacing::sm);
  selectorLabel_ = parts::textLabel(selectorBlock, TextRole::labelLarge);
  selectorColumn->addWidget(selectorLabel_);
  selector_ = new QComboBox(selectorBlock);
  selector_->setObjectName(QStringLiteral("connector-profile-selector"));
  selectorLabel_->setBuddy(selector_);
  // The activated signal comes from a user's choice, not from setCurrentIndex. That lets showData
  // set the current entry without starting another load.
  connect(selector_, &QComboBox::activated, this, [this](int index) { profileChosen(index); });
  selectorColumn->addWidget(selector_);
  selectorHint_ = parts::textLabel(selectorBlock, TextRole::bodySmall, "secondary");
  selectorColumn->addWidget(selectorHint_);
  list_->addWidget(selectorBlock);

  // The effective policy.
  QVBoxLayout* snapshotColumn = nullptr;
  auto* snapshot = parts::card(host, 16, &snapshotColumn);
  snapshot->setObjectName(QStringLiteral("connector-effective-policy"));
  auto* snapshotRow = new QHBoxLayout;
  snapshotRow->setSpacing(Spacing::lg);
  snapshotRow->addWidget(parts::iconLabel(snapshot, QStringLiteral("verified_user"), 24, parts::IconTone::primary),
                         0, Qt::AlignTop);
  auto* snapshotText = new QVBoxLayout;
  snapshotText->setSpacing(Spacing::xxs);
  snapshotTitle_ = parts::textLabel(snapshot, TextRole::titleSmall);
  snapshotValue_ = parts::textLabel(snapshot, TextRole::bodyMedium, "secondary");
  snapshotText->addWidget(snapshotTitle_);
  snapshotText->addWidget(snapshotValue_);
  snapshotRow->addLayout(snapshotText, 1);
  snapshotColumn->addLayout(snapshotRow);
  list_->addWidget(snapshot);

  empty_ = parts::emptyCard(host, 24, QStringLiteral("link_off"), 40, 12, QString(), &emptyText_);
  empty_->setObjectName(QStringLiteral("connector-empty"));
  empty_->hide();
  list_->addWidget(empty_);

  // The cards get a layout of their own, so syncing them does not touch the other list entries,
  // and the stretch added after it stays last and keeps the content at the top.
  auto* accounts = new QVBoxLayout;
  accounts->setContentsMargins(Insets::none);
  accounts->setSpacing(Spacing::xl);
  list_->addLayout(accounts);
  list_->addStretch(1);
  accounts_ = std::make_unique<core::widgets::KeyedRowList<ConnectorAccountCard>>(accounts);
}

// Needs data_ to be set; updateView calls it only in that branch.
void ConnectorSettingsPage::showData() {
  const auto tr = [this](const char* key, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(this, QString::fromLatin1(key), std::nullopt, args);
  };
  description_->setText(tr("connector.description"));
  selectorLabel_->setText(tr("connector.permission_profile"));
  core::widgets::setComboBoxTitle(selector_, selectorLabel_->text());
  selectorHint_->setText(tr("connector.permission_profile.help"));
  // Entries are rebuilt only when the choices differ from those last shown or the count does not
  // match. On the first load shownChoices_ is still empty while the list has at least three
  // choices, so the selector gets filled.
  if (shownChoices_ != data_->profiles || selector_->count() != data_->profiles.size()) {
    selector_->clear();
    for (const auto& choice : data_->profiles) {
      selector_->addItem(profileLabel(choice), choice.key);
    }
    shownChoices_ = data_->profiles;
  } else {
    // With unchanged choices just the labels are renewed, since the built-in names depend on the
    // language.
    for (int i = 0; i < data_->profiles.size(); ++i) {
      selector_->setItemText(i, profileLabel(data_->profiles.at(i)));
    }
  }
  // Looks up the key stored as item data. The selected choice comes from the same list, so it is
  // found, and after a fallback the selector shows the standard profile.
  selector_->setCurrentIndex(selector_->findData(data_->selected.key));

  snapshotTitle_->setText(tr("connector.effective_policy"));
  snapshotValue_->setText(tr("connector.effective_policy.value",
                             {{"revision", data_->capabilities.permissionProfileRevision},
                              {"accounts", static_cast<int>(data_->capabilities.accounts.size())}}));
  emptyText_->setText(tr("connector.empty"));
  // The notice takes the place of the cards when the profile has no accounts.
  empty_->setVisible(data_->capabilities.accounts.isEmpty());
  QWidget* host = list_->parentWidget();
  // Cards are keyed by integration id, so an account keeps its card across loads and show brings
  // it up to date.
  accounts_->sync(
      data_->capabilities.accounts, [](const ConnectorAccountCapability& account) { return account.integrationId; },
      [host](const ConnectorAccountCapability&) { return new ConnectorAccountCard(host); },
      [](ConnectorAccountCard& card, const ConnectorAccountCapability& account) { card.show(account); });
}

// Ignores an invalid index, an entry without a key and the profile already in use, so picking the
// current entry again causes no reload. The key is stored before reload because load matches the
// choices against it.
void ConnectorSettingsPage::profileChosen(int index) {
  if (selector_ == nullptr || index < 0) return;
  const QString key = selector_->itemData(index).toString();
  if (key.isEmpty() || key == selectedProfileKey_) return;
  selectedProfileKey_ = key;
  reload();
}

}  // namespace features::agent
