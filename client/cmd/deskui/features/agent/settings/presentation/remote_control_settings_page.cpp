/*
 * Shows the devices paired for remote control and, when a run scope was given, a card that creates
 * a pairing code for that run. The constructor builds the widgets once and hides those that depend
 * on state; network calls run as coroutines that change the page's fields and then call
 * scheduleUpdate(). updateView() alone turns those fields into texts and visibility, so a handler
 * that changes a field must schedule an update for it to show. The first load starts when the page
 * is attached to its scope, and a successful revoke loads the list again.
 */
#include "features/agent/settings/presentation/remote_control_settings_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/route.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace parts = core::widgets::settings_parts;
using core::theme::TextRole;

// An absent parameter and an empty one count the same. The project may be missing: threadId "t1"
// and runId "r1" alone give a scope with an empty project id, while threadId "t1" without a run
// gives none, and the page is then built without its pairing card.
std::optional<RemotePairingScope> remotePairingScopeOf(const core::router::RouteState& state) {
  const QString threadId = state.queryParameter(u"threadId").value_or(QString());
  const QString runId = state.queryParameter(u"runId").value_or(QString());
  if (threadId.isEmpty() || runId.isEmpty()) {
    return std::nullopt;
  }
  return RemotePairingScope{state.queryParameter(u"projectId").value_or(QString()), threadId, runId};
}

// The order of day and month follows the default QLocale, but the time is fixed to 24 hours with
// no seconds. A time of 14:05 UTC reads 16:05 on a machine two hours ahead of UTC, and the date is
// taken after that shift, so it can be the next day.
QString formatRemoteTimestamp(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  const QLocale locale;
  return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), QStringLiteral("HH:mm"));
}

namespace {

// Passes no fallback text, unlike commonText(), so the keys used here have to be in the
// translations.
QString keyText(const QWidget* context, const char* key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), std::nullopt, args);
}

// The fallback is read as UTF-8 because callers pass Chinese literals; the key is plain Latin-1.
QString commonText(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

}  // namespace

// A paired device: its icon, name, platform, presence and last sighting, and the revoke button
// (a spinner on it while revoking) or, once revoked, a block sign.
class RemoteDeviceCard final : public QFrame {
 public:
  // Builds an empty card: title, subtitle and device icon are filled by show(), which can run many
  // times on the same card.
  RemoteDeviceCard(QWidget* parent, std::function<void(const RemoteDevice&)> revoke) : QFrame(parent) {
    core::theme::setVariant(this, "surface", "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::all(Spacing::lgPlus));
    column->setSpacing(Spacing::none);
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::lgPlus);
    icon_ = parts::iconLabel(this, QString(), 28);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(Spacing::xxs);
    title_ = parts::textLabel(this, TextRole::titleSmall);
    subtitle_ = parts::textLabel(this, TextRole::bodySmall, "secondary");
    lines->addWidget(title_);
    lines->addWidget(subtitle_);
    row->addLayout(lines, 1);
    blocked_ = parts::iconLabel(this, QStringLiteral("block"), 24, parts::IconTone::variant);
    blocked_->hide();
    row->addWidget(blocked_, 0, Qt::AlignVCenter);
    revoke_ = parts::iconButton(this, QStringLiteral("link_off"), QString());
    // The spinner is a child of the button and in no layout, so it has to be placed by hand and
    // lies over the button's icon area.
    spinner_ = new parts::BusySpinner(18, parts::IconTone::primary, revoke_);
    spinner_->move(6, 6);
    spinner_->hide();
    // Reads device_ at the time of the click, so the callback gets the device shown last and not
    // the one the card was made for.
    connect(revoke_, &QToolButton::clicked, this, [this, revoke = std::move(revoke)] { revoke(device_); });
    row->addWidget(revoke_, 0, Qt::AlignVCenter);
    column->addLayout(row);
  }

  // Brings the card in line with the device and can be repeated with the same values. This
  // overload hides QWidget::show() for calls made through the card type. The object names carry
  // the device id and are therefore set here and not in the constructor.
  void show(const RemoteDevice& device, bool revoking) {
    device_ = device;
    setObjectName(core::debug::MCPDebugKeys::remoteControlDevice(device.deviceId));
    const QString icon = device.isOnline() ? QStringLiteral("devices") : QStringLiteral("devices_other");
    // Name and tone both follow from isOnline(), so comparing the name is enough to skip setting
    // an icon that has not changed.
    if (parts::iconName(icon_) != icon) {
      parts::setIcon(icon_, icon, 28, device.isOnline() ? parts::IconTone::primary : parts::IconTone::variant);
    }
    title_->setText(device.label());
    const QString lastSeen = device.lastSeenAt ? formatRemoteTimestamp(*device.lastSeenAt)
                                               : keyText(this, "remote_control.time.never");
    // Gives two lines: platform and presence, then the last sighting. The first two keys are put
    // together at run time, so each word that platformKey() or presenceWord() can return needs its
    // own entry under these prefixes.
    subtitle_->setText(core::i18n::tr(this, QStringLiteral("remote_control.platform.") + device.platformKey()) +
                       QStringLiteral(" · ") +
                       core::i18n::tr(this, QStringLiteral("remote_control.presence.") + device.presenceWord()) +
                       QLatin1Char('\n') + keyText(this, "remote_control.devices.last_seen", {{"time", lastSeen}}));
    // The block sign and the revoke button share the end of the row, and exactly one of them is
    // set visible.
    blocked_->setVisible(device.isRevoked());
    revoke_->setVisible(!device.isRevoked());
    revoke_->setObjectName(core::debug::MCPDebugKeys::remoteControlRevoke(device.deviceId));
    const QString revokeText = keyText(this, "remote_control.revoke.action");
    revoke_->setToolTip(revokeText);
    revoke_->setAccessibleName(revokeText);
    revoke_->setEnabled(!revoking);
    // The spinner stands in for the icon while the call runs.
    if (revoking && spinner_->isHidden()) {
      // Saved only on the change from idle to revoking. A second show() during the same call finds
      // the spinner already out and skips this; otherwise it would save the blank icon and lose
      // the real one. isHidden() tells the spinner's own state even while the card or its parents
      // are not on screen, which isVisible() would not.
      revokeIcon_ = revoke_->icon();
      revoke_->setIcon(QIcon());
    } else if (!revoking && !spinner_->isHidden()) {
      revoke_->setIcon(revokeIcon_);
    }
    spinner_->setVisible(revoking);
  }

 private:
  RemoteDevice device_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* blocked_ = nullptr;
  QToolButton* revoke_ = nullptr;
  QWidget* spinner_ = nullptr;
  // The button's icon while the spinner replaces it; it has meaning only between the start and the
  // end of a revoke.
  QIcon revokeIcon_;
};

// Defined here because the header only forward-declares KeyedRowList and RemoteDeviceCard, and
// destroying the unique_ptr member needs the complete types.
RemoteControlSettingsPage::~RemoteControlSettingsPage() = default;

// The scope is fixed from here on. Without one the pairing widgets are never created and their
// pointers stay null, so code that touches them must first check scope_, as updateView() does.
RemoteControlSettingsPage::RemoteControlSettingsPage(std::optional<RemotePairingScope> pairingScope, QWidget* parent)
    : ConsumerWidget(parent), scope_(std::move(pairingScope)) {
  setObjectName(QStringLiteral("remote_control_settings_page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->setSpacing(Spacing::none);
  setupHeader(outer);
  QVBoxLayout* column = nullptr;
  outer->addWidget(parts::scrollColumn(this, 840, 24, &column, nullptr), 1);
  if (scope_) {
    setupPairingCard(column);
    column->addSpacing(16);
  }
  setupDevices(column);
  column->addStretch(1);
}

void RemoteControlSettingsPage::setupHeader(QVBoxLayout* column) {
  QHBoxLayout* actions = nullptr;
  column->addWidget(parts::header(this, &title_, &actions));
  refresh_ = parts::iconButton(this, QStringLiteral("refresh"), QStringLiteral("remote_control_refresh"));
  // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
  // loadDevices() catches the failure of its call itself, so nothing is lost by not awaiting it.
  connect(refresh_, &QToolButton::clicked, this, [this] { (void)loadDevices(); });
  actions->addWidget(refresh_);
}

// Called only with a scope. The code, its expiry and the copy buttons sit in pairingShown_, which
// stays hidden until a challenge has arrived; the create button lies outside it and is there from
// the start.
void RemoteControlSettingsPage::setupPairingCard(QVBoxLayout* column) {
  QVBoxLayout* inner = nullptr;
  auto* card = parts::card(column->parentWidget(), 20, &inner);
  card->setObjectName(QStringLiteral("remote_control_pairing_card"));
  inner->setSpacing(Spacing::sm);
  auto* headingRow = new QHBoxLayout;
  headingRow->setSpacing(Spacing::mdPlus);
  headingRow->addWidget(parts::iconLabel(card, QStringLiteral("qr_code_2"), 24, parts::IconTone::primary));
  pairingTitle_ = parts::textLabel(card, TextRole::titleMedium);
  headingRow->addWidget(pairingTitle_, 1);
  inner->addLayout(headingRow);
  pairingDescription_ = parts::textLabel(card, TextRole::bodyMedium, "secondary");
  inner->addWidget(pairingDescription_);

  pairingShown_ = new QWidget(card);
  auto* shown = new QVBoxLayout(pairingShown_);
  shown->setContentsMargins(Spacing::none, Spacing::lg, Spacing::none, Spacing::xs);
  shown->setSpacing(Spacing::sm);
  pairingCode_ = new QLabel(pairingShown_);
  pairingCode_->setObjectName(QStringLiteral("remote_control_pairing_code"));
  pairingCode_->setAlignment(Qt::AlignHCenter);
  pairingCode_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  core::theme::setVariant(pairingCode_, "tone", "primary");
  // The font is worked out from the theme and the text scale, so it has to be set again when the
  // theme changes; bold and letter spacing are reapplied each time because fontFor() returns a
  // fresh font.
  core::theme::onThemeChange(pairingCode_, [code = pairingCode_] {
    QFont font = core::theme::fontFor(core::theme::ThemeContextX::theme(code), TextRole::headlineSmall,
                                      core::theme::ThemeContextX::textScale(code));
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    code->setFont(font);
  });
  shown->addWidget(pairingCode_);
  pairingExpiry_ = parts::textLabel(pairingShown_, TextRole::bodySmall, "secondary");
  pairingExpiry_->setAlignment(Qt::AlignHCenter);
  shown->addWidget(pairingExpiry_);
  auto* copies = new QHBoxLayout;
  copies->setSpacing(Spacing::md);
  copies->addStretch(1);
  copyCode_ = parts::button(pairingShown_, "text", QStringLiteral("content_copy"));
  copyCode_->setObjectName(QStringLiteral("remote_control_copy_pairing_code"));
  connect(copyCode_, &QPushButton::clicked, this, [this] {
    // Takes the value from pairing_ and not from the label, so after a replacement the newest code
    // is copied.
    if (pairing_) copyValue(pairing_->pairingCode);
  });
  copyId_ = parts::button(pairingShown_, "text", QStringLiteral("badge"));
  copyId_->setObjectName(QStringLiteral("remote_control_copy_pairing_id"));
  connect(copyId_, &QPushButton::clicked, this, [this] {
    if (pairing_) copyValue(pairing_->pairingId);
  });
  copies->addWidget(copyCode_);
  copies->addWidget(copyId_);
  copies->addStretch(1);
  shown->addLayout(copies);
  pairingShown_->hide();
  inner->addWidget(pairingShown_);

  inner->addSpacing(8);
  create_ = parts::button(card, "filled", QStringLiteral("phonelink_lock"));
  create_->setObjectName(QStringLiteral("remote_control_create_pairing"));
  create_->setMinimumHeight(40);
  connect(create_, &QPushButton::clicked, this, [this] { (void)createPairing(); });
  auto* spinner = new parts::BusySpinner(18, parts::IconTone::primary, create_);
  spinner->setOnPrimary(true);
  createSpinner_ = spinner;
  createSpinner_->hide();
  inner->addWidget(create_);
  column->addWidget(card);
}

// Stacks four alternatives in one column: spinner, failure card, empty card and device rows. The
// last three start hidden and the spinner does not, which matches the initial loading state;
// showDevices() switches between them later.
void RemoteControlSettingsPage::setupDevices(QVBoxLayout* column) {
  QWidget* host = column->parentWidget();
  devicesTitle_ = parts::textLabel(host, TextRole::titleMedium);
  column->addWidget(devicesTitle_);
  column->addSpacing(8);
  devicesDescription_ = parts::textLabel(host, TextRole::bodyMedium, "secondary");
  column->addWidget(devicesDescription_);
  column->addSpacing(12);
  auto* devices = new QWidget(host);
  devicesColumn_ = new QVBoxLayout(devices);
  devicesColumn_->setContentsMargins(Insets::none);
  devicesColumn_->setSpacing(Spacing::md);

  spinnerHolder_ = new QWidget(devices);
  auto* spinnerColumn = new QVBoxLayout(spinnerHolder_);
  spinnerColumn->setContentsMargins(Spacing::none, Spacing::xxl, Spacing::none, Spacing::none);
  spinnerColumn->addWidget(new parts::BusySpinner(32, parts::IconTone::primary, spinnerHolder_), 0, Qt::AlignHCenter);
  devicesColumn_->addWidget(spinnerHolder_);

  QVBoxLayout* failedColumn = nullptr;
  failedCard_ = parts::card(devices, 16, &failedColumn);
  failedCard_->setObjectName(QStringLiteral("remote_control_devices_failed"));
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  row->addWidget(parts::iconLabel(failedCard_, QStringLiteral("error"), 24, parts::IconTone::error), 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  failedTitle_ = parts::textLabel(failedCard_, TextRole::titleSmall);
  failedMessage_ = parts::textLabel(failedCard_, TextRole::bodySmall, "secondary");
  lines->addWidget(failedTitle_);
  lines->addWidget(failedMessage_);
  row->addLayout(lines, 1);
  retry_ = parts::button(failedCard_, "text");
  retry_->setObjectName(QStringLiteral("remote_control_retry"));
  connect(retry_, &QPushButton::clicked, this, [this] { (void)loadDevices(); });
  row->addWidget(retry_, 0, Qt::AlignVCenter);
  failedColumn->addLayout(row);
  failedCard_->hide();
  devicesColumn_->addWidget(failedCard_);

  emptyCard_ = parts::emptyCard(devices, 20, QStringLiteral("devices_other"), 36, 8, QString(), &emptyText_);
  emptyCard_->setObjectName(QStringLiteral("remote_control_devices_empty"));
  emptyCard_->hide();
  devicesColumn_->addWidget(emptyCard_);

  deviceRows_ = new QWidget(devices);
  auto* rows = new QVBoxLayout(deviceRows_);
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(Spacing::md);
  deviceRows_->hide();
  devicesColumn_->addWidget(deviceRows_);
  deviceCards_ = std::make_unique<core::widgets::KeyedRowList<RemoteDeviceCard>>(rows);
  column->addWidget(devices);
}

// The load waits for this point and is not started in the constructor, since it reads the gateway
// from a provider.
void RemoteControlSettingsPage::attachedToScope() { (void)loadDevices(); }

QCoro::Task<void> RemoteControlSettingsPage::loadDevices() {
  // The page can be destroyed while the call is waiting. Each path that resumes checks this
  // pointer before it touches a member.
  QPointer<RemoteControlSettingsPage> self(this);
  loadState_ = LoadState::loading;
  scheduleUpdate();
  RemoteControlGateway* gateway = read(remoteControlGatewayProvider);
  try {
    auto devices = co_await gateway->listDevices();
    if (!self) co_return;
    devices_ = std::move(devices);
    loadState_ = LoadState::ready;
  } catch (...) {
    if (!self) co_return;
    // On failure devices_ keeps the previous list, but showDevices() hides the rows unless the
    // state is ready, so old entries are not shown beside the error.
    loadFailure_ = core::services::publicErrorMessage(std::current_exception());
    loadState_ = LoadState::failed;
  }
  scheduleUpdate();
}

QCoro::Task<void> RemoteControlSettingsPage::createPairing() {
  // The flag is set before the first suspension, so a second click that arrives during the call
  // ends here.
  if (!scope_ || creatingPairing_) co_return;
  QPointer<RemoteControlSettingsPage> self(this);
  creatingPairing_ = true;
  scheduleUpdate();
  RemoteControlGateway* gateway = read(remoteControlGatewayProvider);
  auto& feedback = read(core::feedback::appFeedbackProvider.notifier());
  // The draft comes from attempts_, which is told of a success below but not of a failure; keep
  // that difference when changing the error path.
  const RemotePairingDraft draft = attempts_.draftFor(*scope_, *gateway);
  try {
    auto challenge = co_await gateway->createPairing(draft);
    if (!self) co_return;
    // Replaced only once the new challenge is there. While a replacement runs, or after it failed,
    // the earlier code stays visible and can still be copied.
    pairing_ = std::move(challenge);
    attempts_.succeeded();
  } catch (...) {
    if (!self) co_return;
    feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                   core::services::publicErrorMessage(std::current_exception()));
  }
  creatingPairing_ = false;
  scheduleUpdate();
}

void RemoteControlSettingsPage::copyValue(const QString& value) {
  QApplication::clipboard()->setText(value);
  read(core::feedback::appFeedbackProvider.notifier()).success(keyText(this, "remote_control.copy.success"));
}

// Takes the device by value: the caller passes a reference to the card's own copy, which may
// change or go away while the dialog or the call is waiting.
QCoro::Task<void> RemoteControlSettingsPage::revoke(RemoteDevice device) {
  QPointer<RemoteControlSettingsPage> self(this);
  core::widgets::AppDialog::DangerOptions options;
  options.cancelLabel = commonText(this, "common.cancel", "取消");
  options.confirmLabel = keyText(this, "remote_control.revoke.confirm");
  options.confirmKey = core::debug::MCPDebugKeys::remoteControlRevokeConfirm(device.deviceId);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, keyText(this, "remote_control.revoke.title"), keyText(this, "remote_control.revoke.message", {{"device", device.label()}}),
      options);
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Only a clear yes goes on. A dismissed dialog and a refusal both end here, before the device is
  // marked as revoking.
  if (!self || confirmed != std::optional<bool>(true)) co_return;
  // A set, so that several devices can be revoked at the same time, each with its own spinner.
  revokingDeviceIds_.insert(device.deviceId);
  scheduleUpdate();
  RemoteControlGateway* gateway = read(remoteControlGatewayProvider);
  auto& feedback = read(core::feedback::appFeedbackProvider.notifier());
  bool revoked = false;
  try {
    (void)co_await gateway->revokeDevice(device.deviceId);
    revoked = true;
  } catch (...) {
    // Does not return from the handler; the check after it covers success and failure alike.
    if (self) feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                             core::services::publicErrorMessage(std::current_exception()));
  }
  if (!self) co_return;
  if (revoked) {
    feedback.success(keyText(this, "remote_control.revoke.success"));
    // The id stays in the set until the reload has ended, so the button does not become active
    // again on a row that still shows the device as not revoked.
    co_await loadDevices();
    if (!self) co_return;
  }
  revokingDeviceIds_.remove(device.deviceId);
  scheduleUpdate();
}

// Watching the i18n provider makes a language change run this again, which is why the fixed texts
// are set here and not in the setup methods.
void RemoteControlSettingsPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  title_->setText(keyText(this, "remote_control.title"));
  const QString refreshText = commonText(this, "common.refresh", "刷新");
  refresh_->setToolTip(refreshText);
  refresh_->setAccessibleName(refreshText);
  devicesTitle_->setText(keyText(this, "remote_control.devices.title"));
  devicesDescription_->setText(keyText(this, "remote_control.devices.description"));
  if (scope_) {
    showPairing();
  }
  showDevices();
}

void RemoteControlSettingsPage::showPairing() {
  pairingTitle_->setText(keyText(this, "remote_control.pairing.title"));
  pairingDescription_->setText(keyText(this, "remote_control.pairing.description"));
  pairingShown_->setVisible(pairing_.has_value());
  if (pairing_) {
    // The code is set as plain text because a QLabel otherwise guesses whether its text is markup.
    core::widgets::setPlainText(pairingCode_, pairing_->pairingCode);
    pairingCode_->setAccessibleName(pairing_->pairingCode);
    pairingExpiry_->setText(keyText(this, "remote_control.pairing.expires",
                               {{"time", pairing_->expiresAt ? formatRemoteTimestamp(*pairing_->expiresAt) : QString()}}));
  }
  copyCode_->setText(keyText(this, "remote_control.pairing.copy_code"));
  copyId_->setText(keyText(this, "remote_control.pairing.copy_id"));
  // While the call runs the text is blank to make room for the spinner; the accessible name below
  // keeps its wording, so the button is never nameless to a screen reader.
  create_->setText(creatingPairing_ ? QString()
                   : pairing_      ? keyText(this, "remote_control.pairing.replace")
                                   : keyText(this, "remote_control.pairing.create"));
  create_->setAccessibleName(pairing_ ? keyText(this, "remote_control.pairing.replace") : keyText(this, "remote_control.pairing.create"));
  create_->setEnabled(!creatingPairing_);
  // The spinner stands in for the button's text and icon while the call runs.
  createSpinner_->move((create_->width() - createSpinner_->width()) / 2,
                       (create_->height() - createSpinner_->height()) / 2);
  // No layout places this spinner, so it is centred on every update: on a button 200 wide and 40
  // high, a spinner of 18 by 18 goes to 91, 11.
  createSpinner_->setVisible(creatingPairing_);
}

void RemoteControlSettingsPage::showDevices() {
  spinnerHolder_->setVisible(loadState_ == LoadState::loading);
  failedCard_->setVisible(loadState_ == LoadState::failed);
  failedTitle_->setText(keyText(this, "remote_control.devices.load_failed"));
  failedMessage_->setText(loadFailure_);
  retry_->setText(commonText(this, "common.retry", "重试"));
  retry_->setAccessibleName(retry_->text());
  const bool ready = loadState_ == LoadState::ready;
  emptyText_->setText(keyText(this, "remote_control.devices.empty"));
  emptyCard_->setVisible(ready && devices_.isEmpty());
  // Hiding a widget that holds the focus makes Qt move it elsewhere, so before() has to run ahead
  // of the visibility change, and both ways out of this method call after().
  focusReturn_.before(deviceRows_);
  deviceRows_->setVisible(ready && !devices_.isEmpty());
  // The cards are left as they are until a load succeeds.
  if (!ready) {
    focusReturn_.after(deviceRows_);
    return;
  }
  // Rows are matched by device id. The factory ignores the device it is given, because the last
  // callback fills the card through show().
  deviceCards_->sync(
      devices_, [](const RemoteDevice& device) { return device.deviceId; },
      [this](const RemoteDevice&) {
        return new RemoteDeviceCard(this, [this](const RemoteDevice& device) { (void)revoke(device); });
      },
      [this](RemoteDeviceCard& row, const RemoteDevice& device) {
        row.show(device, revokingDeviceIds_.contains(device.deviceId));
      });
  focusReturn_.after(deviceRows_);
}

}  // namespace features::agent
