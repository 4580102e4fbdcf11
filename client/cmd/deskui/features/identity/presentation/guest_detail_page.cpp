/*
 * Shows one voice guest as a column of cards, or a not-found text when there is no scope or the
 * guest is not in its state. updateView watches the language table, the profile scope and that
 * scope's page state, then picks the body page and calls rebuild when the state differs from the
 * one last shown. Rebuilding replaces all cards, so their buttons capture copies of what they
 * need. Revoking runs as a coroutine that confirms first, then makes the change and leaves the
 * page once it is reported as done.
 */
#include "features/identity/presentation/guest_detail_page.h"
#include "core/widgets/plain_text.h"
#include "features/identity/presentation/identity_page_frame.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "features/identity/presentation/voice_enrollment_dialog.h"
#include "features/identity/presentation/voice_section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::identity {

namespace {

// Indexes into body_, which must match the order in which the constructor fills the stack: the
// not-found page first, then the card column.
constexpr int kNotFound = 0;
constexpr int kCards = 1;

}  // namespace

// Builds only the fixed frame. Texts and cards come from updateView, so a language or state change
// needs no new page.
GuestDetailPage::GuestDetailPage(QString guestId, VoiceGuestNavigation navigation, QWidget* parent)
    : ConsumerWidget(parent), guestId_(std::move(guestId)), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("voice_guest_detail_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  const auto titleBar = addBackTitleBar(this, column);
  title_ = titleBar.title;
  back_ = titleBar.back;
  back_->setObjectName(QStringLiteral("voice_guest_detail_back"));
  connect(titleBar.back, &QToolButton::clicked, this, [this] {
    // Navigation callbacks may be empty, and calling an empty std::function throws, hence the test
    // before each use.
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
  column->addWidget(body_, 1);
}

QString GuestDetailPage::bodyState() const {
  return body_->currentIndex() == kNotFound ? QStringLiteral("not_found") : QStringLiteral("cards");
}

void GuestDetailPage::updateView() {
  // The scope decides which page state is watched next. Without one no guest can be found, and the
  // page falls through to not found.
  const auto table = watch(core::i18n::effectiveI18nProvider);
  scope_ = watch(core::services::profileIdentityScopeProvider);
  notFound_->setText(voiceText(table, QStringLiteral("settings.voice_guest.load_failed")));
  back_->setToolTip(voiceText(table, QStringLiteral("settings.voice_guest.capability.back")));
  // Copies the tooltip, so the tooltip has to be set first.
  back_->setAccessibleName(back_->toolTip());
  std::optional<ProfileGuest> guest;
  std::optional<VoiceIdentityPageState> state;
  if (scope_) {
    state = watch(voiceIdentityPageProvider(*scope_));
    guest = state->guestById(guestId_);
  }
  if (!guest) {
    title_->clear();
    body_->setCurrentIndex(kNotFound);
    // Forgetting the shown state makes the cards be built again when the guest reappears, even if
    // the state equals the last one.
    shown_.reset();
    return;
  }
  // The name is data, and a QLabel given it directly would by default render markup found in it.
  core::widgets::setPlainText(title_, guest->displayName);
  body_->setCurrentIndex(kCards);
  // An equal state keeps the existing cards, and with them keyboard focus and any press in
  // progress.
  if (shown_ != state) {
    rebuild(table, *state, *guest);
  }
}

// Requires scope_ to be set, which updateView ensures by calling this only after finding a guest.
// Cards are added in display order: profile, templates, capabilities and, for an active guest, the
// danger card.
void GuestDetailPage::rebuild(const std::optional<core::i18n::I18nService>& table,
                              const VoiceIdentityPageState& state, const ProfileGuest& guest) {
  shown_ = state;
  // Empties the layout, including the trailing stretch, which has no widget. Deleting an item does
  // not delete its widget, so both are handled. The old card is hidden at once because deleteLater
  // keeps it alive until the event loop runs, where it would otherwise show under the new cards.
  while (auto* item = cardColumn_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  // An inactive guest keeps the three informative cards but gets no edit, enroll, manage or revoke
  // button.
  const bool active = guest.isActive();
  // Copied so that the edit and enroll handlers act on the scope these cards were built for, even
  // if scope_ changes before the click.
  const auto scope = *scope_;
  const QString id = guest.guestId;

  auto* profile = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.guest.profile")),
                                       QStringLiteral("person"), cards_);
  profile->body()->addWidget(
      voiceBodyText(profile, guest.remark + u'\n' + voiceText(table, QStringLiteral("settings.voice_guest.local_only"))));
  if (active) {
    auto* edit = voiceIconButton(profile, QStringLiteral("edit"), QStringLiteral("text"));
    edit->setObjectName(core::debug::MCPDebugKeys::voiceGuestEdit(id));
    edit->setText(voiceText(table, QStringLiteral("common.edit")));
    // The capture copies guest; the parameter is a reference that is no longer valid when the
    // click comes.
    connect(edit, &QPushButton::clicked, this, [this, scope, guest] { editGuest(this, scope, guest); });
    profile->setAction(edit);
  }
  cardColumn_->addWidget(profile);

  auto* templates = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.templates.title")),
                                         QStringLiteral("graphic_eq"), cards_);
  QList<VoiceTemplateRecord> own;
  // The state lists templates of more than one subject. With records for g1, g2 and g1, the page
  // of g1 shows two.
  for (const auto& record : state.templates) {
    if (record.guestId == id) {
      own.append(record);
    }
  }
  if (own.isEmpty()) {
    templates->body()->addWidget(
        voiceBodyText(templates, voiceText(table, QStringLiteral("settings.voice_guest.template.empty"))));
  } else {
    templates->body()->addWidget(voiceTemplateList(templates, scope, state, own));
  }
  if (active) {
    auto* enroll = voiceIconButton(templates, QStringLiteral("mic"), QStringLiteral("text"));
    enroll->setObjectName(core::debug::MCPDebugKeys::voiceGuestEnroll(id));
    enroll->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner.enroll")));
    // Enrollment stays visible but disabled while another change is running.
    enroll->setEnabled(state.phase != VoiceIdentityPhase::mutating);
    connect(enroll, &QPushButton::clicked, this,
            [this, scope, id] { VoiceEnrollmentDialog::show(this, scope, VoiceIdentitySubjectKind::guest, id); });
    templates->setAction(enroll);
  }
  cardColumn_->addWidget(templates);

  auto* capabilities = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.capability.title")),
                                            QStringLiteral("policy"), cards_);
  capabilities->body()->addWidget(
      voiceBodyText(capabilities, voiceText(table, QStringLiteral("settings.voice_guest.capability.guest_notice"))));
  // The number is the size of the grant list, so three grants pass "3" to the translated text and
  // none pass "0".
  capabilities->body()->addWidget(voiceBodyText(
      capabilities, voiceText(table, QStringLiteral("settings.voice_guest.capability.count"),
                              {{QStringLiteral("count"), QString::number(guest.grants.size())}})));
  if (active) {
    auto* manage = voiceIconButton(capabilities, QStringLiteral("tune"), QStringLiteral("text"));
    manage->setObjectName(core::debug::MCPDebugKeys::voiceGuestGrantEditor(id));
    manage->setText(voiceText(table, QStringLiteral("settings.voice_guest.capability.manage")));
    connect(manage, &QPushButton::clicked, this, [this, id] {
      if (navigation_.push) {
        navigation_.push(guestCapabilitiesLocation(id));
      }
    });
    capabilities->setAction(manage);
  }
  cardColumn_->addWidget(capabilities);

  if (active) {
    auto* danger = new VoiceSectionCard(voiceText(table, QStringLiteral("settings.voice_guest.danger.title")),
                                        QStringLiteral("warning"), cards_);
    auto* revokeButton = voiceIconButton(danger, QStringLiteral("person_off"), QStringLiteral("danger"),
                                         QStringLiteral("onError"));
    revokeButton->setObjectName(core::debug::MCPDebugKeys::voiceGuestRevoke(id));
    revokeButton->setText(voiceText(table, QStringLiteral("settings.voice_guest.revoke.action")));
    connect(revokeButton, &QPushButton::clicked, this, [this] { revoke(); });
    danger->body()->addWidget(revokeButton, 0, Qt::AlignLeft);
    cardColumn_->addWidget(danger);
  }
  // Takes up the spare height below, so the cards stay at the top at their natural size.
  cardColumn_->addStretch(1);
}

// Looks the guest up again at the click instead of using the copy the cards were built from, and
// does nothing if it has gone meanwhile. Both waits below can outlive the page, so self is tested
// after each before the page is touched.
QCoro::Task<void> GuestDetailPage::revoke() {
  QPointer<GuestDetailPage> self(this);
  if (!scope_ || scope() == nullptr) {
    co_return;
  }
  // Fixes the scope for the whole operation, so a profile change while the dialog is open cannot
  // redirect the revocation. The local name hides the member function, hence this->scope() next.
  const auto scope = *scope_;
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
  // Anything but an explicit true ends here, so closing the dialog without a choice counts as
  // keeping the guest.
  if (!self || confirmed != true) {
    co_return;
  }
  auto revoking = container->read(voiceIdentityPageProvider(scope).notifier()).revokeGuest(*guest);
  std::exception_ptr failure;
  co_await awaitChange(std::move(revoking), failure);
  // The order matters: self is tested before this is passed on, and the page is left only when
  // reportVoiceChange returns true. Otherwise it stays open for another try.
  if (self && reportVoiceChange(this, failure) && navigation_.pop) {
    navigation_.pop();
  }
}

}  // namespace features::identity
