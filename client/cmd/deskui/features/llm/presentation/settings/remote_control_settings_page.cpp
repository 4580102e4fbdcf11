/*
 * Shows the devices linked for remote control, lets the user revoke them and, when opened for a
 * particular run, issues a pairing code. The constructor builds the lasting widgets, mostly
 * without text, and the first load starts once the page is attached to its scope. User actions run
 * as coroutines that change member state and call scheduleUpdate(); updateView() then writes the
 * texts and rebuilds the device list from that state. A page can be destroyed while a call is
 * pending, so the coroutines test a QPointer to it after each wait before touching members.
 */
#include "features/llm/presentation/settings/remote_control_settings_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/route.h"
#include "core/services/public_failure.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "features/llm/presentation/settings/capability_page_parts.h"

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

namespace features::llm {

namespace parts = settings_parts;
using core::theme::TextRole;

// Pairing needs both a thread and a run, and an absent parameter counts the same as an empty one.
// With threadId=t1 and runId=r1 the result is a scope whose project id is empty; with threadId=t1
// alone it is nullopt, and the page then has no pairing card.
std::optional<RemotePairingScope> remotePairingScopeOf(const core::router::RouteState& state) {
  const QString threadId = state.queryParameter(u"threadId").value_or(QString());
  const QString runId = state.queryParameter(u"runId").value_or(QString());
  if (threadId.isEmpty() || runId.isEmpty()) {
    return std::nullopt;
  }
  return RemotePairingScope{state.queryParameter(u"projectId").value_or(QString()), threadId, runId};
}

// Converts to the viewer's time zone first, so the date may differ from the stored one: 20:30 UTC
// on the 5th reads 04:30 on the 6th at UTC+8. The date follows the default locale, while the time
// keeps the 24-hour pattern in every language.
QString formatRemoteTimestamp(const QDateTime& time) {
  const QDateTime local = time.toLocalTime();
  const QLocale locale;
  return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), QStringLiteral("HH:mm"));
}

namespace {

// Looks up a text without a fallback, so the key has to exist in the text table.
QString keyText(const QWidget* context, const char* key, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), std::nullopt, args);
}

// For shared keys, with a fallback text. The fallback is decoded as UTF-8 because callers pass
// Chinese literals, whereas keys are plain ASCII.
QString commonText(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

}  // namespace

RemoteControlSettingsPage::RemoteControlSettingsPage(std::optional<RemotePairingScope> pairingScope, QWidget* parent)
    : ConsumerWidget(parent), scope_(std::move(pairingScope)) {
  setObjectName(QStringLiteral("remote_control_settings_page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  setupHeader(outer);
  QVBoxLayout* column = nullptr;
  outer->addWidget(parts::scrollColumn(this, 840, 24, &column, nullptr), 1);
  // The pairing widgets are created only with a scope. Code that touches them must therefore sit
  // behind a scope_ test, as in updateView().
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
  // Nothing awaits the task here; the outcome reaches the view through loadState_, devices_ and
  // loadFailure_.
  connect(refresh_, &QToolButton::clicked, this, [this] { (void)loadDevices(); });
  actions->addWidget(refresh_);
}

void RemoteControlSettingsPage::setupPairingCard(QVBoxLayout* column) {
  QVBoxLayout* inner = nullptr;
  auto* card = parts::card(column->parentWidget(), 20, &inner);
  card->setObjectName(QStringLiteral("remote_control_pairing_card"));
  inner->setSpacing(6);
  auto* headingRow = new QHBoxLayout;
  headingRow->setSpacing(10);
  headingRow->addWidget(parts::iconLabel(card, QStringLiteral("qr_code_2"), 24, parts::IconTone::primary));
  pairingTitle_ = parts::textLabel(card, TextRole::titleMedium);
  headingRow->addWidget(pairingTitle_, 1);
  inner->addLayout(headingRow);
  pairingDescription_ = parts::textLabel(card, TextRole::bodyMedium, "secondary");
  inner->addWidget(pairingDescription_);

  // Code, expiry and copy buttons share one container, so showPairing() can show or hide them
  // together. It starts hidden because no challenge exists yet.
  pairingShown_ = new QWidget(card);
  auto* shown = new QVBoxLayout(pairingShown_);
  shown->setContentsMargins(0, 12, 0, 4);
  shown->setSpacing(6);
  pairingCode_ = new QLabel(pairingShown_);
  pairingCode_->setObjectName(QStringLiteral("remote_control_pairing_code"));
  pairingCode_->setAlignment(Qt::AlignHCenter);
  pairingCode_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  core::theme::setVariant(pairingCode_, "tone", "primary");
  // The font is derived from the theme and its text scale, so it is computed again on each theme
  // change. Set only once, it would keep the old size and family.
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
  copies->setSpacing(8);
  copies->addStretch(1);
  copyCode_ = parts::button(pairingShown_, "text", QStringLiteral("content_copy"));
  copyCode_->setObjectName(QStringLiteral("remote_control_copy_pairing_code"));
  // Reads pairing_ at click time instead of capturing the code, so after a replacement the button
  // copies the new value.
  connect(copyCode_, &QPushButton::clicked, this, [this] {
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
  // The spinner is a child of the button but in no layout, so showPairing() has to position it by
  // hand.
  auto* spinner = new parts::BusySpinner(18, parts::IconTone::primary, create_);
  spinner->setOnPrimary(true);
  createSpinner_ = spinner;
  createSpinner_->hide();
  inner->addWidget(create_);
  column->addWidget(card);
}

void RemoteControlSettingsPage::setupDevices(QVBoxLayout* column) {
  QWidget* host = column->parentWidget();
  devicesTitle_ = parts::textLabel(host, TextRole::titleMedium);
  column->addWidget(devicesTitle_);
  column->addSpacing(8);
  devicesDescription_ = parts::textLabel(host, TextRole::bodyMedium, "secondary");
  column->addWidget(devicesDescription_);
  column->addSpacing(12);
  // The rows get a container and layout of their own, which lets showDevices() clear them without
  // removing the title and description above.
  auto* devices = new QWidget(host);
  devicesColumn_ = new QVBoxLayout(devices);
  devicesColumn_->setContentsMargins(0, 0, 0, 0);
  devicesColumn_->setSpacing(8);
  column->addWidget(devices);
}

// The first load starts here and not in the constructor, because loadDevices() reads the gateway
// from a provider, which takes an attached scope.
void RemoteControlSettingsPage::attachedToScope() { (void)loadDevices(); }

// Fetches the list and records the outcome in loadState_. A failure leaves devices_ as it was, but
// showDevices() tests the state first and shows the error card in place of the old rows.
QCoro::Task<void> RemoteControlSettingsPage::loadDevices() {
  QPointer<RemoteControlSettingsPage> self(this);
  loadState_ = LoadState::loading;
  scheduleUpdate();
  RemoteControlGateway* gateway = read(remoteControlGatewayProvider);
  try {
    auto devices = co_await gateway->listDevices();
    // The result is held in a local until this test has passed, since assigning to devices_ after
    // the page is gone would write to freed memory.
    if (!self) co_return;
    devices_ = std::move(devices);
    loadState_ = LoadState::ready;
  } catch (...) {
    if (!self) co_return;
    // The message is taken inside the handler, because std::current_exception() is empty once the
    // handler has been left.
    loadFailure_ = core::services::publicErrorMessage(std::current_exception());
    loadState_ = LoadState::failed;
  }
  scheduleUpdate();
}

// Requests a pairing challenge for the page's scope. The flag is set before the first wait, so a
// second click during a running call returns at once.
QCoro::Task<void> RemoteControlSettingsPage::createPairing() {
  if (!scope_ || creatingPairing_) co_return;
  QPointer<RemoteControlSettingsPage> self(this);
  creatingPairing_ = true;
  scheduleUpdate();
  RemoteControlGateway* gateway = read(remoteControlGatewayProvider);
  auto& feedback = read(core::feedback::appFeedbackProvider.notifier());
  // The draft comes from attempts_, which hears about the outcome only through succeeded(). A
  // failed call is not reported to it, so the next draftFor() can tell the two cases apart.
  const RemotePairingDraft draft = attempts_.draftFor(*scope_, *gateway);
  try {
    auto challenge = co_await gateway->createPairing(draft);
    if (!self) co_return;
    // Replaced only when the call has succeeded; if asking for a new code fails, the previous one
    // stays on display.
    pairing_ = std::move(challenge);
    attempts_.succeeded();
  } catch (...) {
    if (!self) co_return;
    feedback.error(core::services::publicErrorMessage(std::current_exception()));
  }
  // Reached after success and after failure alike, so the button becomes usable again in both
  // cases.
  creatingPairing_ = false;
  scheduleUpdate();
}

void RemoteControlSettingsPage::copyValue(const QString& value) {
  QApplication::clipboard()->setText(value);
  read(core::feedback::appFeedbackProvider.notifier()).success(keyText(this, "remote_control.copy.success"));
}

// Asks for confirmation, revokes the device, then reloads the list. The device is taken by value
// because the coroutine outlives the click, and devices_ may be replaced during any of its waits.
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
  // Only an explicit yes goes on. An empty result is treated like a refusal.
  if (!self || confirmed != std::optional<bool>(true)) co_return;
  // The mark is kept by id in the page and not on the button, because every update builds the rows
  // anew and would lose it.
  revokingDeviceIds_.insert(device.deviceId);
  scheduleUpdate();
  RemoteControlGateway* gateway = read(remoteControlGatewayProvider);
  auto& feedback = read(core::feedback::appFeedbackProvider.notifier());
  // Carries the outcome out of the try block. The success message and the reload run after it, so
  // an error in them cannot be reported as a failed revocation.
  bool revoked = false;
  try {
    (void)co_await gateway->revokeDevice(device.deviceId);
    revoked = true;
  } catch (...) {
    if (self) feedback.error(core::services::publicErrorMessage(std::current_exception()));
  }
  if (!self) co_return;
  if (revoked) {
    feedback.success(keyText(this, "remote_control.revoke.success"));
    // The id stays marked until the reload has ended, so no update in between offers the revoke
    // button for this device again. loadDevices() handles its own request errors, so the mark is
    // removed even if the reload fails.
    co_await loadDevices();
    // The reload is another wait, so the page has to be tested once more before the set is
    // changed.
    if (!self) co_return;
  }
  revokingDeviceIds_.remove(device.deviceId);
  scheduleUpdate();
}

// Watching the i18n provider makes a language change run this again. Texts therefore belong here
// or in the two show methods; set in the constructor, they would stay in the first language.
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

// Brings the pairing card in line with pairing_ and creatingPairing_. It may run only when the
// page has a scope, since the labels do not exist otherwise.
void RemoteControlSettingsPage::showPairing() {
  pairingTitle_->setText(keyText(this, "remote_control.pairing.title"));
  pairingDescription_->setText(keyText(this, "remote_control.pairing.description"));
  pairingShown_->setVisible(pairing_.has_value());
  if (pairing_) {
    // QLabel::setText may take markup-like input for rich text, so the received code goes through
    // the plain-text helper.
    core::widgets::setPlainText(pairingCode_, pairing_->pairingCode);
    pairingCode_->setAccessibleName(pairing_->pairingCode);
    // The expiry is optional; without one the sentence is filled with an empty time.
    pairingExpiry_->setText(keyText(this, "remote_control.pairing.expires",
                               {{"time", pairing_->expiresAt ? formatRemoteTimestamp(*pairing_->expiresAt) : QString()}}));
  }
  copyCode_->setText(keyText(this, "remote_control.pairing.copy_code"));
  copyId_->setText(keyText(this, "remote_control.pairing.copy_id"));
  // Three cases: no text while a call runs, "replace" when a code is already shown, otherwise
  // "create".
  create_->setText(creatingPairing_ ? QString()
                   : pairing_      ? keyText(this, "remote_control.pairing.replace")
                                   : keyText(this, "remote_control.pairing.create"));
  // Set separately from the visible text, which is empty during a call; a screen reader would
  // otherwise meet a button without a name.
  create_->setAccessibleName(pairing_ ? keyText(this, "remote_control.pairing.replace") : keyText(this, "remote_control.pairing.create"));
  create_->setEnabled(!creatingPairing_);
  // The spinner stands in for the button's text and icon while the call runs.
  createSpinner_->move((create_->width() - createSpinner_->width()) / 2,
                       (create_->height() - createSpinner_->height()) / 2);
  createSpinner_->setVisible(creatingPairing_);
}

// Rebuilds the device area from scratch on every update. The order of the tests matters: loading
// and failure come before the empty test, so an empty devices_ is reported as "no devices" only
// after a successful load.
void RemoteControlSettingsPage::showDevices() {
  parts::clearLayout(devicesColumn_);
  QWidget* host = devicesColumn_->parentWidget();
  // A refresh also passes through here, so rows from an earlier load give way to the spinner until
  // the new answer arrives.
  if (loadState_ == LoadState::loading) {
    devicesColumn_->addSpacing(24);
    devicesColumn_->addWidget(new parts::BusySpinner(32, parts::IconTone::primary, host), 0, Qt::AlignHCenter);
    return;
  }
  if (loadState_ == LoadState::failed) {
    QVBoxLayout* column = nullptr;
    auto* card = parts::card(host, 16, &column);
    card->setObjectName(QStringLiteral("remote_control_devices_failed"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(parts::iconLabel(card, QStringLiteral("error"), 24, parts::IconTone::error), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    auto* title = parts::textLabel(card, TextRole::titleSmall);
    title->setText(keyText(this, "remote_control.devices.load_failed"));
    auto* message = parts::textLabel(card, TextRole::bodySmall, "secondary");
    message->setText(loadFailure_);
    lines->addWidget(title);
    lines->addWidget(message);
    row->addLayout(lines, 1);
    auto* retry = parts::button(card, "text");
    retry->setObjectName(QStringLiteral("remote_control_retry"));
    retry->setText(commonText(this, "common.retry", "重试"));
    retry->setAccessibleName(retry->text());
    connect(retry, &QPushButton::clicked, this, [this] { (void)loadDevices(); });
    row->addWidget(retry, 0, Qt::AlignVCenter);
    column->addLayout(row);
    devicesColumn_->addWidget(card);
    return;
  }
  if (devices_.isEmpty()) {
    auto* card = parts::emptyCard(host, 20, QStringLiteral("devices_other"), 36, 8,
                                  keyText(this, "remote_control.devices.empty"));
    card->setObjectName(QStringLiteral("remote_control_devices_empty"));
    devicesColumn_->addWidget(card);
    return;
  }
  for (const auto& device : devices_) {
    QVBoxLayout* column = nullptr;
    auto* card = parts::card(host, 14, &column);
    card->setObjectName(core::debug::MCPDebugKeys::remoteControlDevice(device.deviceId));
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(parts::iconLabel(card, device.isOnline() ? QStringLiteral("devices") : QStringLiteral("devices_other"),
                                    28, device.isOnline() ? parts::IconTone::primary : parts::IconTone::variant),
                   0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* title = parts::textLabel(card, TextRole::titleSmall);
    title->setText(device.label());
    auto* subtitle = parts::textLabel(card, TextRole::bodySmall, "secondary");
    // A device without a last-seen time gets the "never" text in place of a date.
    const QString lastSeen = device.lastSeenAt ? formatRemoteTimestamp(*device.lastSeenAt)
                                               : keyText(this, "remote_control.time.never");
    // The keys are put together from a fixed prefix and a word from the device, so each word that
    // platformKey() or presenceWord() can return needs its own entry in the text table.
    subtitle->setText(core::i18n::tr(this, QStringLiteral("remote_control.platform.") + device.platformKey()) +
                      QStringLiteral(" · ") +
                      core::i18n::tr(this, QStringLiteral("remote_control.presence.") + device.presenceWord()) +
                      QLatin1Char('\n') + keyText(this, "remote_control.devices.last_seen", {{"time", lastSeen}}));
    lines->addWidget(title);
    lines->addWidget(subtitle);
    row->addLayout(lines, 1);
    // A revoked device keeps its row but shows a plain icon where the others have the revoke
    // button, so it cannot be revoked twice from here.
    if (device.isRevoked()) {
      row->addWidget(parts::iconLabel(card, QStringLiteral("block"), 24, parts::IconTone::variant), 0, Qt::AlignVCenter);
    } else {
      auto* revokeButton = parts::iconButton(card, QStringLiteral("link_off"),
                                             core::debug::MCPDebugKeys::remoteControlRevoke(device.deviceId));
      const QString revokeText = keyText(this, "remote_control.revoke.action");
      revokeButton->setToolTip(revokeText);
      revokeButton->setAccessibleName(revokeText);
      const bool revoking = revokingDeviceIds_.contains(device.deviceId);
      revokeButton->setEnabled(!revoking);
      // The icon is removed so that it does not show behind the spinner. The next rebuild creates
      // a new button with its icon, so nothing has to be restored.
      if (revoking) {
        revokeButton->setIcon(QIcon());
        auto* spinner = new parts::BusySpinner(18, parts::IconTone::primary, revokeButton);
        spinner->move(6, 6);
      }
      // The lambda holds its own copy of the device. A reference to the loop variable would dangle
      // once devices_ is replaced by a reload.
      connect(revokeButton, &QToolButton::clicked, this, [this, device] { (void)revoke(device); });
      row->addWidget(revokeButton, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
    devicesColumn_->addWidget(card);
  }
}

}  // namespace features::llm
