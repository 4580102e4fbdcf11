/*
 * Builds two modal editors for a voice-production role: a profile form and a voice picker opened
 * from it. The form works on copies of the role's values; the picker, the sliders and their reset
 * buttons change only these copies, and one save sends them all and then invalidates the project's
 * role list. Each slider holds a pointer to the number it edits, with 0 standing for the default
 * even where that lies outside the slider's range. The picker watches the synthesis capabilities,
 * sorts the voices into three gender sections and returns the tapped id through shared state that
 * the awaiting coroutine reads after the dialog has finished.
 */
#include "features/voice_production/presentation/widgets/role_profile_sheet.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

// The exact test against 0 works for edited values because setValue rounds them to hundredths
// first. For example, 0.85 gives "0.85" and 1.5 gives "1.50".
QString roleSliderText(double value) { return value == 0 ? QStringLiteral("Default") : QString::number(value, 'f', 2); }

namespace {
// Made before the dialog exists, because the dialog takes its content as a constructor option. The
// layout must stay a QVBoxLayout: the sheet's constructor and buildSlider cast it with
// static_cast, which checks nothing at run time.
QWidget* profileContent(QWidget* parent) {
  auto* content = new QWidget(parent);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  return content;
}

// The buttons are handed to the dialog's options and not kept here. The sheet's constructor finds
// them again, cancel by its object name and save by its BusyButton type, so changing either one
// breaks the wiring there.
QList<QWidget*> profileActions(QWidget* context) {
  auto* cancel = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_role_profile_cancel"),
                                                 vpTr(context, "common.cancel", "取消"), {}, "text");
  core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
  auto* save = new core::widgets::BusyButton(vpTr(context, "common.save", "保存"));
  save->setObjectName(QStringLiteral("voice_role_profile_save"));
  save->setProperty("variant", QStringLiteral("filled"));
  // Without this, a push button inside a QDialog can become the one that Enter presses, and typing
  // Enter in a field could save the profile.
  save->setAutoDefault(false);
  return {cancel, save};
}
}  // namespace

// Delegates so that the content widget has a name in the private constructor, which needs it
// twice: in the options for the base class and again in the body that fills it.
RoleProfileSheet::RoleProfileSheet(QWidget* parent, QString projectId, RoleInfo role)
    : RoleProfileSheet(parent, std::move(projectId), std::move(role), profileContent(parent)) {}

// The base class is initialised before the members, so the options lambda still reads an intact
// role; only afterwards is it moved into role_. From then on the values must come from role_, and
// role_ has to stay declared ahead of the fields copied from it.
RoleProfileSheet::RoleProfileSheet(QWidget* parent, QString projectId, RoleInfo role, QWidget* content)
    : ResponsiveDialog(parent, [&] {
        Options o;
        o.title = core::widgets::dialogTitleRow(QStringLiteral("badge"),
                                                vpTr(parent, "novel.role_profile", "角色档案 · {role}", {{"role", role.role}}));
        o.content = content;
        o.actions = profileActions(parent);
        o.semanticLabel = vpTr(parent, "novel.role_profile", "角色档案 · {role}", {{"role", role.role}});
        o.scrollable = true;
        return o;
      }()),
      projectId_(std::move(projectId)),
      role_(std::move(role)),
      voiceId_(role_.voiceId),
      speed_(role_.ttsSpeed),
      volume_(role_.ttsVolume),
      pitch_(role_.ttsPitch) {
  setObjectName(QStringLiteral("voice_role_profile_sheet"));
  auto* column = static_cast<QVBoxLayout*>(content->layout());
  column->addWidget(vpText(content, vpTr(parent, "novel.role_description", "角色描述"), core::theme::TextRole::labelMedium,
                           VpTone::textSecondary));
  description = new QPlainTextEdit(content);
  description->setObjectName(QStringLiteral("voice_role_profile_description"));
  description->setAccessibleName(vpTr(parent, "novel.role_description", "角色描述"));
  description->setPlaceholderText(vpTr(parent, "novel.role_description_hint", "性格、外貌、说话风格等（LLM 标注时作为参考）"));
  description->setPlainText(role_.description);
  // Three text lines in the widget's font plus 18 pixels: a line spacing of 20 gives 78. The
  // height is taken once, at construction.
  description->setFixedHeight(description->fontMetrics().lineSpacing() * 3 + 18);
  column->addWidget(description);
  accent = new core::widgets::AppTextField(content);
  accent->setKey(QStringLiteral("voice_role_profile_accent"));
  accent->setLabel(vpTr(parent, "novel.accent_dialect", "口音 / 方言"));
  accent->setPlaceholder(vpTr(parent, "novel.accent_hint", "如：粤语腔、东北口音、标准普通话"));
  accent->setText(role_.accent);
  column->addWidget(accent);
  column->addWidget(vpText(content, vpTr(parent, "novel.tts_config", "TTS 配置"), core::theme::TextRole::titleSmall));

  auto* voiceRow = new QHBoxLayout;
  auto* voiceBox = new QWidget(content);
  voiceBox->setObjectName(QStringLiteral("voice_role_profile_voice_box"));
  styleVpCard(voiceBox, VpTone::surfaceLow, VpTone::outlineVariant, 1, 8);
  auto* voiceColumn = new QVBoxLayout(voiceBox);
  voiceColumn->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::sm));
  voiceColumn->setSpacing(Spacing::none);
  voiceColumn->addWidget(vpText(voiceBox, vpTr(parent, "novel.bind_voice", "绑定音色"), core::theme::TextRole::labelSmall,
                                VpTone::textMuted));
  voiceText_ = vpText(voiceBox, QString(), core::theme::TextRole::bodyMedium);
  voiceText_->setObjectName(QStringLiteral("voice_role_profile_voice"));
  voiceColumn->addWidget(voiceText_);
  voiceRow->addWidget(voiceBox, 1);
  auto* choose =
      core::widgets::themedPushButton(content, QStringLiteral("voice_role_profile_pick_voice"),
                                      vpTr(parent, "novel.select", "选择"), QStringLiteral("mic"), "outlined");
  // The picker can stay open longer than this sheet, so the coroutine below holds a guarded
  // pointer instead of this.
  QPointer<RoleProfileSheet> self(this);
  connect(choose, &QPushButton::clicked, this, [self] {
    // The inner lambda captures nothing and takes the sheet as a parameter on purpose. Parameters
    // are copied into the coroutine frame, while captures would live in the closure, which is gone
    // once the click handler returns.
    auto run = [](QPointer<RoleProfileSheet> sheet) -> QCoro::Task<void> {
      if (!sheet) co_return;
      const auto chosen = co_await pickVoiceFor(sheet, sheet->voiceId_);
      // The sheet is tested again because it may have been destroyed during the wait. No answer
      // means that the picker was closed, and the current voice stays. A chosen id changes only
      // the form until the profile is saved.
      if (sheet && chosen) sheet->setVoiceId(*chosen);
    };
    (void)run(self);
  });
  voiceRow->addWidget(choose);
  column->addLayout(voiceRow);
  // Has to follow the creation of voiceText_, which setVoiceId writes to. Going through the setter
  // gives the first display the same text and colour rules as a later pick.
  setVoiceId(voiceId_);

  instruct = new core::widgets::AppTextField(content);
  instruct->setKey(QStringLiteral("voice_role_profile_instruct"));
  instruct->setLabel(vpTr(parent, "novel.instruct_label", "语气指令（Instruct）"));
  instruct->setPlaceholder(vpTr(parent, "novel.instruct_hint", "如：用温柔的声音，语速稍慢，带点儿撒娇"));
  instruct->setText(role_.ttsInstruct);
  column->addWidget(instruct);

  column->addWidget(vpText(content, vpTr(parent, "novel.default_emotion", "默认情感"), core::theme::TextRole::labelMedium,
                           VpTone::textSecondary));
  emotion = new QComboBox(content);
  emotion->setObjectName(QStringLiteral("voice_role_profile_emotion"));
  core::widgets::setComboBoxTitle(emotion, vpTr(parent, "novel.default_emotion", "默认情感"));
  for (const auto e : kAllEmotions) emotion->addItem(vpEmotionLabel(parent, static_cast<int>(e)), static_cast<int>(e));
  // Uses the enum value as the row number, so kAllEmotions must list the emotions in the order of
  // their values, starting at 0. Saving does not depend on the row order, as it reads the value
  // stored with the item.
  emotion->setCurrentIndex(static_cast<int>(role_.defaultEmotion));
  column->addWidget(emotion);

  // Each slider gets the address of a member of this sheet and edits it in place. A stored speed
  // of 0 lies below the range of 0.5 to 2.0 and is still kept as the default.
  buildSlider(speed, content, vpTr(parent, "novel.speed", "语速"), &speed_, 0.5, 2.0);
  buildSlider(volume, content, vpTr(parent, "novel.volume", "音量"), &volume_, 0.0, 1.0);
  buildSlider(pitch, content, vpTr(parent, "novel.pitch", "音调"), &pitch_, -1.0, 1.0);

  // Searches the finished dialog for the action buttons that were passed through the options. The
  // button that opens the voice picker is found as well, but matches neither test. save must be
  // set here before the two connections below use it.
  for (auto* b : findChildren<QPushButton*>()) {
    if (b->objectName() == QLatin1String("voice_role_profile_cancel")) connect(b, &QPushButton::clicked, this, [this] { reject(); });
    if (auto* busy = qobject_cast<core::widgets::BusyButton*>(b)) save = busy;
  }
  connect(save, &QPushButton::clicked, this, [this] { (void)saveProfile(); });
  connect(this, &ResponsiveDialog::savingChanged, save, &core::widgets::BusyButton::setBusy);
}

// The one place that changes voiceId_, so that text, accessible name and colour always agree with
// it. An empty id means unbound and shows a muted placeholder, while voiceId_ itself stays empty
// and is saved that way.
void RoleProfileSheet::setVoiceId(const QString& id) {
  voiceId_ = id;
  voiceText_->setText(id.isEmpty() ? vpTr(this, "novel.unbound", "（未绑定）") : id);
  voiceText_->setAccessibleName(voiceText_->text());
  voiceText_->setColorOf([empty = id.isEmpty()](const QWidget* w) {
    return vpColor(w, empty ? VpTone::textMuted : VpTone::onSurface);
  });
}

// Binds the slider to the number behind value, which must live as long as the sheet since only its
// address is kept. QSlider counts in integers, so a position stands for min plus 0.05 times the
// position.
void RoleProfileSheet::buildSlider(Slider& s, QWidget* parent, const QString& label, double* value, double min, double max) {
  s.value = value;
  s.min = min;
  s.max = max;
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::md);
  auto* name = vpText(parent, label, core::theme::TextRole::bodyMedium);
  name->setFixedWidth(56);
  row->addWidget(name);
  s.slider = new QSlider(Qt::Horizontal, parent);
  s.slider->setObjectName(QStringLiteral("voice_role_profile_slider"));
  s.slider->setAccessibleName(label);
  // Twenty steps per unit: speed gets 0 to 30, volume 0 to 20 and pitch 0 to 40. Rounding keeps
  // the last step when the product lands just under a whole number.
  s.slider->setRange(0, static_cast<int>(std::lround((max - min) * 20)));
  row->addWidget(s.slider, 1);
  s.text = vpText(parent, QString(), core::theme::TextRole::labelMedium, VpTone::textSecondary);
  s.text->setFixedWidth(56);
  s.text->setAlignment(Qt::AlignRight);
  row->addWidget(s.text);
  s.reset = vpIconButton(parent, QStringLiteral("voice_role_profile_reset"), QStringLiteral("restart_alt"),
                         vpTr(parent, "novel.reset_default", "恢复默认"), VpTone::onSurfaceVariant, 18);
  row->addWidget(s.reset);
  static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
  // The address of the Slider member, not of a local, so the handlers can use it after this method
  // returns.
  Slider* slot = &s;
  // Follows the thumb while the user drags it. For speed, position 10 gives 0.5 + 10 * 0.05 = 1.0.
  connect(s.slider, &QSlider::sliderMoved, this, [this, slot](int position) {
    setValue(*slot, slot->min + position * 0.05);
  });
  connect(s.slider, &QSlider::valueChanged, this, [this, slot](int position) {
    // Keyboard and wheel changes arrive here. Drags are left out because the handler above has
    // already applied them.
    if (slot->slider->isSliderDown()) return;
    const double v = slot->min + position * 0.05;
    // Compares with the clamped value, because that is what the thumb shows. A speed of 0 puts the
    // thumb at 0.5, so an event for position 0 leaves the default alone instead of turning it into
    // an explicit 0.5; moving on to position 1 stores 0.55.
    if (std::abs(v - std::clamp(*slot->value, slot->min, slot->max)) > 1e-9) setValue(*slot, v);
  });
  // Stores 0 whatever the range is. For speed the thumb goes to the left end while the text reads
  // "Default"; for pitch it goes to the middle, position 20.
  connect(s.reset, &QToolButton::clicked, this, [this, slot] { setValue(*slot, 0.0); });
  // Shows the stored value only after the range is set, since QSlider limits a value to its
  // current range.
  showSlider(s);
}

// Rounds to hundredths to remove the residue of multiplying by 0.05, so that a pitch position
// meant as 0 compares equal to 0. The value is not limited to the slider's range, which is what
// lets a reset store 0 for speed.
void RoleProfileSheet::setValue(Slider& s, double value) {
  *s.value = std::round(value * 100) / 100;
  showSlider(s);
}

// Goes one way, from the number to the widgets, and never changes the number.
void RoleProfileSheet::showSlider(Slider& s) {
  // Setting the thumb would otherwise emit valueChanged, and the handler would write the position
  // back. A stored 1.23 would become 1.25 just by being shown.
  const QSignalBlocker quiet(s.slider);
  // The thumb shows the nearest step and the text the real value: a speed of 1.23 gives (1.23 -
  // 0.5) * 20 = 14.6, so position 15, while the text says "1.23". Values outside the range rest at
  // the nearer end.
  s.slider->setValue(static_cast<int>(std::lround((std::clamp(*s.value, s.min, s.max) - s.min) * 20)));
  s.text->setText(roleSliderText(*s.value));
  s.text->setAccessibleName(s.text->text());
  // Offered only when there is something to reset, so it disappears as soon as the value is 0.
  s.reset->setVisible(*s.value != 0);
}

// Copies the form into a RoleChanges before the first suspension, so the request carries the
// values as they were when saving began. Every field is sent, changed or not, and the role's name
// serves as the key and is not edited here. With no scope there is no gateway to read, and the
// method returns without saving.
QCoro::Task<void> RoleProfileSheet::saveProfile() {
  const auto scope = vpScopeRef(this);
  if (scope.get() == nullptr) co_return;
  RoleChanges changes;
  changes.voiceId = voiceId_;
  changes.description = description->toPlainText();
  changes.accent = accent->text();
  changes.ttsInstruct = instruct->text();
  // The defaults travel as plain 0, also for speed, where 0 is no position of the slider.
  changes.ttsSpeed = speed_;
  changes.ttsVolume = volume_;
  changes.ttsPitch = pitch_;
  changes.defaultEmotion = static_cast<SpeechEmotion>(emotion->currentData().toInt());
  // The frame holds the sheet open until the answer and keeps every value on a failure; the list
  // is read again whoever is left.
  co_await runSave<void>(
      core::async::bindFrame(
          [](VpScopeRef scope, VoiceProductionGateway* gateway, QString projectId, QString roleName,
             RoleChanges changes) -> QCoro::Task<void> {
            (void)co_await gateway->upsertRole(projectId, roleName, changes);
            // Reached only after the upsert has returned; an exception skips it and the list is
            // not read again. The scope is looked up anew because it may have gone during the
            // wait. The lambda works on its own parameters and never touches the sheet.
            if (auto* s = scope.get()) s->invalidate(roleListProvider(projectId));
          },
          scope, scope.get()->read(voiceProductionGatewayProvider), projectId_, role_.role, changes),
      [this] { done(core::widgets::AppDialog::kConfirmed); },
      [this](std::exception_ptr failure) {
        // Feedback may be unavailable, and then the failure is not shown. The sheet is not closed
        // on this path, so the user can save again.
        if (auto* feedback = vpFeedback(this)) {
          feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                          vpTr(this, "novel.save_failed", "保存失败: {error}", {{"error", vpFailureText(this, failure)}}));
        }
      });
}

// Returns at once, as open() does not block. The sheet deletes itself on closing, so callers get
// no pointer to keep. The scope is shared before the sheet opens, because saveProfile depends on
// finding one.
void showRoleProfileSheet(QWidget* context, QString projectId, RoleInfo role) {
  auto* sheet = new RoleProfileSheet(context, std::move(projectId), std::move(role));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(sheet, context);
  sheet->open();
}

// ---- Voice picker ---------------------------------------------------------------------------

// One voice of the picker: its avatar, name, description and languages; a tap picks it.
class VoicePickerRow final : public VpTapRow {
 public:
  // Builds the widgets once and leaves them empty, including the accessible name; show fills them
  // and can be called again on the same row.
  VoicePickerRow(QWidget* parent, std::function<void()> onTap)
      : VpTapRow(parent, QStringLiteral("voice_picker_voice"), QString(), std::move(onTap)) {
    core::widgets::markAccessibleContent(this);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::sm));
    line->setSpacing(Spacing::mdPlus);
    avatar_ = vpPill(this, QString(), VpTone::textMuted, VpTone::surfaceHighest, 16);
    avatar_->setFixedSize(32, 32);
    core::widgets::markAccessibleContent(avatar_);
    avatar_->setAlignment(Qt::AlignCenter);
    line->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    name_ = vpText(this, QString(), core::theme::TextRole::bodyLarge);
    core::widgets::markAccessibleContent(name_);
    texts->addWidget(name_);
    description_ = vpText(this, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted);
    core::widgets::markAccessibleContent(description_);
    texts->addWidget(description_);
    languages_ = new QHBoxLayout;
    languages_->setSpacing(Spacing::xs);
    languages_->addStretch(1);
    texts->addLayout(languages_);
    codes_ = std::make_unique<core::widgets::KeyedRows>(languages_, 0);
    line->addLayout(texts, 1);
    check_ = vpIcon(this, QStringLiteral("check"), 18, VpTone::primary);
    line->addWidget(check_);
  }

  // Sets every part that depends on the voice, so a reused row keeps nothing from its last one. A
  // voice named "anna" gets the avatar "A"; one without a name shows its id as the title and "?"
  // as the avatar.
  void show(const TTSVoiceInfo& voice, bool selected) {
    const QString name = voice.name.isEmpty() ? voice.voiceId : voice.name;
    setAccessibleName(name);
    setVpPill(avatar_, voice.name.isEmpty() ? QStringLiteral("?") : voice.name.left(1).toUpper(),
              selected ? VpTone::primary : VpTone::textMuted, selected ? VpTone::primaryContainer : VpTone::surfaceHighest);
    name_->setText(name);
    description_->setText(voice.description);
    description_->setVisible(!voice.description.isEmpty());
    // At most five languages are shown, and mid() accepts shorter lists. The codes are also the
    // keys of the pills, and the factory holds its own copy of the list to look them up by index.
    const QStringList codes = voice.supportedLanguages.mid(0, 5);
    codes_->setKeys(codes, [this, codes](qsizetype i) -> QWidget* {
      return vpPill(nullptr, codes[i], VpTone::textSecondary, VpTone::surfaceHighest, 6);
    });
    check_->setVisible(selected);
  }

 private:
  QLabel* avatar_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  core::widgets::ElidedText* description_ = nullptr;
  QHBoxLayout* languages_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> codes_;
  QLabel* check_ = nullptr;
};

namespace {

// A section's heading, icon and membership test. The test is a plain function pointer, so only
// lambdas without captures fit.
struct VoiceSection {
  const char* key;
  const char* fallback;
  const char* icon;
  bool (*holds)(const TTSVoiceInfo&);
};

// The three tests split the voices completely: each voice fits exactly one section. The comparison
// is exact, so an empty gender or "Female" with a capital lands in the last one. The loops below
// and the sections_ array count to 3 on their own and must change along with this table.
const VoiceSection kVoiceSections[] = {
    {"novel.female_voice", "女声", "female", [](const TTSVoiceInfo& v) { return v.gender == u"female"; }},
    {"novel.male_voice", "男声", "male", [](const TTSVoiceInfo& v) { return v.gender == u"male"; }},
    {"novel.other_voice", "其他", "person", [](const TTSVoiceInfo& v) { return v.gender != u"female" && v.gender != u"male"; }},
};

}  // namespace

// Creates the loading, unavailable and list views side by side in one column; updateView then
// shows one of them. The section heads and row lists are made once here, and later updates only
// change their content.
VoicePickerBody::VoicePickerBody(QString currentVoiceId, std::function<void(QString)> onPick, QWidget* parent)
    : ConsumerWidget(parent), current_(std::move(currentVoiceId)), onPick_(std::move(onPick)) {
  setObjectName(QStringLiteral("voice_picker_body"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  setMinimumHeight(240);
  setMaximumHeight(560);

  loading_ = new QWidget(this);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->setContentsMargins(Insets::none);
  auto* rows = new QWidget(loading_);
  auto* list = new QVBoxLayout(rows);
  list->setContentsMargins(Insets::none);
  for (int i = 0; i < 3; ++i) list->addWidget(new core::widgets::ShimmerListTile(40, 140, 220, rows));
  loadingColumn->addWidget(new core::widgets::ShimmerLoading(rows, loading_));
  loadingColumn->addStretch(1);
  column->addWidget(loading_, 1);

  unavailableHolder_ = new QWidget(this);
  auto* unavailableColumn = new QVBoxLayout(unavailableHolder_);
  unavailableColumn->setContentsMargins(Insets::none);
  unavailable_ = vpText(unavailableHolder_, QString(), core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
  unavailable_->setObjectName(QStringLiteral("voice_picker_unavailable"));
  unavailable_->setAlignment(Qt::AlignHCenter);
  unavailableColumn->addStretch(1);
  unavailableColumn->addWidget(unavailable_);
  unavailableColumn->addStretch(1);
  column->addWidget(unavailableHolder_, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  auto* voices = new QWidget(scroll_);
  auto* sections = new QVBoxLayout(voices);
  sections->setContentsMargins(Insets::none);
  sections->setSpacing(Spacing::xxs);
  for (int i = 0; i < 3; ++i) {
    auto& section = sections_[i];
    section.head = new QWidget(voices);
    auto* head = new QHBoxLayout(section.head);
    head->setContentsMargins(Spacing::xs, Spacing::md, Spacing::xs, Spacing::xxs);
    head->addWidget(vpIcon(section.head, QString::fromLatin1(kVoiceSections[i].icon), 16, VpTone::textMuted));
    section.title = vpText(section.head, QString(), core::theme::TextRole::labelLarge, VpTone::textMuted);
    head->addWidget(section.title, 1);
    sections->addWidget(section.head);
    auto* voiceRows = new QVBoxLayout;
    voiceRows->setSpacing(Spacing::xxs);
    sections->addLayout(voiceRows);
    // The rows go into a layout of their own under the head, so syncing one section does not
    // disturb the positions of the others.
    section.rows = std::make_unique<core::widgets::KeyedRowList<VoicePickerRow>>(voiceRows);
  }
  sections->addStretch(1);
  scroll_->setWidget(voices);
  column->addWidget(scroll_, 1);
}

// Defined here because the header only declares VoicePickerRow and KeyedRowList, and destroying
// the unique_ptr members needs the complete types.
VoicePickerBody::~VoicePickerBody() = default;

// Runs again when the language or the capabilities change. The language is watched for that effect
// alone, and its value is dropped.
void VoicePickerBody::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto caps = watch(ttsCapabilitiesProvider);
  const bool loading = !caps.hasValue();
  // The loading test has to come first, as it keeps requireValue from being called when there is
  // no value. An unavailable service and an empty voice list count as the same case.
  const bool none = !loading && (!caps.requireValue().available || caps.requireValue().voices.isEmpty());
  loading_->setVisible(loading);
  unavailableHolder_->setVisible(none);
  unavailable_->setText(vpTr(this, "novel.tts_service_unavailable", "TTS 服务不可用或无可用音色"));
  scroll_->setVisible(!loading && !none);
  QPointer<VoicePickerBody> self(this);
  // The sections are synced even while loading or unavailable, with empty lists, so rows from an
  // earlier answer do not remain.
  for (int i = 0; i < 3; ++i) {
    QList<TTSVoiceInfo> voices;
    if (!loading && !none) {
      for (const auto& v : caps.requireValue().voices) {
        if (kVoiceSections[i].holds(v)) voices.append(v);
      }
    }
    auto& section = sections_[i];
    section.head->setVisible(!voices.isEmpty());
    section.title->setText(vpTr(this, kVoiceSections[i].key, kVoiceSections[i].fallback));
    // Rows are matched by voice id. The factory makes a blank row that knows only its id, and the
    // last callback fills it and sets the check mark. current_ is never changed by a tap, so the
    // mark stays on the voice that was bound when the picker opened.
    section.rows->sync(
        voices, [](const TTSVoiceInfo& v) { return v.voiceId; },
        [self](const TTSVoiceInfo& v) {
          const QString id = v.voiceId;
          return new VoicePickerRow(nullptr, [self, id] {
            if (self && self->onPick_) self->onPick_(id);
          });
        },
        [this](VoicePickerRow& row, const TTSVoiceInfo& v) { row.show(v, v.voiceId == current_); });
  }
}

// Opens the picker and suspends until it has finished. An empty optional means that nothing was
// picked, which differs from a picked id that is an empty string.
QCoro::Task<std::optional<QString>> pickVoiceFor(QWidget* context, QString currentVoiceId) {
  auto result = std::make_shared<std::optional<QString>>();
  // Shared with the row callback, which may outlive this frame.
  auto dialogRef = std::make_shared<QPointer<core::widgets::ResponsiveDialog>>();
  // The body must exist before the dialog that contains it, so its callback reaches the dialog
  // through dialogRef, filled in further down. The id is stored before done() is called, since
  // closing the dialog is what wakes the coroutine.
  auto* body = new VoicePickerBody(currentVoiceId, [result, dialogRef](QString id) {
    *result = std::move(id);
    if (*dialogRef) (*dialogRef)->done(core::widgets::AppDialog::kConfirmed);
  });
  auto* close = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_picker_close"),
                                                vpTr(context, "common.close", "关闭"), {}, "text");
  core::widgets::setDialogActionRole(close, core::widgets::DialogActionRole::cancel);
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("record_voice_over"), vpTr(context, "novel.select_voice", "选择音色"));
  options.content = body;
  options.actions = {close};
  options.semanticLabel = vpTr(context, "novel.select_voice", "选择音色");
  // A guarded pointer, because the dialog deletes itself on closing. After the wait only result is
  // read, not the dialog.
  QPointer<core::widgets::ResponsiveDialog> dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  *dialogRef = dialog;
  dialog->setObjectName(QStringLiteral("voice_picker_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [d = dialog] {
    if (d) d->reject();
  });
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  // Still empty if the dialog was closed without a tap on a voice, since the row callback is the
  // only writer.
  co_return *result;
}

}  // namespace features::voice_production
