/*
 * Shows, account by account, what connectors may do under a chosen permission profile. Attaching
 * the page, the refresh and retry buttons and a new choice in the selector go through reload(),
 * which clears the last result and starts the coroutine load(). That fetches the configured
 * profiles, settles on one, asks for its capabilities and leaves either data_ or failure_ set.
 * updateView() maps these two fields to one of three stacked pages, and showData() rebuilds the
 * list from data_. A generation counter keeps an older load from overwriting the result of a newer
 * one.
 */
#include "features/llm/presentation/settings/connector_settings_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/widgets/wrap_layout.h"
#include "features/llm/presentation/settings/capability_page_parts.h"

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

namespace features::llm {

namespace parts = settings_parts;
using core::theme::TextRole;

// Puts three built-in profiles first, then the configured ones in the order given. load() takes
// index 1 as its default, so the standard profile must stay second. The key prefixes keep the
// groups apart: a configured profile with the id "restricted" becomes "configured:restricted" and
// cannot clash with "built-in:restricted". Built-ins carry no label, which tells profileLabel() to
// translate one.
QList<ConnectorProfileChoice> connectorProfileChoices(const QList<ConfiguredPermissionProfile>& profiles) {
  QList<ConnectorProfileChoice> choices{
      {QStringLiteral("built-in:restricted"), {GoalPermissionProfileKind::restricted, {}}, std::nullopt},
      {QString::fromLatin1(kStandardProfileKey), {GoalPermissionProfileKind::standard, {}}, std::nullopt},
      {QStringLiteral("built-in:autonomous"), {GoalPermissionProfileKind::autonomous, {}}, std::nullopt},
  };
  for (const auto& profile : profiles) {
    choices.append({QStringLiteral("configured:") + profile.profileId,
                    {GoalPermissionProfileKind::configured, profile.profileId},
                    profile.displayName.isEmpty() ? profile.profileId : profile.displayName});
  }
  return choices;
}

namespace {

// The values are positions in body_, so they must follow the order in which setupBody() adds the
// spinner, the failure panel and the list.
enum BodyIndex { kLoading = 0, kFailed = 1, kLoaded = 2 };

// Values outside 2 to 6 get the generic icon, so an account of an unlisted kind still draws.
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

// Builds a translation key from a wire number: "connector.state." and 3 give "connector.state.3".
QString numbered(const char* prefix, int wire) { return QString::fromLatin1(prefix) + QString::number(wire); }

// Equal stretches keep the widget in the middle. Adding inner to the layout makes holder its
// parent, which is why the caller can pass a spinner created without one.
QWidget* centred(QWidget* parent, QWidget* inner) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->addStretch(1);
  layout->addWidget(inner, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return holder;
}

}  // namespace

ConnectorSettingsPage::ConnectorSettingsPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("connector_settings_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setupHeader(column);
  setupBody(column);
}

void ConnectorSettingsPage::setupHeader(QVBoxLayout* column) {
  // parts::header() fills this pointer in, so the refresh button can be added only after that
  // call.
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

  QWidget* content = nullptr;
  auto* scroll = parts::scrollColumn(body_, 840, 24, &list_, &content);
  scroll->setObjectName(QStringLiteral("connector-capability-list"));
  list_->setSpacing(16);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
}

// The first load starts here and not in the constructor, which builds widgets and reads no
// provider.
void ConnectorSettingsPage::attachedToScope() { reload(); }

// Starts a fresh load and makes earlier ones stale. With generation_ at 1, a click on refresh
// raises it to 2; when load(1) resumes it finds 1 != 2 and leaves without writing. The returned
// task can be dropped, because a QCoro task starts at once and carries on without an owner.
void ConnectorSettingsPage::reload() {
  const int generation = ++generation_;
  // Both fields empty is the loading state in updateView(), so accounts of the previous profile do
  // not stay on screen as if they belonged to the new one.
  data_.reset();
  failure_.reset();
  scheduleUpdate();
  (void)load(generation);
}

// Runs two requests in sequence, since the second needs the profile picked from the first. After
// each co_await the page may be gone or a newer load may have begun, so both are tested before
// anything is stored. self is tested first because generation_ is a member and cannot be read on a
// destroyed page.
QCoro::Task<void> ConnectorSettingsPage::load(int generation) {
  QPointer<ConnectorSettingsPage> self(this);
  auto* profiles = read(configuredPermissionProfileGatewayProvider);
  auto* connectors = read(connectorGatewayProvider);
  try {
    const auto configured = co_await profiles->listConfiguredPermissionProfiles();
    if (!self || generation != generation_) co_return;
    const auto choices = connectorProfileChoices(configured);
    // Starts from the standard profile and replaces it if the remembered key is still on offer.
    // When selectedProfileKey_ names a configured profile that has since been removed, nothing
    // matches and the page goes back to standard.
    ConnectorProfileChoice selected = choices.at(1);
    for (const auto& choice : choices) {
      if (choice.key == selectedProfileKey_) selected = choice;
    }
    selectedProfileKey_ = selected.key;
    auto capabilities = co_await connectors->listCapabilities(selected.ref);
    if (!self || generation != generation_) co_return;
    // Choices and selection are kept beside the capabilities, so the selector and the accounts are
    // drawn from the same load.
    data_ = Data{choices, selected, std::move(capabilities)};
  } catch (...) {
    // A stale load drops its error as well. Otherwise a slow failure could hide the good result of
    // a newer load, because updateView() tests failure_ first.
    if (!self || generation != generation_) co_return;
    failure_ = core::services::publicErrorMessage(std::current_exception());
  }
  scheduleUpdate();
}

// A configured profile brings its own label, shown untranslated. Built-in ones are translated by
// key, and the standard text also serves a key that matches neither comparison.
QString ConnectorSettingsPage::profileLabel(const ConnectorProfileChoice& choice) const {
  if (choice.label) return *choice.label;
  if (choice.key == QLatin1String("built-in:restricted")) return core::i18n::tr(this, QStringLiteral("connector.profile.restricted"));
  if (choice.key == QLatin1String("built-in:autonomous")) return core::i18n::tr(this, QStringLiteral("connector.profile.autonomous"));
  return core::i18n::tr(this, QStringLiteral("connector.profile.standard"));
}

// Sets the fixed texts on each run, so a change in the watched translation table reaches the
// header and buttons without a new load. For the page, failure_ wins over data_, and neither means
// still loading.
void ConnectorSettingsPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  title_->setText(core::i18n::tr(table, QStringLiteral("connector.title")));
  const QString refreshText = core::i18n::tr(table, QStringLiteral("common.refresh"), QString::fromUtf8("刷新"));
  refresh_->setToolTip(refreshText);
  refresh_->setAccessibleName(refreshText);
  retry_->setText(core::i18n::tr(table, QStringLiteral("common.retry")));
  retry_->setAccessibleName(retry_->text());
  if (failure_) {
    failureText_->setText(core::i18n::tr(table, QStringLiteral("connector.load_failed"), std::nullopt, {{"error", *failure_}}));
    body_->setCurrentIndex(kFailed);
  } else if (data_) {
    showData();
    body_->setCurrentIndex(kLoaded);
  } else {
    body_->setCurrentIndex(kLoading);
  }
}

// Reads data_ without a test of its own, so it may be called only while data_ holds a value;
// updateView() makes sure of that.
void ConnectorSettingsPage::showData() {
  parts::clearLayout(list_);
  // The old combo box was among the rows just cleared. Null makes profileChosen() return early
  // until the new one is assigned.
  selector_ = nullptr;
  QWidget* host = list_->parentWidget();
  const auto tr = [this](const char* key, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(this, QString::fromLatin1(key), std::nullopt, args);
  };

  auto* description = parts::textLabel(host, TextRole::bodyMedium, "secondary");
  description->setText(tr("connector.description"));
  list_->addWidget(description);

  // The profile selector with its label above and its hint below.
  auto* selectorBlock = new QWidget(host);
  auto* selectorColumn = new QVBoxLayout(selectorBlock);
  selectorColumn->setContentsMargins(0, 0, 0, 0);
  selectorColumn->setSpacing(6);
  auto* selectorLabel = parts::textLabel(selectorBlock, TextRole::labelLarge);
  selectorLabel->setText(tr("connector.permission_profile"));
  selectorColumn->addWidget(selectorLabel);
  selector_ = new QComboBox(selectorBlock);
  selector_->setObjectName(QStringLiteral("connector-profile-selector"));
  selector_->setAccessibleName(selectorLabel->text());
  selectorLabel->setBuddy(selector_);
  for (const auto& choice : data_->profiles) {
    // The key is stored as item data, so profileChosen() can identify the choice without the
    // label, which depends on the language and may be the same for two profiles.
    selector_->addItem(profileLabel(choice), choice.key);
  }
  selector_->setCurrentIndex(selector_->findData(data_->selected.key));
  // QComboBox sends activated for a user's pick, not for setCurrentIndex(), so rebuilding the
  // selector does not start another load.
  connect(selector_, &QComboBox::activated, this, [this](int index) { profileChosen(index); });
  selectorColumn->addWidget(selector_);
  auto* hint = parts::textLabel(selectorBlock, TextRole::bodySmall, "secondary");
  hint->setText(tr("connector.permission_profile.help"));
  selectorColumn->addWidget(hint);
  list_->addWidget(selectorBlock);

  // The effective policy.
  QVBoxLayout* snapshotColumn = nullptr;
  auto* snapshot = parts::card(host, 16, &snapshotColumn);
  snapshot->setObjectName(QStringLiteral("connector-effective-policy"));
  auto* snapshotRow = new QHBoxLayout;
  snapshotRow->setSpacing(12);
  snapshotRow->addWidget(parts::iconLabel(snapshot, QStringLiteral("verified_user"), 24, parts::IconTone::primary),
                         0, Qt::AlignTop);
  auto* snapshotText = new QVBoxLayout;
  snapshotText->setSpacing(2);
  auto* snapshotTitle = parts::textLabel(snapshot, TextRole::titleSmall);
  snapshotTitle->setText(tr("connector.effective_policy"));
  auto* snapshotValue = parts::textLabel(snapshot, TextRole::bodyMedium, "secondary");
  snapshotValue->setText(tr("connector.effective_policy.value",
                            {{"revision", data_->capabilities.permissionProfileRevision},
                             {"accounts", static_cast<int>(data_->capabilities.accounts.size())}}));
  snapshotText->addWidget(snapshotTitle);
  snapshotText->addWidget(snapshotValue);
  snapshotRow->addLayout(snapshotText, 1);
  snapshotColumn->addLayout(snapshotRow);
  list_->addWidget(snapshot);

  if (data_->capabilities.accounts.isEmpty()) {
    auto* empty = parts::emptyCard(host, 24, QStringLiteral("link_off"), 40, 12, tr("connector.empty"));
    empty->setObjectName(QStringLiteral("connector-empty"));
    list_->addWidget(empty);
  }
  for (const auto& account : data_->capabilities.accounts) {
    showAccount(account);
  }
  list_->addStretch(1);
}

void ConnectorSettingsPage::showAccount(const ConnectorAccountCapability& account) {
  QWidget* host = list_->parentWidget();
  const auto tr = [this](const QString& key, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(this, key, std::nullopt, args);
  };
  QVBoxLayout* column = nullptr;
  auto* card = parts::card(host, 16, &column);
  card->setObjectName(QStringLiteral("connector-account-") + account.integrationId);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(parts::iconLabel(card, kindIcon(account.kind), 28, parts::IconTone::primary), 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* title = parts::textLabel(card, TextRole::titleMedium);
  title->setText(account.title());
  auto* subtitle = parts::textLabel(card, TextRole::bodySmall, "secondary");
  subtitle->setText(tr(numbered("connector.kind.", account.kind)) + QStringLiteral(" · ") + account.integrationId);
  names->addWidget(title);
  names->addWidget(subtitle);
  top->addLayout(names, 1);
  auto* state = parts::chip(card);
  state->setText(tr(numbered("connector.state.", account.state)));
  top->addWidget(state, 0, Qt::AlignTop);
  column->addLayout(top);

  column->addSpacing(8);
  auto* revision = parts::textLabel(card, TextRole::bodySmall, "muted");
  revision->setText(tr(QStringLiteral("connector.account_revision"), {{"revision", account.accountRevision}}));
  column->addWidget(revision);

  column->addSpacing(12);
  auto* operationsTitle = parts::textLabel(card, TextRole::labelLarge);
  operationsTitle->setText(tr(QStringLiteral("connector.operations")));
  column->addWidget(operationsTitle);
  column->addSpacing(8);
  auto* chips = new QWidget(card);
  auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const auto& operation : account.operations) {
    auto* operationChip = parts::button(chips, "chip",
                                        operation.requiresPerActionApproval ? QStringLiteral("approval")
                                                                            : QStringLiteral("policy"));
    operationChip->setIconSize(QSize(16, 16));
    // The chip is a button used for display. Without these settings it would take Tab focus and
    // react to the mouse although no action is connected to it.
    operationChip->setFocusPolicy(Qt::NoFocus);
    operationChip->setAttribute(Qt::WA_TransparentForMouseEvents);
    operationChip->setCursor(Qt::ArrowCursor);
    operationChip->setText(tr(numbered("connector.operation.", operation.operation)) + QStringLiteral(" · ") +
                           tr(numbered("connector.decision.", operation.decision)));
    operationChip->setAccessibleName(operationChip->text());
    wrap->addWidget(operationChip);
  }
  column->addWidget(chips);

  // This helper and the next append straight to column, so the order of the calls is the order on
  // screen.
  const auto section = [&](const char* key) {
    column->addSpacing(12);
    auto* heading = parts::textLabel(card, TextRole::labelLarge);
    heading->setText(tr(QString::fromLatin1(key)));
    column->addWidget(heading);
    column->addSpacing(4);
  };
  const auto row = [&](const QString& icon, const QString& line, const QString& detail) {
    auto* entry = new QHBoxLayout;
    entry->setContentsMargins(0, 4, 0, 4);
    entry->setSpacing(10);
    entry->addWidget(parts::iconLabel(card, icon, 18), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto* main = parts::textLabel(card, TextRole::bodyMedium);
    main->setText(line);
    lines->addWidget(main);
    // Browser origins pass an empty detail and get a single line; resource scopes put their id
    // below the title.
    if (!detail.isEmpty()) {
      auto* sub = parts::textLabel(card, TextRole::bodySmall, "secondary");
      sub->setText(detail);
      lines->addWidget(sub);
    }
    entry->addLayout(lines, 1);
    column->addLayout(entry);
  };
  // This heading and the one for browser origins appear only with entries below them, unlike the
  // operations heading, which is added in any case.
  if (!account.resourceScopes.isEmpty()) {
    section("connector.resource_scopes");
    for (const auto& scope : account.resourceScopes) {
      row(QStringLiteral("folder"), scope.title(), scope.resourceId);
    }
  }
  if (!account.browserOrigins.isEmpty()) {
    section("connector.browser_origins");
    for (const auto& origin : account.browserOrigins) {
      row(QStringLiteral("language"), origin, {});
    }
  }
  list_->addWidget(card);
}

void ConnectorSettingsPage::profileChosen(int index) {
  if (selector_ == nullptr || index < 0) return;
  const QString key = selector_->itemData(index).toString();
  // The signal also comes when the user picks the entry already shown; comparing keys avoids a
  // needless load.
  if (key.isEmpty() || key == selectedProfileKey_) return;
  // Must be stored before reload(), since load() uses this key to find the profile.
  selectedProfileKey_ = key;
  reload();
}

}  // namespace features::llm
