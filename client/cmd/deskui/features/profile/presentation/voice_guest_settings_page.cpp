/*
 * Shows the voice identity settings of one local profile and sends the user's changes to a page
 * controller. The constructor builds all widgets once without texts; updateView then reads the
 * watched providers, picks one of four stacked pages and, on the cards page, has showCards refill
 * every card from one state snapshot. Clicks never edit the widgets' data: they run a coroutine on
 * the controller, open a dialog or navigate, and the result comes back through the next
 * updateView. scope_, the profile being shown, is stored by updateView and shared with the click
 * handlers. The cards may be filled only while scope_ and the state's identity are both set.
 */
#include "features/profile/presentation/voice_guest_settings_page.h"
#include "core/theme/spacing.h"
#include "core/widgets/store_bound_switch.h"
#include "core/widgets/plain_text.h"
#include "features/profile/presentation/identity_page_frame.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/profile/presentation/owner_capability_card.h"
#include "features/profile/presentation/voice_enrollment_dialog.h"
#include "features/profile/presentation/voice_section_card.h"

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

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// These are positions in body_, so they must match the order in which the constructor adds the
// pages: profile loading first, then loading, failed and cards. Inserting a page without
// renumbering would make updateView show the wrong one.
constexpr int kBodyProfileLoading = 0;
constexpr int kBodyLoading = 1;
constexpr int kBodyFailed = 2;
constexpr int kBodyCards = 3;

// Maps an install state to a translation key, not to display text; the caller still passes it
// through voiceText. A state without its own case falls to the unavailable key, so a newly added
// state shows that text until it gets a case.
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

// Order matters here: the four pages go into body_ in the order of the kBody constants, and
// cards_, cardColumn_ and ownerCapability_ must exist before setupCards, which parents widgets to
// them and adds them to the column. Texts stay empty until updateView.
VoiceGuestSettingsPage::VoiceGuestSettingsPage(VoiceGuestNavigation navigation, QWidget* parent)
    : ConsumerWidget(parent), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("voice_guest_settings_page"));
  auto* column = pageColumn(this);

  const auto titleBar = addPageTitleBar(this, column);
  title_ = titleBar.title;
  refresh_ = voiceToolButton(titleBar.bar, QStringLiteral("refresh"));
  refresh_->setObjectName(QStringLiteral("voice_protection_retry"));
  connect(refresh_, &QToolButton::clicked, this, [this] {
    if (auto* c = controller()) {
      c->reload();
    }
  });
  titleBar.row->addWidget(refresh_);

  // The stack makes its first page current by itself, so before the first updateView it stands on
  // the profile loading page.
  body_ = new QStackedWidget(this);
  profileLoading_ = liveText(nullptr, QStringLiteral("voice_guest_profile_loading"));
  body_->addWidget(centred(profileLoading_));
  loading_ = liveText(nullptr, QStringLiteral("voice_guest_loading"));
  body_->addWidget(centred(loading_));
  const auto failed = addRetryState(body_, QStringLiteral("voice_guest_load_failed"), QStringLiteral("voice_guest_retry"));
  failedText_ = failed.message;
  retry_ = failed.retry;
  // Does the same reload as the refresh button in the title bar. This button sits on the failed
  // page, while the title bar button stays available on all four.
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* c = controller()) {
      c->reload();
    }
  });

  const auto cards = addCardColumnState(body_, 14);
  cards_ = cards.content;
  cardColumn_ = cards.column;
  column->addWidget(body_, 1);

  // It follows the available tools on its own.
  ownerCapability_ = new OwnerCapabilityCard(cards_);
  setupCards();
}

VoiceGuestSettingsPage::~VoiceGuestSettingsPage() = default;

// Derives the name from the stack's current index instead of a separate field, so it can't drift
// from what is on screen. Index 3, the cards page, is covered by the default branch.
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

// Returns null until there is both a provider container, scope(), and a known profile, scope_; the
// two names are easy to mix up. It uses read and not watch because it serves event handlers, which
// need the notifier once and must not subscribe the page. Callers have to check the result.
VoiceIdentityPageController* VoiceGuestSettingsPage::controller() {
  if (scope() == nullptr || !scope_) {
    return nullptr;
  }
  return &scope()->read(voiceIdentityPageProvider(*scope_).notifier());
}

// Picks the page by a chain of early returns: no profile, then loading, then no identity, and the
// cards last. Each test protects the code after it, since the page provider needs *scope_ and the
// cards need state.identity. The title bar is filled before the chain, so its texts are right on
// every page.
void VoiceGuestSettingsPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  // Kept in a member so that click handlers, which run outside this method, act on the same
  // profile that is on screen.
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
    // shown_ holds a state just while the cards page is up; each branch that leaves the cards
    // clears it.
    shown_.reset();
    return;
  }
  // The provider is keyed by profile, so it can be watched only after scope_ is known to be set.
  // After a profile change the next run watches the new profile's state.
  const auto state = watch(voiceIdentityPageProvider(*scope_));
  if (state.phase == VoiceIdentityPhase::loading) {
    setLive(loading_, voiceText(table, QStringLiteral("settings.voice_guest.loading")));
    body_->setCurrentIndex(kBodyLoading);
    shown_.reset();
    return;
  }
  // Only a missing identity leads to the failed page. An error that comes with an identity falls
  // through to the cards, where the error summary shows it. The mutating phase also falls through,
  // so the cards stay visible with their buttons disabled while a change runs.
  if (!state.identity) {
    setLive(failedText_, state.error ? *state.error : voiceText(table, QStringLiteral("settings.voice_guest.load_failed")));
    body_->setCurrentIndex(kBodyFailed);
    shown_.reset();
    return;
  }
  // An account status without a value doesn't hold the page back; the profile card is then filled
  // with an empty name.
  const auto value = status.valueOrNone();
  const QString account = value ? value->displayName : QString();
  body_->setCurrentIndex(kBodyCards);
  // Every show sets the texts too, so a new language reaches the cards.
  showCards(table, state, account);
}

// One guest of the guest section: its name, remark, status and counts; opens the guest's page.
class VoiceGuestRow final : public QPushButton {
 public:
  // Builds a row with no guest in it; show() must fill it. The layout sits inside the push button,
  // so a click on the row opens the guest through the callback.
  VoiceGuestRow(QWidget* parent, std::function<void(const QString&)> open) : QPushButton(parent), open_(std::move(open)) {
    setProperty("variant", QStringLiteral("text"));
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Insets::all(Spacing::md));
    line->setSpacing(Spacing::lg);
    // Both icons are created up front and show() makes exactly one visible, so a change between
    // active and revoked needs no new widgets.
    activeIcon_ = voiceIconLabel(this, QStringLiteral("person"), 24, QStringLiteral("primary"));
    revokedIcon_ = voiceIconLabel(this, QStringLiteral("person_off"), 24, QStringLiteral("onSurfaceVariant"));
    line->addWidget(activeIcon_, 0, Qt::AlignTop);
    line->addWidget(revokedIcon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    name_ = core::widgets::plainLabel({}, this);
    core::theme::setTextRole(name_, core::theme::TextRole::titleSmall);
    texts->addWidget(name_);
    subtitle_ = core::widgets::plainLabel({}, this);
    subtitle_->setWordWrap(true);
    subtitle_->setProperty("tone", QStringLiteral("secondary"));
    core::theme::setTextRole(subtitle_, core::theme::TextRole::bodySmall);
    texts->addWidget(subtitle_);
    line->addLayout(texts, 1);
    line->addWidget(voiceIconLabel(this, QStringLiteral("chevron_right"), 22, QStringLiteral("onSurfaceVariant")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Reads id_ at the time of the click, so a reused row opens the guest it was last filled with.
    // An empty callback makes the click do nothing.
    connect(this, &QPushButton::clicked, this, [this] {
      if (open_) open_(id_);
    });
  }

  // Fills the row from one guest and can be called again on the same row for each new state. Its
  // name hides QWidget::show() within this class, so calling show() without arguments on a
  // VoiceGuestRow doesn't compile.
  void show(const std::optional<core::i18n::I18nService>& table, const VoiceIdentityPageState& state,
            const ProfileGuest& guest) {
    id_ = guest.guestId;
    const bool active = guest.isActive();
    // Counted by scanning the whole template list for every row. With records for guests a, b and
    // a, the row of a gets 2 and the row of b gets 1; a guest without records gets 0.
    int templates = 0;
    for (const auto& record : state.templates) {
      templates += record.guestId == guest.guestId ? 1 : 0;
    }
    const QString statusText = voiceText(table, active ? QStringLiteral("settings.voice_guest.guest.active")
                                                       : QStringLiteral("settings.voice_guest.guest.revoked"));
    // Shared by the visible summary and the accessible name, so both give the same numbers. The
    // name and status are added to a copy, for the accessible name alone.
    const core::i18n::I18nArgs counts{{QStringLiteral("templates"), QString::number(templates)},
                                      {QStringLiteral("knowledge"), QString::number(guest.grants.size())}};
    QStringList lines;
    // Trimming only decides whether the remark counts as blank; a remark that isn't blank is shown
    // as it was entered. Without one, the subtitle starts with the status line.
    if (!core::utils::trimmed(guest.remark).isEmpty()) {
      lines << guest.remark;
    }
    lines << statusText << voiceText(table, QStringLiteral("settings.voice_guest.guest.summary"), counts);
    setObjectName(core::debug::MCPDebugKeys::voiceGuestRow(guest.guestId));
    auto args = counts;
    args.emplace_back(QStringLiteral("name"), guest.displayName);
    args.emplace_back(QStringLiteral("status"), statusText);
    setAccessibleName(voiceText(table, QStringLiteral("settings.voice_guest.guest.semantics"), args));
    activeIcon_->setVisible(active);
    revokedIcon_->setVisible(!active);
    core::widgets::setPlainText(name_, guest.displayName);
    core::widgets::setPlainText(subtitle_, lines.mid(0, 4).join(u'\n'));
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it, so the height must be set by hand. The old minimum is cleared and a new one taken
    // after the texts and icons are set: a layout hint of 60 gives 76.
    setMinimumHeight(0);
    setMinimumHeight(layout()->sizeHint().height() + 16);
  }

 private:
  std::function<void(const QString&)> open_;
  QString id_;
  QLabel* activeIcon_ = nullptr;
  QLabel* revokedIcon_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* subtitle_ = nullptr;
};

// The order of these calls is the order of the cards from top to bottom, because each one appends
// to cardColumn_. The final stretch takes up spare height, so a short list stays at the top.
void VoiceGuestSettingsPage::setupCards() {
  setupErrorSummary();
  setupProfileCard();
  setupProtectionCard();
  setupModelCard();
  setupOwnerVoiceCard();
  cardColumn_->addWidget(ownerCapability_);
  setupGuestSection();
  setupDataSafetyCard();
  cardColumn_->addStretch(1);
}

// Refills every card from the same state, so they can't disagree with each other. Call it only
// with scope_ and state.identity set, since the card methods dereference both without checking.
void VoiceGuestSettingsPage::showCards(const std::optional<core::i18n::I18nService>& table,
                                       const VoiceIdentityPageState& state, const QString& accountName) {
  shown_ = state;
  shownAccount_ = accountName;
  // The text is replaced only when there is an error. A hidden summary may therefore keep the
  // previous message, which is overwritten before the summary is next shown.
  errorSummary_->setVisible(state.error.has_value());
  if (state.error) {
    errorSummary_->setAccessibleName(*state.error);
    core::widgets::setPlainText(errorText_, *state.error);
  }
  showProfileCard(table, accountName);
  showProtectionCard(table, state);
  showModelCard(table, state);
  showOwnerVoiceCard(table, state);
  showGuestSection(table, state);
  showDataSafetyCard(table, state);
}

void VoiceGuestSettingsPage::setupErrorSummary() {
  auto* summary = new QFrame(cards_);
  summary->setObjectName(QStringLiteral("voice_error_summary"));
  core::widgets::setAccessibleRole(summary, QAccessible::AlertMessage);
  auto* row = new QHBoxLayout(summary);
  row->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  row->setSpacing(Spacing::lg);
  row->addWidget(voiceIconLabel(summary, QStringLiteral("error_outline"), 22, QStringLiteral("error")), 0, Qt::AlignTop);
  errorText_ = voiceBodyText(summary, QString());
  row->addWidget(errorText_, 1);
  // The selectors name the frame's object name, which keeps the background off child widgets;
  // renaming the frame without changing them would drop the style. HexArgb writes the colours as
  // #AARRGGBB, so their alpha survives.
  core::theme::onThemeChange(summary, [summary] {
    const auto& scheme = ThemeContextX::scheme(summary);
    summary->setStyleSheet(QStringLiteral("QFrame#voice_error_summary { background: %1; border-radius: 12px; }"
                                          "QFrame#voice_error_summary QLabel { color: %2; }")
                               .arg(toQColor(scheme.errorContainer).name(QColor::HexArgb),
                                    toQColor(scheme.onErrorContainer).name(QColor::HexArgb)));
  });
  // Hidden from the start, so no empty error box appears before a state with an error arrives.
  summary->hide();
  errorSummary_ = summary;
  cardColumn_->addWidget(summary);
}

void VoiceGuestSettingsPage::setupProfileCard() {
  profileCard_ = new VoiceSectionCard(QString(), QStringLiteral("computer"), cards_);
  profileCard_->setObjectName(QStringLiteral("voice_profile_card"));
  profileAccount_ = voiceBodyText(profileCard_, QString());
  profileCard_->body()->addWidget(profileAccount_);
  profileLocal_ = voiceBodyText(profileCard_, QString());
  profileCard_->body()->addWidget(profileLocal_);
  profileDesc_ = voiceBodyText(profileCard_, QString());
  profileDesc_->setProperty("tone", QStringLiteral("secondary"));
  profileCard_->body()->addWidget(profileDesc_);
  cardColumn_->addWidget(profileCard_);
}

void VoiceGuestSettingsPage::showProfileCard(const std::optional<core::i18n::I18nService>& table,
                                             const QString& accountName) {
  profileCard_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.profile.title")));
  // The account name is free text, so the line goes through setPlainText, while the neighbouring
  // lines hold translated text alone and use setText.
  core::widgets::setPlainText(profileAccount_, voiceText(table, QStringLiteral("settings.voice_guest.profile.account"),
                                                         {{QStringLiteral("name"), accountName}}));
  profileLocal_->setText(voiceText(table, QStringLiteral("settings.voice_guest.local_only")));
  profileDesc_->setText(voiceText(table, QStringLiteral("settings.voice_guest.profile.desc")));
}

void VoiceGuestSettingsPage::setupProtectionCard() {
  protectionCard_ = new VoiceSectionCard(QString(), QStringLiteral("security"), cards_);
  auto* row = new QHBoxLayout();
  auto* texts = new QVBoxLayout();
  protectionTitle_ = new QLabel(protectionCard_);
  texts->addWidget(protectionTitle_);
  protectionState_ = voiceBodyText(protectionCard_, QString());
  protectionState_->setProperty("tone", QStringLiteral("secondary"));
  texts->addWidget(protectionState_);
  row->addLayout(texts, 1);
  protection_ = new QCheckBox(protectionCard_);
  protection_->setObjectName(QStringLiteral("voice_protection_switch"));
  // Written on toggled, whatever toggled it; the box shows what the node agent holds.
  protectionBound_ = new core::widgets::StoreBoundSwitch(protection_, [this](bool checked) { (void)setProtection(checked); });
  row->addWidget(protection_, 0, Qt::AlignVCenter);
  protectionCard_->body()->addLayout(row);
  cardColumn_->addWidget(protectionCard_);
}

void VoiceGuestSettingsPage::showProtectionCard(const std::optional<core::i18n::I18nService>& table,
                                                const VoiceIdentityPageState& state) {
  protectionCard_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.protection.section")));
  // A missing protection record counts as off, so the switch and the state line always have a
  // value to show.
  const bool enabled = state.identity->protection && state.identity->protection->enabled;
  protectionTitle_->setText(voiceText(table, QStringLiteral("settings.voice_guest.protection.title")));
  protectionState_->setText(voiceText(table, enabled ? QStringLiteral("settings.voice_guest.protection.on")
                                                     : QStringLiteral("settings.voice_guest.protection.off")));
  protection_->setAccessibleName(voiceText(table, QStringLiteral("settings.voice_guest.protection.title")));
  protectionBound_->show(enabled);
  // Locked while any change is running, not just a protection change, because the phase covers the
  // whole page.
  protection_->setEnabled(state.phase != VoiceIdentityPhase::mutating);
}

void VoiceGuestSettingsPage::setupModelCard() {
  modelCard_ = new VoiceSectionCard(QString(), QStringLiteral("memory"), cards_);
  modelCard_->setObjectName(QStringLiteral("voice_model_card"));
  modelStatus_ = voiceBodyText(modelCard_, QString());
  modelStatus_->setObjectName(QStringLiteral("voice_model_status"));
  core::widgets::setAccessibleRole(modelStatus_, QAccessible::AlertMessage);
  modelCard_->body()->addWidget(modelStatus_);
  modelProgress_ = new QProgressBar(modelCard_);
  modelProgress_->setObjectName(QStringLiteral("voice_model_progress"));
  // A scale of thousandths keeps the bar independent of the file size, so byte counts too large
  // for the bar's int range never reach it. showModelCard scales to the same 1000, and the two
  // must change together.
  modelProgress_->setRange(0, 1000);
  modelProgress_->setTextVisible(false);
  modelProgress_->hide();
  modelCard_->body()->addWidget(modelProgress_);
  modelDownload_ = voiceIconButton(modelCard_, QStringLiteral("download"), QStringLiteral("filled"), QStringLiteral("onPrimary"));
  modelDownload_->setObjectName(QStringLiteral("voice_identity_model_download"));
  connect(modelDownload_, &QPushButton::clicked, this, [this] { downloadModel(); });
  modelCard_->body()->addWidget(modelDownload_, 0, Qt::AlignLeft);
  cardColumn_->addWidget(modelCard_);
}

void VoiceGuestSettingsPage::showModelCard(const std::optional<core::i18n::I18nService>& table,
                                           const VoiceIdentityPageState& state) {
  modelCard_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.model.title")));
  const auto& model = *state.identity->model;
  const QString status = voiceText(table, modelStatusKey(model.installState));
  modelStatus_->setText(status);
  modelStatus_->setAccessibleName(status);
  // A progress event sets the bar's value only.
  const bool progress = state.download && state.download->totalBytes > 0;
  // The bar shows only for a download with a known total above zero, which also keeps the division
  // below from dividing by zero.
  modelProgress_->setVisible(progress);
  if (progress) {
    const double part = static_cast<double>(state.download->downloadedBytes) / static_cast<double>(state.download->totalBytes);
    // Clamped so that a count past the total stops at the end of the bar. For example, 3 MB of 12
    // MB gives 0.25 and the value 250, and 13 MB of 12 MB gives 1000. The cast drops the fraction,
    // so one third gives 333.
    modelProgress_->setValue(static_cast<int>(std::clamp(part, 0.0, 1.0) * 1000));
    modelProgress_->setAccessibleName(status);
  }
  // Offered in every state but active, including the one that asks for a new enrollment. While a
  // change runs or the model id is blank, the button stays visible but disabled.
  modelDownload_->setVisible(model.installState != VoiceIdentityModelInstallState::active);
  modelDownload_->setText(voiceText(table, QStringLiteral("settings.voice_guest.model.download")));
  modelDownload_->setEnabled(state.phase != VoiceIdentityPhase::mutating && !core::utils::trimmed(model.modelId).isEmpty());
}

void VoiceGuestSettingsPage::setupOwnerVoiceCard() {
  ownerCard_ = new VoiceSectionCard(QString(), QStringLiteral("person"), cards_);
  ownerCard_->setObjectName(QStringLiteral("voice_owner_card"));
  ownerDesc_ = voiceBodyText(ownerCard_, QString());
  ownerCard_->body()->addWidget(ownerDesc_);
  ownerEmpty_ = voiceBodyText(ownerCard_, QString());
  ownerCard_->body()->addWidget(ownerEmpty_);
  ownerTemplates_ = new VoiceTemplateList(ownerCard_);
  ownerCard_->body()->addWidget(ownerTemplates_);
  ownerEnroll_ = voiceIconButton(ownerCard_, QStringLiteral("mic"), QStringLiteral("tonal"));
  ownerEnroll_->setObjectName(QStringLiteral("voice_owner_enroll_template"));
  // Checks scope_ at click time, because the dialog needs a profile and dereferencing an empty
  // optional is undefined.
  connect(ownerEnroll_, &QPushButton::clicked, this, [this] {
    if (scope_) VoiceEnrollmentDialog::show(this, *scope_, VoiceIdentitySubjectKind::owner);
  });
  ownerCard_->body()->addWidget(ownerEnroll_, 0, Qt::AlignLeft);
  cardColumn_->addWidget(ownerCard_);
}

void VoiceGuestSettingsPage::showOwnerVoiceCard(const std::optional<core::i18n::I18nService>& table,
                                                const VoiceIdentityPageState& state) {
  ownerCard_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner.title")));
  ownerDesc_->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner.desc")));
  // The state holds owner and guest templates in one list. The owner's are picked by subject,
  // whereas guest rows match by guest id.
  QList<VoiceTemplateRecord> owner;
  for (const auto& record : state.templates) {
    if (record.subject == VoiceIdentitySubjectKind::owner) {
      owner.append(record);
    }
  }
  // The empty text and the list are shown in turn, never together. The list is still given its
  // empty selection, so templates that were removed don't linger in it.
  ownerEmpty_->setVisible(owner.isEmpty());
  ownerEmpty_->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner.empty")));
  ownerTemplates_->setVisible(!owner.isEmpty());
  ownerTemplates_->setTemplates(*scope_, state, owner);
  ownerEnroll_->setText(voiceText(table, QStringLiteral("settings.voice_guest.owner.enroll")));
  // Enrolling needs an active model, so in the re-enrollment state this button is disabled while
  // the model card still offers the download.
  ownerEnroll_->setEnabled(state.identity->model->installState == VoiceIdentityModelInstallState::active &&
                           state.phase != VoiceIdentityPhase::mutating);
}

void VoiceGuestSettingsPage::setupGuestSection() {
  guestCard_ = new VoiceSectionCard(QString(), QStringLiteral("group"), cards_);
  guestCard_->setObjectName(QStringLiteral("voice_guest_section"));
  guestAdd_ = voiceIconButton(guestCard_, QStringLiteral("person_add"), QStringLiteral("tonal"));
  guestAdd_->setObjectName(QStringLiteral("voice_guest_add"));
  connect(guestAdd_, &QPushButton::clicked, this, [this] {
    if (scope_) editGuest(this, *scope_, std::nullopt);
  });
  guestCard_->setAction(guestAdd_);
  guestEmpty_ = voiceBodyText(guestCard_, QString());
  guestCard_->body()->addWidget(guestEmpty_);
  auto* rows = new QVBoxLayout;
  rows->setContentsMargins(Insets::none);
  // Takes the card's own spacing, so the nested guest rows are set as far apart as the card's
  // other content.
  rows->setSpacing(guestCard_->body()->spacing());
  guestCard_->body()->addLayout(rows);
  guestRows_ = std::make_unique<core::widgets::KeyedRowList<VoiceGuestRow>>(rows);
  cardColumn_->addWidget(guestCard_);
}

void VoiceGuestSettingsPage::showGuestSection(const std::optional<core::i18n::I18nService>& table,
                                              const VoiceIdentityPageState& state) {
  guestCard_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.guests.title"),
                                              {{QStringLiteral("count"), QString::number(state.guests.size())}}));
  guestAdd_->setText(voiceText(table, QStringLiteral("settings.voice_guest.guest.add")));
  guestAdd_->setEnabled(state.phase != VoiceIdentityPhase::mutating);
  guestEmpty_->setVisible(state.guests.isEmpty());
  guestEmpty_->setText(voiceText(table, QStringLiteral("settings.voice_guest.guest.empty")));
  // Rows are matched to guests by guestId, which must therefore be unique in the list. The second
  // function builds an empty row and the third fills it from the current state.
  guestRows_->sync(
      state.guests, [](const ProfileGuest& guest) { return guest.guestId; },
      [this](const ProfileGuest&) {
        // This callback is stored in the row and outlives the call, so it captures only the page
        // and gets the id as an argument. The fill function further down captures table and state
        // by reference and must not be kept after sync returns.
        return new VoiceGuestRow(cards_, [this](const QString& id) {
          if (navigation_.push) {
            navigation_.push(guestDetailLocation(id));
          }
        });
      },
      [&](VoiceGuestRow& row, const ProfileGuest& guest) { row.show(table, state, guest); });
}

void VoiceGuestSettingsPage::setupDataSafetyCard() {
  dataCard_ = new VoiceSectionCard(QString(), QStringLiteral("lock"), cards_);
  dataDesc_ = voiceBodyText(dataCard_, QString());
  dataCard_->body()->addWidget(dataDesc_);
  clear_ = voiceIconButton(dataCard_, QStringLiteral("cleaning_services"), QString());
  clear_->setObjectName(QStringLiteral("voice_template_clear"));
  connect(clear_, &QPushButton::clicked, this, [this] { clearAll(); });
  dataCard_->body()->addWidget(clear_, 0, Qt::AlignLeft);
  cardColumn_->addWidget(dataCard_);
}

void VoiceGuestSettingsPage::showDataSafetyCard(const std::optional<core::i18n::I18nService>& table,
                                                const VoiceIdentityPageState& state) {
  dataCard_->titleLabel()->setText(voiceText(table, QStringLiteral("settings.voice_guest.data.title")));
  dataDesc_->setText(voiceText(table, QStringLiteral("settings.voice_guest.data.desc")));
  clear_->setText(voiceText(table, QStringLiteral("settings.voice_guest.clear.action")));
  // The test covers owner and guest templates alike, so a single owner template is enough to
  // enable clearing.
  clear_->setEnabled(!state.templates.isEmpty() && state.phase != VoiceIdentityPhase::mutating);
}

// Common path for changes that need no confirmation: start the change, wait for it, then report
// with the matching key. The parameters are taken by value because a coroutine keeps those in its
// frame; references to a caller's temporaries would dangle after the first suspension.
QCoro::Task<void> VoiceGuestSettingsPage::runChange(
    std::function<QCoro::Task<void>(VoiceIdentityPageController&)> change, QString failedKey, QString doneKey) {
  // The page can be closed while the change runs. The guarded pointer turns null then, and it is
  // tested before this is used again.
  QPointer<VoiceGuestSettingsPage> self(this);
  auto* c = controller();
  if (c == nullptr) {
    co_return;
  }
  // A non-null controller already proves that scope() is non-null, so the container can be
  // dereferenced later without another check.
  auto* container = scope();
  auto work = change(*c);
  // Lives in the coroutine frame, so the reference given to awaitChange stays valid across the
  // suspension. The failure arrives here as a value to report instead of being thrown out of a
  // task nobody awaits.
  std::exception_ptr failure;
  co_await awaitChange(std::move(work), failure);
  if (!self) {
    co_return;
  }
  reportVoiceOutcome(this, *container, failure, failedKey, doneKey);
}

// Isn't a coroutine itself; it passes on the task from runChange. The lambda copies enabled, so
// the requested value stays available after this method has returned.
QCoro::Task<void> VoiceGuestSettingsPage::setProtection(bool enabled) {
  return runChange([enabled](VoiceIdentityPageController& c) { return c.setProtection(enabled); },
                   QStringLiteral("settings.voice_guest.conflict"), QStringLiteral("settings.voice_guest.saved"));
}

QCoro::Task<void> VoiceGuestSettingsPage::downloadModel() {
  return runChange([](VoiceIdentityPageController& c) { return c.downloadModel(); },
                   QStringLiteral("settings.voice_guest.model.failed"),
                   QStringLiteral("settings.voice_guest.model.complete"));
}

// Asks first, then clears. It doesn't use runChange, because the question comes before the change
// and the result goes to reportVoiceChange without message keys of its own.
QCoro::Task<void> VoiceGuestSettingsPage::clearAll() {
  QPointer<VoiceGuestSettingsPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, core::i18n::tr(this, QStringLiteral("settings.voice_guest.clear.title")),
      core::i18n::tr(this, QStringLiteral("settings.voice_guest.clear.message")),
      {.confirmLabel = core::i18n::tr(this, QStringLiteral("settings.voice_guest.clear.action"))});
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // The page may have gone away while the dialog was open, so self is tested first. Any answer
  // other than true ends here with nothing cleared.
  if (!self || confirmed != true) {
    co_return;
  }
  // Fetched after the answer and not before the dialog, because the profile can change or
  // disappear while the question is open. The clearing then applies to the profile the page holds
  // now.
  auto* c = controller();
  if (c == nullptr) {
    co_return;
  }
  auto clearing = c->clearTemplates();
  std::exception_ptr failure;
  co_await awaitChange(std::move(clearing), failure);
  // A second test is needed because clearing suspends again, and the first one says nothing about
  // the page after that.
  if (self) {
    reportVoiceChange(this, failure);
  }
}

}  // namespace features::identity
