/*
 * Builds one settings page as a stack of four bodies and keeps it in step with the providers it
 * watches. updateView picks the body from the profile scope and the voice identity state, and
 * calls rebuildCards when the state or the account name differs from what the cards were last
 * built from. Cards are thrown away and built anew rather than patched, except for the owner
 * capability card. User actions go the other way: a click reaches the controller found by
 * controller(), and changes are awaited as QCoro tasks, with the page checked for destruction
 * after each wait.
 */
#include "features/identity/presentation/voice_guest_settings_page.h"
#include "core/widgets/plain_text.h"
#include "features/identity/presentation/identity_page_frame.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "features/auth/domain/auth_status_provider.h"
#include "features/identity/presentation/owner_capability_card.h"
#include "features/identity/presentation/voice_enrollment_dialog.h"
#include "features/identity/presentation/voice_section_card.h"

#include <algorithm>

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::identity {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Indexes into body_. They must match the order in which the constructor adds the bodies, since
// updateView and bodyState address the stack by number alone; a body inserted in between means
// renumbering here.
constexpr int kBodyProfileLoading = 0;
constexpr int kBodyLoading = 1;
constexpr int kBodyFailed = 2;
constexpr int kBodyCards = 3;

// Maps an install state to the translation key of its status line. States without a case of their
// own fall to the default and read as unavailable, so a newly added enum value shows that text
// until it gets a case.
QString modelStatusKey(VoiceIdentityModelInstallState state) {
  switch (state) {
    case VoiceIdentityModelInstallState::notInstalled:
      return QStringLiteral("settings.voice_guest.model.missing");
    case VoiceIdentityModelInstallState::downloading:
      return QStringLiteral("settings.voice_guest.model.downloading");
    case VoiceIdentityModelInstallState::verifying:
      return QStringLiteral("settings.voice_guest.model.verifying");
    case VoiceIdentityModelInstallState::probing:
      return QStringLiteral("settings.voice_guest.model.probing");
    case VoiceIdentityModelInstallState::active:
      return QStringLiteral("settings.voice_guest.model.active");
    case VoiceIdentityModelInstallState::reenrollmentRequired:
      return QStringLiteral("settings.voice_guest.model.reenroll");
    default:
      return QStringLiteral("settings.voice_guest.model.unavailable");
  }
}

}  // namespace

// Creates the fixed frame and its connections only. Titles, tooltips and button texts are set in
// updateView, and apart from the capability card the card column stays empty until the first
// rebuildCards.
VoiceGuestSettingsPage::VoiceGuestSettingsPage(VoiceGuestNavigation navigation, QWidget* parent)
    : ConsumerWidget(parent), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("voice_guest_settings_page"));
  auto* column = pageColumn(this);

  const auto titleBar = addPageTitleBar(this, column);
  title_ = titleBar.title;
  refresh_ = voiceToolButton(titleBar.bar, QStringLiteral("refresh"));
  refresh_->setObjectName(QStringLiteral("voice_protection_retry"));
  // The controller is looked up at each click instead of being captured, because it depends on the
  // current profile scope; without a scope the click does nothing.
  connect(refresh_, &QToolButton::clicked, this, [this] {
    if (auto* c = controller()) {
      c->reload();
    }
  });
  titleBar.row->addWidget(refresh_);

  body_ = new QStackedWidget(this);
  profileLoading_ = liveText(nullptr, QStringLiteral("voice_guest_profile_loading"));
  body_->addWidget(centred(profileLoading_));
  loading_ = liveText(nullptr, QStringLiteral("voice_guest_loading"));
  body_->addWidget(centred(loading_));
  const auto failed = addRetryState(body_, QStringLiteral("voice_guest_load_failed"), QStringLiteral("voice_guest_retry"));
  failedText_ = failed.message;
  retry_ = failed.retry;
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* c = controller()) {
      c->reload();
    }
  });

  const auto cards = addCardColumnState(body_, 14);
  cards_ = cards.content;
  cardColumn_ = cards.column;
  column->addWidget(body_, 1);

  // Kept across rebuilds: it follows the available tools on its own.
  ownerCapability_ = new OwnerCapabilityCard(cards_);
}

// Reports the visible body by name, read from the stack itself, so it can't drift from what is on
// screen.
QString VoiceGuestSettingsPage::bodyState() const {
  switch (body_->currentIndex()) {
    case kBodyProfileLoading:
      return QStringLiteral("profile_loading");
    case kBodyLoading:
      return QStringLiteral("loading");
    case kBodyFailed:
      return QStringLiteral("failed");
    default:
      return QStringLiteral("cards");
  }
}

// Returns null while the widget has no provider scope or no profile scope is known, so callers
// have to check. It relies on scope_ as last stored by updateView. The pointer refers to an object
// reached through the provider container, which the page doesn't own or delete.
VoiceIdentityPageController* VoiceGuestSettingsPage::controller() {
  if (scope() == nullptr || !scope_) {
    return nullptr;
  }
  return &scope()->read(voiceIdentityPageProvider(*scope_).notifier());
}

// Decides in a fixed order: no profile scope, then loading, then no identity, and otherwise the
// cards. The scope test has to come first because the voice identity provider is keyed by *scope_,
// which can't be read when empty.
void VoiceGuestSettingsPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  scope_ = watch(core::services::profileIdentityScopeProvider);
  const auto status = watch(auth::authStatusProvider);
  title_->setText(voiceText(table, QStringLiteral("settings.voice_guest.title")));
  const QString refreshTip = voiceText(table, QStringLiteral("common.refresh"));
  refresh_->setToolTip(refreshTip);
  refresh_->setAccessibleName(refreshTip);
  refresh_->setEnabled(scope_.has_value());
  retry_->setText(voiceText(table, QStringLiteral("common.retry")));
  if (!scope_) {
    setLive(profileLoading_, voiceText(table, QStringLiteral("settings.voice_guest.profile_loading")));
    body_->setCurrentIndex(kBodyProfileLoading);
    // Forgetting the shown state on leaving the cards makes the next visit rebuild them, even if
    // the same state comes back: an empty optional compares unequal to any state.
    shown_.reset();
    return;
  }
  const auto state = watch(voiceIdentityPageProvider(*scope_));
  if (state.phase == VoiceIdentityPhase::loading) {
    setLive(loading_, voiceText(table, QStringLiteral("settings.voice_guest.loading")));
    body_->setCurrentIndex(kBodyLoading);
    shown_.reset();
    return;
  }
  // An error leads to the failed body only when there is no identity to show. If an identity is
  // present along with an error, the cards stay up and rebuildCards puts the error at their top.
  if (!state.identity) {
    setLive(failedText_, state.error ? *state.error : voiceText(table, QStringLiteral("settings.voice_guest.load_failed")));
    body_->setCurrentIndex(kBodyFailed);
    shown_.reset();
    return;
  }
  // The name is empty for as long as the sign-in status has no value. Once it arrives, it differs
  // from shownAccount_ and triggers a rebuild although the voice state is unchanged.
  const auto value = status.valueOrNone();
  const QString account = value ? value->displayName : QString();
  body_->setCurrentIndex(kBodyCards);
  // Rebuilding only on a difference keeps the existing widgets, and with them keyboard focus, when
  // updateView runs for an unrelated reason.
  if (shown_ != state || shownAccount_ != account) {
    rebuildCards(table, state, account);
  }
}

void VoiceGuestSettingsPage::rebuildCards(const std::optional<core::i18n::I18nService>& table,
                                          const VoiceIdentityPageState& state, const QString& accountName) {
  shown_ = state;
  shownAccount_ = accountName;
  // The capability card must leave the layout before the loop below, which deletes the widget of
  // each item it takes out; it is added again further down. On the first run it isn't in the
  // layout yet, and removing it has no effect.
  cardColumn_->removeWidget(ownerCapability_);
  // takeAt passes ownership of the layout item to the caller, hence the delete, while the widget
  // inside is a separate object. The trailing stretch is an item without a widget, so widget() is
  // null for it.
  while (auto* item = cardColumn_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      // Deletion is deferred because a rebuild may be set off by a click on one of these very
      // widgets, whose signal could still be running. Hiding it first takes the old card off the
      // screen at once instead of leaving it over the new ones until the event loop deletes it.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  if (state.error) {
    cardColumn_->addWidget(errorSummary(*state.error));
  }
  cardColumn_->addWidget(profileCard(table, accountName));
  cardColumn_->addWidget(protectionCard(table, state));
  cardColumn_->addWidget(modelCard(table, state));
  cardColumn_->addWidget(ownerVoiceCard(table, state));
  cardColumn_->addWidget(ownerCapability_);
  cardColumn_->addWidget(guestSection(table, state));
  cardColumn_->addWidget(dataSafetyCard(table, state));
  cardColumn_->addStretch(1);
}

// Shows the error both as visible text and as the accessible name of a frame with the alert role,
// so assistive technology gets the message from the frame itself.
QWidget* VoiceGuestSettingsPage::errorSummary(const QString& message) {
  auto* summary = new QFrame(cards_);
  summary->setObjectName(QStringLiteral("voice_error_summary"));
  core::widgets::setAccessibleRole(summary, QAccessible::AlertMessage);
  summary->setAccessibleName(message);
  auto* row = new QHBoxLayout(summary);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(voiceIconLabel(summary, QStringLiteral("error_outline"), 22, QStringLiteral("error")), 0, Qt::AlignTop);
  row->addWidget(voiceBodyText(summary, message), 1);
  // The selectors carry the object name, so the colours reach this frame and the labels within it
  // but no other QFrame. HexArgb writes the alpha channel too, which a plain name() would drop.
  core::theme::onThemeChange(summary, [summary] {
    const auto& scheme = ThemeContextX::scheme(summary);
    summary->setStyleSheet(QStringLiteral("QFrame#voice_error_summary { background: %1; border-radius: 12px; }"
                                          "QFrame#voice_error_summary QLabel { color: %2; }")
                               .arg(toQColor(scheme.errorContainer).name(QColor::HexArgb),
                                    toQColor(scheme.onErrorContainer).name(QColor::HexArgb)));
  });
  return summary;
}

QWidget* VoiceGuestSettingsPage::profileCard(const std::optional<core::i18n::I18nService>& table,
                                             const QString& accountName) {
  auto* card = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.profile.title")),
                                    QStringLiteral("computer"), cards_);
  card->setObjectName(QStringLiteral("voice_profile_card"));
  card->body()->addWidget(voiceBodyText(
      card, voiceText(table, QStringLiteral("settings.voice_guest.profile.account"), {{QStringLiteral("name"), accountName}})));
  card->body()->addWidget(voiceBodyText(card, voiceText(table, QStringLiteral("settings.voice_guest.local_only"))));
  auto* desc = voiceBodyText(card, voiceText(table, QStringLiteral("settings.voice_guest.profile.desc")));
  desc->setProperty("tone", QStringLiteral("secondary"));
  card->body()->addWidget(desc);
  return card;
}

QWidget* VoiceGuestSettingsPage::protectionCard(const std::optional<core::i18n::I18nService>& table,
                                                const VoiceIdentityPageState& state) {
  auto* card = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.protection.section")),
                                    QStringLiteral("security"), cards_);
  // Protection details may be absent from the identity; that counts as off, for the subtitle as
  // well as for the switch.
  const bool enabled = state.identity->protection && state.identity->protection->enabled;
  auto* row = new QHBoxLayout();
  auto* texts = new QVBoxLayout();
  texts->addWidget(new QLabel(voiceText(table, QStringLiteral("settings.voice_guest.protection.title")), card));
  auto* subtitle = voiceBodyText(card, voiceText(table, enabled ? QStringLiteral("settings.voice_guest.protection.on")
                                                                : QStringLiteral("settings.voice_guest.protection.off")));
  subtitle->setProperty("tone", QStringLiteral("secondary"));
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  auto* toggle = new QCheckBox(card);
  toggle->setObjectName(QStringLiteral("voice_protection_switch"));
  toggle->setAccessibleName(voiceText(table, QStringLiteral("settings.voice_guest.protection.title")));
  toggle->setChecked(enabled);
  // Locked while a change is running, so a second one can't be started from here; the rebuild that
  // follows the next phase unlocks it.
  toggle->setEnabled(state.phase != VoiceIdentityPhase::mutating);
  // clicked fires for user action only, whereas toggled would also fire for a setChecked call in
  // code. QCoro tasks start running when called, so the returned task can be dropped here.
  connect(toggle, &QCheckBox::clicked, this, [this](bool checked) { setProtection(checked); });
  row->addWidget(toggle, 0, Qt::AlignVCenter);
  card->body()->addLayout(row);
  return card;
}

QWidget* VoiceGuestSettingsPage::modelCard(const std::optional<core::i18n::I18nService>& table,
                                           const VoiceIdentityPageState& state) {
  auto* card = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.model.title")),
                                    QStringLiteral("memory"), cards_);
  card->setObjectName(QStringLiteral("voice_model_card"));
  const auto& model = *state.identity->model;
  auto* status = voiceBodyText(card, voiceText(table, modelStatusKey(model.installState)));
  status->setObjectName(QStringLiteral("voice_model_status"));
  core::widgets::setAccessibleRole(status, QAccessible::AlertMessage);
  status->setAccessibleName(status->text());
  card->body()->addWidget(status);
  // The total must be above zero because it is the divisor below; with an unknown or zero total no
  // bar is shown, just the status text.
  if (state.download && state.download->totalBytes > 0) {
    auto* bar = new QProgressBar(card);
    bar->setObjectName(QStringLiteral("voice_model_progress"));
    // The bar counts in thousandths since QProgressBar takes int values, which large byte counts
    // could exceed. With 30 of 120 million bytes, part is 0.25 and the value 250; a downloaded
    // count above the total is clamped to 1.0 and gives 1000.
    bar->setRange(0, 1000);
    const double part = static_cast<double>(state.download->downloadedBytes) / static_cast<double>(state.download->totalBytes);
    bar->setValue(static_cast<int>(std::clamp(part, 0.0, 1.0) * 1000));
    bar->setTextVisible(false);
    bar->setAccessibleName(status->text());
    card->body()->addWidget(bar);
  }
  // Offered in every state but active, reenrollmentRequired included. It can be pressed only when
  // no change is running and the model id is more than blanks.
  if (model.installState != VoiceIdentityModelInstallState::active) {
    auto* download = voiceIconButton(card, QStringLiteral("download"), QStringLiteral("filled"), QStringLiteral("onPrimary"));
    download->setObjectName(QStringLiteral("voice_identity_model_download"));
    download->setText(voiceText(table, QStringLiteral("settings.voice_guest.model.download")));
    download->setEnabled(state.phase != VoiceIdentityPhase::mutating && !core::utils::trimmed(model.modelId).isEmpty());
    connect(download, &QPushButton::clicked, this, [this] { downloadModel(); });
    card->body()->addWidget(download, 0, Qt::AlignLeft);
  }
  return card;
}

QWidget* VoiceGuestSettingsPage::ownerVoiceCard(const std::optional<core::i18n::I18nService>& table,
                                                const VoiceIdentityPageState& state) {
  auto* card = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.owner.title")),
                                    QStringLiteral("person"), cards_);
  card->setObjectName(QStringLiteral("voice_owner_card"));
  card->body()->addWidget(voiceBodyText(card, voiceText(table, QStringLiteral("settings.voice_guest.owner.desc"))));
  // state.templates mixes records of the owner and of guests, so the owner's are picked out first;
  // the list and the empty text both depend on this filtered result.
  QList<VoiceTemplateRecord> owner;
  for (const auto& record : state.templates) {
    if (record.subject == VoiceIdentitySubjectKind::owner) {
      owner.append(record);
    }
  }
  if (owner.isEmpty()) {
    card->body()->addWidget(voiceBodyText(card, voiceText(table, QStringLiteral("settings.voice_guest.owner.empty"))));
  } else {
    card->body()->addWidget(voiceTemplateList(card, *scope_, state, owner));
  }
  auto* enroll = voiceIconButton(card, QStringLiteral("mic"), QStringLiteral("tonal"));
  enroll->setObjectName(QStringLiteral("voice_owner_enroll_template"));
  enroll->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner.enroll")));
  // Recording a new template needs an active model, so the button stays disabled during download,
  // verification and probing, and also while another change is running.
  enroll->setEnabled(state.identity->model->installState == VoiceIdentityModelInstallState::active &&
                     state.phase != VoiceIdentityPhase::mutating);
  // Copied into the click handler, so the dialog opens for the scope this card was built with and
  // not for whatever scope_ holds by then.
  const auto scope = *scope_;
  connect(enroll, &QPushButton::clicked, this,
          [this, scope] { VoiceEnrollmentDialog::show(this, scope, VoiceIdentitySubjectKind::owner); });
  card->body()->addWidget(enroll, 0, Qt::AlignLeft);
  return card;
}

QWidget* VoiceGuestSettingsPage::guestSection(const std::optional<core::i18n::I18nService>& table,
                                              const VoiceIdentityPageState& state) {
  auto* card = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.guests.title"),
                                              {{QStringLiteral("count"), QString::number(state.guests.size())}}),
                                    QStringLiteral("group"), cards_);
  card->setObjectName(QStringLiteral("voice_guest_section"));
  auto* add = voiceIconButton(card, QStringLiteral("person_add"), QStringLiteral("tonal"));
  add->setObjectName(QStringLiteral("voice_guest_add"));
  add->setText(voiceText(table, QStringLiteral("settings.voice_guest.guest.add")));
  add->setEnabled(state.phase != VoiceIdentityPhase::mutating);
  const auto scope = *scope_;
  // std::nullopt in place of a guest marks this as adding a new one; no existing record is passed.
  connect(add, &QPushButton::clicked, this, [this, scope] { editGuest(this, scope, std::nullopt); });
  card->setAction(add);
  if (state.guests.isEmpty()) {
    card->body()->addWidget(voiceBodyText(card, voiceText(table, QStringLiteral("settings.voice_guest.guest.empty"))));
  }
  for (const auto& guest : state.guests) {
    card->body()->addWidget(guestRow(table, state, guest));
  }
  return card;
}

QWidget* VoiceGuestSettingsPage::guestRow(const std::optional<core::i18n::I18nService>& table,
                                          const VoiceIdentityPageState& state, const ProfileGuest& guest) {
  const bool active = guest.isActive();
  // Counts the templates recorded for this guest by comparing ids across the shared list. If three
  // records carry the ids A, B and A, the row of guest A shows 2.
  int templates = 0;
  for (const auto& record : state.templates) {
    templates += record.guestId == guest.guestId ? 1 : 0;
  }
  const QString statusText = voiceText(table, active ? QStringLiteral("settings.voice_guest.guest.active")
                                                     : QStringLiteral("settings.voice_guest.guest.revoked"));
  const core::i18n::I18nArgs counts{{QStringLiteral("templates"), QString::number(templates)},
                                    {QStringLiteral("knowledge"), QString::number(guest.grants.size())}};
  // A remark of nothing but blanks is left out, which avoids an empty first line; the subtitle
  // therefore has two entries, status and summary, or three with a remark.
  QStringList lines;
  if (!core::utils::trimmed(guest.remark).isEmpty()) {
    lines << guest.remark;
  }
  lines << statusText << voiceText(table, QStringLiteral("settings.voice_guest.guest.summary"), counts);

  auto* row = new QPushButton(cards_);
  row->setObjectName(core::debug::MCPDebugKeys::voiceGuestRow(guest.guestId));
  row->setProperty("variant", QStringLiteral("text"));
  row->setCursor(Qt::PointingHandCursor);
  // The accessible sentence reuses the two counts and adds name and status on a copy, so a screen
  // reader gets the row's main facts in one phrase.
  auto args = counts;
  args.emplace_back(QStringLiteral("name"), guest.displayName);
  args.emplace_back(QStringLiteral("status"), statusText);
  row->setAccessibleName(voiceText(table, QStringLiteral("settings.voice_guest.guest.semantics"), args));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(8, 8, 8, 8);
  line->setSpacing(12);
  line->addWidget(voiceIconLabel(row, active ? QStringLiteral("person") : QStringLiteral("person_off"), 24,
                                 active ? QStringLiteral("primary") : QStringLiteral("onSurfaceVariant")),
                  0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* name = core::widgets::plainLabel(guest.displayName, row);
  core::theme::setTextRole(name, core::theme::TextRole::titleSmall);
  texts->addWidget(name);
  auto* subtitle = core::widgets::plainLabel(lines.mid(0, 4).join(u'\n'), row);
  subtitle->setWordWrap(true);
  subtitle->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(subtitle, core::theme::TextRole::bodySmall);
  texts->addWidget(subtitle);
  line->addLayout(texts, 1);
  line->addWidget(voiceIconLabel(row, QStringLiteral("chevron_right"), 22, QStringLiteral("onSurfaceVariant")));
  row->setMinimumHeight(row->sizeHint().height() + 16);
  row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  // The id is copied because guest is a reference into a state that may be gone by the time of the
  // click. navigation_.push can be empty, as it is with the default navigation, and then the row
  // does nothing.
  const QString id = guest.guestId;
  connect(row, &QPushButton::clicked, this, [this, id] {
    if (navigation_.push) {
      navigation_.push(guestDetailLocation(id));
    }
  });
  return row;
}

QWidget* VoiceGuestSettingsPage::dataSafetyCard(const std::optional<core::i18n::I18nService>& table,
                                                const VoiceIdentityPageState& state) {
  auto* card = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.data.title")),
                                    QStringLiteral("lock"), cards_);
  card->body()->addWidget(voiceBodyText(card, voiceText(table, QStringLiteral("settings.voice_guest.data.desc"))));
  auto* clear = voiceIconButton(card, QStringLiteral("cleaning_services"), QString());
  clear->setObjectName(QStringLiteral("voice_template_clear"));
  clear->setText(voiceText(table, QStringLiteral("settings.voice_guest.clear.action")));
  // Needs at least one template, whether the owner's or a guest's, and no running change.
  clear->setEnabled(!state.templates.isEmpty() && state.phase != VoiceIdentityPhase::mutating);
  connect(clear, &QPushButton::clicked, this, [this] { clearAll(); });
  card->body()->addWidget(clear, 0, Qt::AlignLeft);
  return card;
}

// Shared path of setProtection and downloadModel: find the controller, start the change, wait,
// then report with the given keys. The callable and both keys are taken by value so that they live
// in the coroutine frame across the wait; references to a caller's temporaries would dangle.
QCoro::Task<void> VoiceGuestSettingsPage::runChange(
    std::function<QCoro::Task<void>(VoiceIdentityPageController&)> change, QString failedKey, QString doneKey) {
  // The page can be closed while the change runs. The QPointer turns null in that case, and the
  // coroutine ends without touching any member or reporting on a page that is gone.
  QPointer<VoiceGuestSettingsPage> self(this);
  auto* c = controller();
  if (c == nullptr) {
    co_return;
  }
  auto* container = scope();
  auto work = change(*c);
  std::exception_ptr failure;
  co_await awaitChange(std::move(work), failure);
  if (!self) {
    co_return;
  }
  reportVoiceOutcome(this, *container, failure, failedKey, doneKey);
}

// Not a coroutine itself: it hands back the task of runChange. The flag is captured by value in
// the lambda.
QCoro::Task<void> VoiceGuestSettingsPage::setProtection(bool enabled) {
  return runChange([enabled](VoiceIdentityPageController& c) { return c.setProtection(enabled); },
                   QStringLiteral("settings.voice_guest.conflict"), QStringLiteral("settings.voice_guest.saved"));
}

QCoro::Task<void> VoiceGuestSettingsPage::downloadModel() {
  return runChange([](VoiceIdentityPageController& c) { return c.downloadModel(); },
                   QStringLiteral("settings.voice_guest.model.failed"),
                   QStringLiteral("settings.voice_guest.model.complete"));
}

// Asks for confirmation before anything is cleared, so it has two waits and checks the page after
// each. It doesn't go through runChange because it reports by another function, which takes no
// text keys.
QCoro::Task<void> VoiceGuestSettingsPage::clearAll() {
  QPointer<VoiceGuestSettingsPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, core::i18n::tr(this, QStringLiteral("settings.voice_guest.clear.title")),
      core::i18n::tr(this, QStringLiteral("settings.voice_guest.clear.message")),
      {.confirmLabel = core::i18n::tr(this, QStringLiteral("settings.voice_guest.clear.action"))});
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Only an explicit true goes on; any other result leaves the templates as they are.
  if (!self || confirmed != true) {
    co_return;
  }
  // Looked up after the answer, so no controller pointer is held while the dialog is open; the
  // scope may have gone in the meantime, which gives null.
  auto* c = controller();
  if (c == nullptr) {
    co_return;
  }
  auto clearing = c->clearTemplates();
  std::exception_ptr failure;
  co_await awaitChange(std::move(clearing), failure);
  if (self) {
    reportVoiceChange(this, failure);
  }
}

}  // namespace features::identity
