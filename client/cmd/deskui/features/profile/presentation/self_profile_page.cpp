/*
 * Shows a settings form with two sections, the user's self profile and the search behaviour, each
 * loaded, edited and saved on its own. A stack switches between a signed-out note, a loading or
 * failed page and the form; updateView picks the page from the watched identity scope and the two
 * section states. A newly stored revision is copied into the fields after the frame by copyProfile
 * or copySearch. The save coroutines read the fields into a draft, wait for the notifier and
 * remember what was asked under which revision, so that the copy that follows can keep edits made
 * during the wait. Texts are set apart from the widgets, in applyTexts, which runs on every
 * update.
 */
#include "features/profile/presentation/self_profile_page.h"
#include "core/theme/spacing.h"
#include "features/profile/presentation/identity_page_frame.h"

#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/progress_ring.h"
#include "features/account/identity/domain/self_profile_controller.h"
#include "features/knowledge/search/domain/search_behavior.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

namespace {

using features::search::SearchBehaviorDraft;
using features::search::SearchBehaviorPhase;
using features::search::searchBehaviorProvider;

constexpr int kFormMaxWidth = 640;
constexpr int kMargin = 20;
// The days offered in the retention box. A stored value outside this list is still kept and shown;
// see copySearch.
constexpr int kRetentionChoices[] = {7, 30, 90, 180, 365};
// The position in this array is the item index in the expertise box: applyTexts labels item i from
// entry i, copyProfile searches the array for the stored level and profileDraft indexes it with
// the current item. The loops over it count to 4, so a new entry means changing those loops as
// well.
constexpr SelfExpertiseLevel kLevels[] = {SelfExpertiseLevel::beginner, SelfExpertiseLevel::intermediate,
                                          SelfExpertiseLevel::advanced, SelfExpertiseLevel::expert};
// Tied to the communication box by index in the same way, and walked by the same loops as kLevels,
// so both arrays must keep the same length.
constexpr SelfCommunicationPreference kPreferences[] = {
    SelfCommunicationPreference::balanced, SelfCommunicationPreference::concise, SelfCommunicationPreference::detailed,
    SelfCommunicationPreference::stepByStep};
// Page indices of body_, so the order must match the order in which the constructor adds the
// pages.
enum Body { kSignedOut, kLoading, kForm };

// Every text of this page lives in the translation files.
QString t(const std::optional<core::i18n::I18nService>& table, const QString& key) {
  // No fallback text is passed, unlike in the profile header.
  return core::i18n::tr(table, key, std::nullopt);
}

QString t(const std::optional<core::i18n::I18nService>& table, const char* key) {
  return t(table, QString::fromLatin1(key));
}

// Adds a label that is still empty. The caller keeps the returned pointer in texts_, through which
// applyTexts fills it.
QLabel* addText(QVBoxLayout* column, QWidget* parent, bool isHeading) {
  QLabel* label = nullptr;
  if (isHeading) {
    label = sectionHeading(parent);
  } else {
    label = new QLabel(parent);
    label->setProperty("tone", QStringLiteral("secondary"));
  }
  label->setWordWrap(true);
  column->addWidget(label);
  return label;
}

QLabel* subtitleUnder(QVBoxLayout* column, QWidget* parent) {
  auto* label = helpLine(parent);
  label->setWordWrap(true);
  // The left margin sets the line in from the checkbox above it; the language hint, which follows
  // a combo box, takes the margin off again.
  label->setContentsMargins(28, 0, 0, 0);
  column->addWidget(label);
  return label;
}

QComboBox* choice(const char* key, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(key));
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return box;
}

core::widgets::BusyButton* actionButton(const char* key, const char* icon, bool filled, QWidget* parent) {
  auto* button = new core::widgets::BusyButton(QString(), parent);
  button->setObjectName(QString::fromLatin1(key));
  styleIconButton(button, QString::fromLatin1(icon), filled);
  return button;
}

// The identity scope of the signed-in profile; none while signed out or outside a scope.
std::optional<core::services::ProfileIdentityScope> signedInScope(core::state::ProviderContainer* container) {
  // A missing container gives the same empty result as being signed out, so callers need a single
  // check before they use the container.
  if (container == nullptr) {
    return std::nullopt;
  }
  return container->read(core::services::profileIdentityScopeProvider);
}

// The user's value where it changed since the save was pressed, else the stored one.
template <class T>
T kept(const T& now, const T& asked, const T& stored) {
  // If 30 was asked and the field now says 90, the user has moved on and 90 stays. If it still
  // says 30, the stored value is taken, even where the store settled on something other than 30.
  return now == asked ? stored : now;
}

void reportOutcome(core::state::ProviderContainer& container, const std::optional<core::i18n::I18nService>& table,
                   bool done, const char* doneKey, const char* failedKey) {
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  if (done) {
    feedback.success(t(table, doneKey));
  } else {
    feedback.error(t(table, failedKey));
  }
}

}  // namespace

SelfProfilePage::SelfProfilePage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("self_profile_page_root"));
  auto* column = pageColumn(this);
  title_ = addPageTitleBar(this, column).title;

  body_ = new QStackedWidget(this);
  // Created without a parent, because the stacked widget takes ownership when the page is added.
  // This is the first page added and so has index kSignedOut.
  signedOut_ = new QLabel();
  signedOut_->setAlignment(Qt::AlignCenter);
  signedOut_->setObjectName(QStringLiteral("self_profile_auth_required"));
  body_->addWidget(signedOut_);

  auto* waiting = new QWidget();
  auto* waitingColumn = new QVBoxLayout(waiting);
  waitingColumn->addStretch(1);
  spinner_ = new core::widgets::ProgressRing(32, false, waiting);
  waitingColumn->addWidget(spinner_, 0, Qt::AlignHCenter);
  // Groups the failure message and the retry button, so updateView can swap them for the spinner
  // by showing or hiding one widget.
  retryHolder_ = new QWidget(waiting);
  auto* retryColumn = new QVBoxLayout(retryHolder_);
  loadFailed_ = new QLabel(retryHolder_);
  loadFailed_->setObjectName(QStringLiteral("self_profile_load_failed"));
  loadFailed_->setAlignment(Qt::AlignCenter);
  core::widgets::setAccessibleRole(loadFailed_, QAccessible::AlertMessage);
  retry_ = new QPushButton(retryHolder_);
  retry_->setObjectName(QStringLiteral("self_profile_retry"));
  retry_->setProperty("variant", QStringLiteral("text"));
  retry_->setCursor(Qt::PointingHandCursor);
  // The scope is read at the click and not when the page is built, since the account may have
  // changed by then. Both sections are reloaded, because the failed page appears when either of
  // them fails; after a sign-out the click does nothing.
  connect(retry_, &QPushButton::clicked, this, [this] {
    auto* container = scope();
    const auto current = signedInScope(container);
    if (current) {
      container->read(userSelfProfileProvider(*current).notifier()).reload();
      container->read(searchBehaviorProvider(*current).notifier()).reload();
    }
  });
  retryColumn->addWidget(loadFailed_);
  retryColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  waitingColumn->addWidget(retryHolder_, 0, Qt::AlignHCenter);
  waitingColumn->addStretch(1);
  body_->addWidget(waiting);

  // The form has to end up as the third page, index 2, because updateView selects it as kForm.
  addScrolledState(body_, setupForm());
  column->addWidget(body_, 1);
}

// Builds the form with empty captions and connects its signals; applyTexts fills the captions and
// the copy methods fill the values. The result is the outer viewport, which the constructor puts
// into the stack.
QWidget* SelfProfilePage::setupForm() {
  const auto frame = centredColumn(kFormMaxWidth, QMargins(kMargin, kMargin, kMargin, kMargin));
  auto* form = frame.content;
  form->setObjectName(QStringLiteral("self_profile_page"));
  auto* column = frame.column;
  column->setSpacing(Spacing::lg);

  // The order of the labels in texts_ must follow the keys array in applyTexts: this pair, then
  // the profile heading, then the search pair. The operands of << are evaluated left to right
  // since C++17, so the heading also lands above its explanation in the column.
  texts_ << addText(column, form, true) << addText(column, form, false);
  context_ = new QCheckBox(form);
  context_->setObjectName(QStringLiteral("self_profile_context"));
  column->addWidget(context_);
  contextDesc_ = subtitleUnder(column, form);

  texts_ << addText(column, form, true);
  name_ = new core::widgets::AppTextField(form);
  name_->setKey(QStringLiteral("self_profile_name"));
  column->addWidget(name_);
  languageLabel_ = caption(form);
  column->addWidget(languageLabel_);
  language_ = choice("self_profile_language", form);
  column->addWidget(language_);
  languageHint_ = subtitleUnder(column, form);
  languageHint_->setContentsMargins(Insets::none);
  // activated is sent for a choice by the user and not for setCurrentIndex, so setPolicy can set
  // the index itself without coming back here.
  connect(language_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) {
      setPolicy(index == 0 ? SelfLanguagePolicy::automatic : SelfLanguagePolicy::explicitLanguage);
    }
  });
  explicitLanguage_ = new core::widgets::AppTextField(form);
  explicitLanguage_->setKey(QStringLiteral("self_profile_explicit_language"));
  explicitLanguage_->setPlaceholder(QStringLiteral("zh-CN / en-US"));
  // Hidden until setPolicy is called with the explicit policy.
  explicitLanguage_->hide();
  column->addWidget(explicitLanguage_);
  timeZone_ = new core::widgets::AppTextField(form);
  timeZone_->setKey(QStringLiteral("self_profile_timezone"));
  timeZone_->setPlaceholder(QStringLiteral("Asia/Shanghai"));
  column->addWidget(timeZone_);
  occupation_ = new core::widgets::AppTextField(form);
  occupation_->setKey(QStringLiteral("self_profile_occupation"));
  column->addWidget(occupation_);
  expertiseLabel_ = caption(form);
  column->addWidget(expertiseLabel_);
  expertise_ = choice("self_profile_expertise", form);
  column->addWidget(expertise_);
  communicationLabel_ = caption(form);
  column->addWidget(communicationLabel_);
  communication_ = choice("self_profile_communication", form);
  column->addWidget(communication_);
  descriptionLabel_ = caption(form);
  column->addWidget(descriptionLabel_);
  description_ = new QPlainTextEdit(form);
  description_->setObjectName(QStringLiteral("self_profile_description"));
  // Tab moves on to the next control and doesn't insert a tab character, so keyboard users can get
  // out of the field.
  description_->setTabChangesFocus(true);
  // Limits the field to about five lines of its own font: with a line spacing of 16 pixels that is
  // 16 * 5 + 18 = 98. Longer text scrolls.
  description_->setMaximumHeight(QFontMetrics(description_->font()).lineSpacing() * 5 + 18);
  descriptionLabel_->setBuddy(description_);
  column->addWidget(description_);
  // The items are created empty here because applyTexts only renames them, and setItemText has no
  // effect on an item that doesn't exist.
  for (int i = 0; i < 4; ++i) {
    expertise_->addItem(QString());
    communication_->addItem(QString());
  }
  // Index 0 is the automatic policy and index 1 the explicit one; setPolicy and the activated
  // handler rely on this order.
  language_->addItem(QString());
  language_->addItem(QString());
  auto* profileActions = new QHBoxLayout();
  profileActions->addStretch(1);
  saveProfile_ = actionButton("self_profile_save", "save", true, form);
  // The returned task is dropped. A QCoro task starts at once and runs on without its owner, so
  // saveProfile has to cope by itself with the page going away.
  connect(saveProfile_, &QPushButton::clicked, this, [this] { saveProfile(); });
  profileActions->addWidget(saveProfile_);
  column->addLayout(profileActions);

  texts_ << addText(column, form, true) << addText(column, form, false);
  collection_ = new QCheckBox(form);
  collection_->setObjectName(QStringLiteral("search_collection"));
  column->addWidget(collection_);
  collectionDesc_ = subtitleUnder(column, form);
  // toggled fires for clicks and also when copySearch changes the box, so the dependent checkbox
  // follows in both cases.
  connect(collection_, &QCheckBox::toggled, this, [this] { syncPersonalization(); });
  personalization_ = new QCheckBox(form);
  personalization_->setObjectName(QStringLiteral("search_personalization"));
  column->addWidget(personalization_);
  personalizationDesc_ = subtitleUnder(column, form);
  retentionLabel_ = caption(form);
  column->addWidget(retentionLabel_);
  auto* lastRow = new QHBoxLayout();
  lastRow->setSpacing(Spacing::mdPlus);
  retention_ = choice("search_retention", form);
  for (const int days : kRetentionChoices) {
    // The number of days is stored as item data, so the handler below and findData in copySearch
    // don't have to parse the shown text.
    retention_->addItem(QString::number(days), days);
  }
  connect(retention_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) {
      // The chosen days live in retentionDays_ and not in the box, since a stored value that is
      // not offered has no item to be read back from.
      retentionDays_ = retention_->itemData(index).toInt();
    }
  });
  lastRow->addWidget(retention_, 1);
  clear_ = actionButton("search_behavior_clear", "delete_outline", false, form);
  connect(clear_, &QPushButton::clicked, this, [this] { clearSearch(); });
  saveSearch_ = actionButton("search_behavior_save", "save", true, form);
  connect(saveSearch_, &QPushButton::clicked, this, [this] { saveSearch(); });
  lastRow->addWidget(clear_);
  lastRow->addWidget(saveSearch_);
  column->addLayout(lastRow);
  column->addStretch(1);
  return frame.viewport;
}

// Runs on each updateView, also in the middle of editing, so it may set captions, labels and item
// names but must not touch the values the user entered. Renaming an item leaves the box's current
// index as it is.
void SelfProfilePage::applyTexts(const std::optional<core::i18n::I18nService>& table) {
  title_->setText(t(table, "settings.self.title"));
  signedOut_->setText(t(table, "settings.self.auth_required"));
  loadFailed_->setText(t(table, "settings.self.load_failed"));
  loadFailed_->setAccessibleName(loadFailed_->text());
  retry_->setText(t(table, "common.retry"));
  // One key for each label in texts_, in the order setupForm added them. The loop is bounded by
  // texts_, so a new label there needs its key here at the same position.
  const char* keys[] = {"settings.self.context_heading", "settings.self.context_explanation",
                        "settings.self.profile_heading", "settings.self.search_heading",
                        "settings.self.search_explanation"};
  for (int i = 0; i < texts_.size(); ++i) {
    texts_[i]->setText(t(table, keys[i]));
  }
  context_->setText(t(table, "settings.self.context_enabled"));
  contextDesc_->setText(t(table, "settings.self.context_desc"));
  // Reads the text back from the label, so it has to come after the line that sets it; the same
  // holds for the other accessible names, descriptions and combo box titles here.
  context_->setAccessibleDescription(contextDesc_->text());
  name_->setLabel(t(table, "settings.self.common_name"));
  languageLabel_->setText(t(table, "settings.self.language_policy"));
  core::widgets::setComboBoxTitle(language_, languageLabel_->text());
  languageHint_->setText(t(table, "settings.self.language_priority"));
  language_->setItemText(0, t(table, "settings.self.language.automatic"));
  language_->setItemText(1, t(table, "settings.self.language.explicit"));
  explicitLanguage_->setLabel(t(table, "settings.self.explicit_language"));
  timeZone_->setLabel(t(table, "settings.self.time_zone"));
  occupation_->setLabel(t(table, "settings.self.occupation"));
  expertiseLabel_->setText(t(table, "settings.self.expertise"));
  core::widgets::setComboBoxTitle(expertise_, expertiseLabel_->text());
  communicationLabel_->setText(t(table, "settings.self.communication"));
  core::widgets::setComboBoxTitle(communication_, communicationLabel_->text());
  // The item keys are a common prefix plus the name of the enum value, so each value in kLevels
  // and kPreferences needs a translation entry under settings.self.option.
  for (int i = 0; i < 4; ++i) {
    expertise_->setItemText(
        i, t(table, QStringLiteral("settings.self.option.") + QString::fromLatin1(selfExpertiseLevelName(kLevels[i]))));
    communication_->setItemText(i, t(table, QStringLiteral("settings.self.option.") +
                                                QString::fromLatin1(selfCommunicationPreferenceName(kPreferences[i]))));
  }
  descriptionLabel_->setText(t(table, "settings.self.description"));
  description_->setAccessibleName(descriptionLabel_->text());
  saveProfile_->setLabel(t(table, "settings.self.save"));
  collection_->setText(t(table, "settings.self.collection"));
  collectionDesc_->setText(t(table, "settings.self.collection_desc"));
  collection_->setAccessibleDescription(collectionDesc_->text());
  personalization_->setText(t(table, "settings.self.personalization"));
  personalizationDesc_->setText(t(table, "settings.self.personalization_desc"));
  personalization_->setAccessibleDescription(personalizationDesc_->text());
  retentionLabel_->setText(t(table, "settings.self.retention"));
  core::widgets::setComboBoxTitle(retention_, retentionLabel_->text());
  clear_->setLabel(t(table, "settings.self.clear_records"));
  saveSearch_->setLabel(t(table, "settings.self.save_search"));
}

void SelfProfilePage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  applyTexts(table);
  const auto current = watch(core::services::profileIdentityScopeProvider);
  // The section providers are keyed by the scope, so without one there is nothing to watch and the
  // method ends here.
  if (!current) {
    body_->setCurrentIndex(kSignedOut);
    return;
  }
  const auto profile = watch(userSelfProfileProvider(*current));
  const auto search = watch(searchBehaviorProvider(*current));

  // A stored version not copied yet replaces the section's edits after this frame.
  if (profile.snapshot &&
      (profile.snapshot->scope != syncedProfileScope_ || profile.snapshot->revision != syncedProfileRevision_)) {
    // Recorded now and not in the callback, so that another update before the frame ends doesn't
    // queue the same copy again. The scope is compared along with the revision, so the same
    // revision number under another account still counts as a new version.
    syncedProfileScope_ = profile.snapshot->scope;
    syncedProfileRevision_ = profile.snapshot->revision;
    QPointer<SelfProfilePage> self(this);
    // The draft and revision are captured by value, because the local state is gone by the time
    // the callback runs. The guarded pointer turns the callback into a no-op if the page has been
    // destroyed.
    core::async::afterFrame(this, [self, draft = profile.snapshot->draft, revision = profile.snapshot->revision] {
      if (self) {
        self->copyProfile(draft, revision);
      }
    });
  }
  // Tracked apart from the profile, so a new profile revision, such as after a save, leaves
  // unsaved search edits alone, and the other way round.
  if (search.snapshot &&
      (search.snapshot->authority != syncedSearchScope_ || search.snapshot->revision != syncedSearchRevision_)) {
    syncedSearchScope_ = search.snapshot->authority;
    syncedSearchRevision_ = search.snapshot->revision;
    QPointer<SelfProfilePage> self(this);
    core::async::afterFrame(this, [self, settings = search.snapshot->settings, revision = search.snapshot->revision] {
      if (self) {
        self->copySearch(settings, revision);
      }
    });
  }

  // The form needs both snapshots. One failed section is enough to show the retry, even while the
  // other is still loading. Once both snapshots are there, a failed phase no longer leads here, so
  // the form and its edits stay on screen.
  if (!profile.snapshot || !search.snapshot) {
    const bool failed = profile.phase == SelfProfilePhase::failed || search.phase == SearchBehaviorPhase::failed;
    spinner_->setVisible(!failed);
    retryHolder_->setVisible(failed);
    body_->setCurrentIndex(kLoading);
    return;
  }
  // Each button follows the phase of its own section, so saving the profile doesn't lock the
  // search buttons.
  saveProfile_->setEnabled(profile.phase != SelfProfilePhase::saving);
  saveProfile_->setBusy(profile.phase == SelfProfilePhase::saving);
  saveSearch_->setEnabled(search.phase != SearchBehaviorPhase::saving);
  saveSearch_->setBusy(search.phase == SearchBehaviorPhase::saving);
  clear_->setEnabled(search.phase != SearchBehaviorPhase::clearing);
  clear_->setBusy(search.phase == SearchBehaviorPhase::clearing);
  body_->setCurrentIndex(kForm);
}

// Puts a stored version into the search fields. If it is the revision that saveSearch noted, each
// field the user has changed since pressing save keeps its current value; for another revision,
// the stored values replace all fields.
void SelfProfilePage::copySearch(const SearchBehaviorDraft& stored, qint64 revision) {
  SearchBehaviorDraft settings = stored;
  if (searchAnswer_ && searchAnswer_->revision == revision) {
    // The fields must be read before the setters below overwrite them.
    const SearchBehaviorDraft now = searchDraft();
    const SearchBehaviorDraft& asked = searchAnswer_->asked;
    settings = {kept(now.collectionEnabled, asked.collectionEnabled, stored.collectionEnabled),
                kept(now.personalizationEnabled, asked.personalizationEnabled, stored.personalizationEnabled),
                kept(now.retentionDays, asked.retentionDays, stored.retentionDays)};
  }
  // An answer serves one copy only. One noted for a different revision is dropped too, so it can't
  // be applied to a later version.
  searchAnswer_.reset();
  collection_->setChecked(settings.collectionEnabled);
  personalization_->setChecked(settings.personalizationEnabled);
  retentionDays_ = settings.retentionDays;
  // A stored 90 gives index 2. A stored 45 gives -1, which clears the selection and lets the box
  // show "45" as its placeholder, while retentionDays_ holds 45 for the next save.
  const int index = retention_->findData(settings.retentionDays);
  retention_->setCurrentIndex(index);
  // A stored value that is not offered stays until the user picks another one.
  retention_->setPlaceholderText(index < 0 ? QString::number(settings.retentionDays) : QString());
  // Needed even though toggled is connected: that signal stays silent when the box already had the
  // value. It also settles a stored pair with collection off and personalization on, which ends
  // with both off.
  syncPersonalization();
}

SearchBehaviorDraft SelfProfilePage::searchDraft() const {
  return SearchBehaviorDraft{collection_->isChecked(), personalization_->isChecked(), retentionDays_};
}

// Works as copySearch does, field by field: an edit to the occupation made during a save survives,
// while the untouched fields take the stored values.
void SelfProfilePage::copyProfile(const UserSelfProfileDraft& stored, qint64 revision) {
  UserSelfProfileDraft draft = stored;
  if (profileAnswer_ && profileAnswer_->revision == revision) {
    const UserSelfProfileDraft now = profileDraft();
    const UserSelfProfileDraft& asked = profileAnswer_->asked;
    draft = UserSelfProfileDraft{
        .contextEnabled = kept(now.contextEnabled, asked.contextEnabled, stored.contextEnabled),
        .commonName = kept(now.commonName, asked.commonName, stored.commonName),
        .languagePolicy = kept(now.languagePolicy, asked.languagePolicy, stored.languagePolicy),
        .explicitLanguage = kept(now.explicitLanguage, asked.explicitLanguage, stored.explicitLanguage),
        .timeZone = kept(now.timeZone, asked.timeZone, stored.timeZone),
        .occupationRole = kept(now.occupationRole, asked.occupationRole, stored.occupationRole),
        .expertiseLevel = kept(now.expertiseLevel, asked.expertiseLevel, stored.expertiseLevel),
        .communicationPreference =
            kept(now.communicationPreference, asked.communicationPreference, stored.communicationPreference),
        .selfDescription = kept(now.selfDescription, asked.selfDescription, stored.selfDescription),
    };
  }
  profileAnswer_.reset();
  context_->setChecked(draft.contextEnabled);
  name_->setText(draft.commonName);
  // Must come before the language text is set, because setPolicy clears that field for the
  // automatic policy and would wipe the text just filled in.
  setPolicy(draft.languagePolicy);
  explicitLanguage_->setText(draft.explicitLanguage);
  timeZone_->setText(draft.timeZone);
  occupation_->setText(draft.occupationRole);
  // Turns the stored enum values back into item indices. A value missing from its array would
  // leave that box at its previous item.
  for (int i = 0; i < 4; ++i) {
    if (kLevels[i] == draft.expertiseLevel) {
      expertise_->setCurrentIndex(i);
    }
    if (kPreferences[i] == draft.communicationPreference) {
      communication_->setCurrentIndex(i);
    }
  }
  // Replacing the text this way also clears the field's undo history, so undo can't bring back
  // what was there before the copy.
  description_->setPlainText(draft.selfDescription);
}

// The one place that changes the policy, for a choice by the user and for a stored version alike.
// It keeps policy_, the box and the extra field in step; profileDraft reads policy_ and not the
// box.
void SelfProfilePage::setPolicy(SelfLanguagePolicy policy) {
  policy_ = policy;
  language_->setCurrentIndex(policy == SelfLanguagePolicy::automatic ? 0 : 1);
  if (policy == SelfLanguagePolicy::automatic) {
    // The text is not remembered: going from explicit with "zh-CN" to automatic and back shows an
    // empty field.
    explicitLanguage_->clear();
  }
  explicitLanguage_->setVisible(policy == SelfLanguagePolicy::explicitLanguage);
}

// Personalization is possible only with collection. Turning collection off also unchecks it;
// turning collection on again makes it available but doesn't restore the earlier tick.
void SelfProfilePage::syncPersonalization() {
  if (!collection_->isChecked()) {
    personalization_->setChecked(false);
  }
  personalization_->setEnabled(collection_->isChecked());
}

// Takes the fields as they stand, without trimming or checking; saveProfile validates the result.
// A box with no current item reports -1, which max turns into 0, so the first entry of the array
// is used and no index goes below the array.
UserSelfProfileDraft SelfProfilePage::profileDraft() const {
  return UserSelfProfileDraft{
      .contextEnabled = context_->isChecked(),
      .commonName = name_->text(),
      .languagePolicy = policy_,
      .explicitLanguage = explicitLanguage_->text(),
      .timeZone = timeZone_->text(),
      .occupationRole = occupation_->text(),
      .expertiseLevel = kLevels[std::max(0, expertise_->currentIndex())],
      .communicationPreference = kPreferences[std::max(0, communication_->currentIndex())],
      .selfDescription = description_->toPlainText(),
  };
}

QCoro::Task<> SelfProfilePage::saveProfile() {
  auto* container = scope();
  const auto current = signedInScope(container);
  if (!current) {
    co_return;
  }
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  // The draft is taken before the wait, so it is exactly what was asked, and copyProfile can later
  // tell from it which fields were edited in the meantime.
  const auto draft = profileDraft();
  if (!draft.validate().isEmpty()) {
    // Refused here, before anything is sent: no service failed and nothing changed.
    core::feedback::postFailure(container->read(core::feedback::appFeedbackProvider.notifier()),
                                core::feedback::localRefusal(t(table, "settings.self.invalid"),
                                                             core::feedback::LocalNextStep::correctInput));
    co_return;
  }
  // The page can be destroyed while the save is running. After the wait neither members nor the
  // container may be used until this pointer has been checked.
  QPointer<SelfProfilePage> self(this);
  const bool saved = co_await container->read(userSelfProfileProvider(*current).notifier()).save(draft);
  if (!self) {
    co_return;
  }
  // Notes which revision the save produced and what was asked. This must be in place before
  // copyProfile runs for that revision, or the copy would overwrite edits made during the wait.
  // The scope is the one read at the click, even if the account has changed since. A failed save
  // notes nothing and leaves the fields as they are.
  if (const auto stored = container->read(userSelfProfileProvider(*current)).snapshot; saved && stored) {
    profileAnswer_ = ProfileAnswer{stored->revision, draft};
  }
  // The translation table was read before the wait, so the message uses the language that was
  // active at the click.
  reportOutcome(*container, table, saved, "settings.self.saved", "settings.self.save_failed");
}

// Follows the same course as saveProfile but has no validation step: the draft is two checkboxes
// and a number of days that was either stored or picked from the list.
QCoro::Task<> SelfProfilePage::saveSearch() {
  auto* container = scope();
  const auto current = signedInScope(container);
  if (!current) {
    co_return;
  }
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  const SearchBehaviorDraft draft = searchDraft();
  QPointer<SelfProfilePage> self(this);
  const bool saved = co_await container->read(searchBehaviorProvider(*current).notifier()).save(draft);
  if (!self) {
    co_return;
  }
  if (const auto stored = container->read(searchBehaviorProvider(*current)).snapshot; saved && stored) {
    searchAnswer_ = SearchAnswer{stored->revision, draft};
  }
  reportOutcome(*container, table, saved, "settings.self.search_saved", "settings.self.search_save_failed");
}

// Asks for confirmation, then clears under the scope read at the click. No answer is noted here,
// so if clearing leads to a new revision, its settings replace unsaved edits in the search
// section.
QCoro::Task<> SelfProfilePage::clearSearch() {
  auto* container = scope();
  const auto current = signedInScope(container);
  if (!current) {
    co_return;
  }
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  QPointer<SelfProfilePage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, t(table, "settings.self.clear_title"), t(table, "settings.self.clear_desc"),
      {.confirmLabel = t(table, "settings.self.clear_confirm"), .confirmKey = QStringLiteral("search_behavior_clear_confirm")});
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  // The result is an optional: no answer and an explicit false both stop here, and only true goes
  // on to clear.
  if (!self || answer != std::optional<bool>(true)) {
    co_return;
  }
  const bool cleared = co_await container->read(searchBehaviorProvider(*current).notifier()).clear();
  // Checked a second time because the clearing is another wait in which the page can be destroyed.
  if (!self) {
    co_return;
  }
  reportOutcome(*container, table, cleared, "settings.self.cleared", "settings.self.clear_failed");
}

QString SelfProfilePage::bodyState() const {
  switch (body_->currentIndex()) {
    case kSignedOut:
      return QStringLiteral("signed_out");
    case kLoading:
      // Loading and failed share one page and differ only in the retry group. isVisibleTo asks
      // whether the group would show along with its page, so the answer is right even when the
      // window itself is not on screen.
      return retryHolder_->isVisibleTo(body_->currentWidget()) ? QStringLiteral("failed") : QStringLiteral("loading");
    default:
      return QStringLiteral("form");
  }
}

}  // namespace features::identity
