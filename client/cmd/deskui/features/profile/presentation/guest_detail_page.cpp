/*
 * Shows one voice guest as a column of cards for profile, voice templates, capabilities and
 * revocation, or a centred message when the guest can't be found. The constructor builds the
 * widgets once with empty texts; updateView watches the language, the identity scope and that
 * scope's voice identity state, and showCards fills the cards from them. The state last shown is
 * kept in shown_, which the edit button reads through currentGuest. Revoking instead reads the
 * state holder afresh, asks for confirmation and leaves the page once the change is reported as
 * done.
 */
#include "features/profile/presentation/guest_detail_page.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/profile/presentation/identity_page_frame.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "features/profile/presentation/voice_enrollment_dialog.h"
#include "features/profile/presentation/voice_section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;

namespace features::identity {

namespace {

// These are indexes into body_ and follow the order in which the constructor adds its pages: the
// message first, then the cards. Swapping the two additions would show the wrong page and make
// bodyState report the wrong name.
constexpr int kNotFound = 0;
constexpr int kCards = 1;

}  // namespace

GuestDetailPage::GuestDetailPage(QString guestId, VoiceGuestNavigation navigation, QWidget* parent)
    : ConsumerWidget(parent), guestId_(std::move(guestId)), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("voice_guest_detail_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  const auto titleBar = addBackTitleBar(this, column);
  title_ = titleBar.title;
  back_ = titleBar.back;
  back_->setObjectName(QStringLiteral("voice_guest_detail_back"));
  connect(titleBar.back, &QToolButton::clicked, this, [this] {
    if (navigation_.pop) {
      navigation_.pop();
    }
  });

  body_ = new QStackedWidget(this);
  auto* missing = new QWidget();
  auto* missingColumn = new QVBoxLayout(missing);
  notFound_ = new QLabel(missing);
  notFound_->setObjectName(QStringLiteral("voice_guest_not_found"));
  notFound_->setAlignment(Qt::AlignCenter);
  missingColumn->addStretch(1);
  missingColumn->addWidget(notFound_);
  missingColumn->addStretch(1);
  body_->addWidget(missing);
  const auto cards = addCardColumnState(body_, 14);
  cards_ = cards.content;
  cardColumn_ = cards.column;
  // Needs cards_ and cardColumn_ from the lines above, as each card is parented to the one and
  // laid out in the other.
  setupCards();
  column->addWidget(body_, 1);
}

// Creates the cards without texts, object names for the buttons or visibility; those depend on the
// guest and are set in showCards. The handlers read scope_ and the guest at the moment of the
// click, so they follow later updates without being reconnected.
void GuestDetailPage::setupCards() {
  profile_ = new VoiceSectionCard(QString(), QStringLiteral("person"), cards_);
  remark_ = voiceBodyText(profile_, QString());
  profile_->body()->addWidget(remark_);
  edit_ = voiceIconButton(profile_, QStringLiteral("edit"), QStringLiteral("text"));
  connect(edit_, &QPushButton::clicked, this, [this] {
    // currentGuest returns a value only while scope_ is set, which is what allows scope_ to be
    // dereferenced here without its own check.
    if (const auto guest = currentGuest()) editGuest(this, *scope_, *guest);
  });
  profile_->setAction(edit_);
  cardColumn_->addWidget(profile_);

  templates_ = new VoiceSectionCard(QString(), QStringLiteral("graphic_eq"), cards_);
  noTemplates_ = voiceBodyText(templates_, QString());
  templates_->body()->addWidget(noTemplates_);
  templateList_ = new VoiceTemplateList(templates_);
  templates_->body()->addWidget(templateList_);
  enroll_ = voiceIconButton(templates_, QStringLiteral("mic"), QStringLiteral("text"));
  connect(enroll_, &QPushButton::clicked, this, [this] {
    if (scope_) VoiceEnrollmentDialog::show(this, *scope_, VoiceIdentitySubjectKind::guest, guestId_);
  });
  templates_->setAction(enroll_);
  cardColumn_->addWidget(templates_);

  capabilities_ = new VoiceSectionCard(QString(), QStringLiteral("policy"), cards_);
  capabilityNotice_ = voiceBodyText(capabilities_, QString());
  capabilities_->body()->addWidget(capabilityNotice_);
  capabilityCount_ = voiceBodyText(capabilities_, QString());
  capabilities_->body()->addWidget(capabilityCount_);
  manage_ = voiceIconButton(capabilities_, QStringLiteral("tune"), QStringLiteral("text"));
  connect(manage_, &QPushButton::clicked, this, [this] {
    if (navigation_.push) {
      navigation_.push(guestCapabilitiesLocation(guestId_));
    }
  });
  capabilities_->setAction(manage_);
  cardColumn_->addWidget(capabilities_);

  danger_ = new VoiceSectionCard(QString(), QStringLiteral("warning"), cards_);
  revoke_ = voiceIconButton(danger_, QStringLiteral("person_off"), QStringLiteral("danger"), QStringLiteral("onError"));
  // The returned task is dropped on purpose of the signal: a QCoro task starts at once and its
  // coroutine runs on without the Task object, so revoke must guard itself against the page going
  // away.
  connect(revoke_, &QPushButton::clicked, this, [this] { revoke(); });
  danger_->body()->addWidget(revoke_, 0, Qt::AlignLeft);
  cardColumn_->addWidget(danger_);
  cardColumn_->addStretch(1);
}

// Looks the guest up in the state last shown, not in the provider, so it matches what the cards
// display. It is empty before the first show and whenever the page is on the not-found message.
std::optional<ProfileGuest> GuestDetailPage::currentGuest() const {
  if (!scope_ || !shown_) return std::nullopt;
  return shown_->guestById(guestId_);
}

QString GuestDetailPage::bodyState() const {
  return body_->currentIndex() == kNotFound ? QStringLiteral("not_found") : QStringLiteral("cards");
}

void GuestDetailPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  scope_ = watch(core::services::profileIdentityScopeProvider);
  notFound_->setText(voiceText(table, QStringLiteral("settings.voice_guest.load_failed")));
  back_->setToolTip(voiceText(table, QStringLiteral("settings.voice_guest.capability.back")));
  back_->setAccessibleName(back_->toolTip());
  std::optional<ProfileGuest> guest;
  std::optional<VoiceIdentityPageState> state;
  if (scope_) {
    state = watch(voiceIdentityPageProvider(*scope_));
    guest = state->guestById(guestId_);
  }
  // Covers both a missing scope and an unknown id. Past this point state is set as well, because a
  // guest can only come from it. Clearing shown_ keeps currentGuest from returning a guest whose
  // cards are no longer on display.
  if (!guest) {
    title_->clear();
    body_->setCurrentIndex(kNotFound);
    shown_.reset();
    return;
  }
  core::widgets::setPlainText(title_, guest->displayName);
  body_->setCurrentIndex(kCards);
  // Every show sets the texts too, so a new language reaches the cards.
  showCards(table, *state, *guest);
}

void GuestDetailPage::showCards(const std::optional<core::i18n::I18nService>& table,
                                const VoiceIdentityPageState& state, const ProfileGuest& guest) {
  shown_ = state;
  // An inactive guest keeps the profile, template and capability cards for reading, but loses the
  // edit, enroll and manage buttons and the whole danger card.
  const bool active = guest.isActive();
  const QString id = guest.guestId;

  profile_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.guest.profile")));
  // The remark and the local-only note share one label, split by a line break. With an empty
  // remark the text starts with that break, so the note stays on the second line.
  core::widgets::setPlainText(remark_, guest.remark + u'\n' + voiceText(table, QStringLiteral("settings.voice_guest.local_only")));
  edit_->setVisible(active);
  edit_->setObjectName(core::debug::MCPDebugKeys::voiceGuestEdit(id));
  edit_->setText(voiceText(table, QStringLiteral("common.edit")));

  templates_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.templates.title")));
  // The state holds the templates of all subjects, so they are filtered by guest id: of three
  // records with guest ids a, b and a, guest a gets two. An empty result swaps the list for the
  // hint.
  QList<VoiceTemplateRecord> own;
  for (const auto& record : state.templates) {
    if (record.guestId == id) {
      own.append(record);
    }
  }
  noTemplates_->setVisible(own.isEmpty());
  noTemplates_->setText(voiceText(table, QStringLiteral("settings.voice_guest.template.empty")));
  templateList_->setVisible(!own.isEmpty());
  templateList_->setTemplates(*scope_, state, own);
  enroll_->setVisible(active);
  enroll_->setObjectName(core::debug::MCPDebugKeys::voiceGuestEnroll(id));
  enroll_->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner.enroll")));
  // Enrolling is blocked while another change is in progress; the next update after the phase
  // changes enables it again.
  enroll_->setEnabled(state.phase != VoiceIdentityPhase::mutating);

  capabilities_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.title")));
  capabilityNotice_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.guest_notice")));
  capabilityCount_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.count"),
                                      {{QStringLiteral("count"), QString::number(guest.grants.size())}}));
  manage_->setVisible(active);
  manage_->setObjectName(core::debug::MCPDebugKeys::voiceGuestGrantEditor(id));
  manage_->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.manage")));

  danger_->setVisible(active);
  danger_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.danger.title")));
  revoke_->setObjectName(core::debug::MCPDebugKeys::voiceGuestRevoke(id));
  revoke_->setText(voiceText(table, QStringLiteral("settings.voice_guest.revoke.action")));
}

QCoro::Task<void> GuestDetailPage::revoke() {
  QPointer<GuestDetailPage> self(this);
  if (!scope_ || scope() == nullptr) {
    co_return;
  }
  // Copied because updateView can replace scope_ while the dialog is open; the revocation must go
  // to the scope in which the guest was looked up.
  const auto scope = *scope_;
  // The local scope hides the method of the same name, hence the explicit this.
  auto* container = this->scope();
  const auto guest = container->read(voiceIdentityPageProvider(scope)).guestById(guestId_);
  if (!guest) {
    co_return;
  }
  // The confirmation names what happens: the guest loses access, nothing of the owner is deleted.
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this,
      core::i18n::tr(this, QStringLiteral("settings.voice_guest.revoke.title"), std::nullopt,
                     {{QStringLiteral("name"), guest->displayName}}),
      core::i18n::tr(this, QStringLiteral("settings.voice_guest.revoke.message")),
      {.cancelLabel = core::i18n::tr(this, QStringLiteral("settings.voice_guest.revoke.keep")),
       .confirmLabel = core::i18n::tr(this, QStringLiteral("settings.voice_guest.revoke.action")),
       .confirmKey = core::debug::MCPDebugKeys::voiceGuestRevokeConfirm(guestId_)});
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // The page may have been destroyed during the wait, so self is tested before any member is used.
  // Any result other than true counts as a refusal.
  if (!self || confirmed != true) {
    co_return;
  }
  auto revoking = container->read(voiceIdentityPageProvider(scope).notifier()).revokeGuest(*guest);
  std::exception_ptr failure;
  co_await awaitChange(std::move(revoking), failure);
  // The second wait needs its own check of self, and it comes first so that neither the report nor
  // navigation_ touches a destroyed page. The page is left only if reportVoiceChange returns true;
  // otherwise it stays open.
  if (self && reportVoiceChange(this, failure) && navigation_.pop) {
    navigation_.pop();
  }
}

}  // namespace features::identity
