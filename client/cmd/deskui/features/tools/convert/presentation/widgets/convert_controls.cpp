/*
 * Builds the result, progress and settings widgets of the conversion pages and refreshes them in
 * place. Constructors create the child widgets and connect their signals once; the setters then
 * rewrite texts and hide the parts that have nothing to show. Input travels the other way: a
 * signal handler calls the stored callback, and the owner is expected to answer with a setter call
 * carrying the new value. Captions fetched through ct are read while a setter or retranslate runs,
 * so after a language change those methods have to run again.
 */
#include "features/tools/convert/presentation/widgets/convert_controls.h"

#include "core/file/format_utils.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/convert/domain/batch_convert_models.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Spacing;

namespace features::convert_tools {

using core::theme::TextRole;

// Lays out three stacked parts: icon with message, the size comparison, and the action buttons.
// Most texts stay empty here, so the card has nothing useful to show until setResult runs.
ConvertResultCard::ConvertResultCard(QWidget* parent) : CtBox(parent, Tone::success, Tone::success, 12) {
  core::widgets::keepSnackBarsClearOf(this);
  auto* column = ctColumn(this, 12, {16, 14, 16, 14});
  auto* head = new QWidget(this);
  auto* headRow = ctRow(head, 10);
  icon_ = ctIcon(head, QStringLiteral("check_circle"), 22, Tone::success);
  message_ = ctLabel(head, TextRole::bodyMedium, Tone::success);
  // Lets the user select the message with the mouse, for example to copy an error text.
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  headRow->addWidget(icon_, 0, Qt::AlignTop);
  headRow->addWidget(message_, 1);
  column->addWidget(head);
  sizes_ = new CtBox(this, Tone::surface, Tone::none, 10);
  auto* sizeRow = ctRow(sizes_, 12, {14, 10, 14, 10});
  // Builds one caption above its value and stores both labels through the reference parameters, so
  // the same lambda fills the source members first and the converted members next.
  const auto pair = [this](QLabel*& caption, QLabel*& value) {
    auto* box = new QWidget(sizes_);
    auto* c = ctColumn(box, 2);
    caption = ctLabel(box, TextRole::labelSmall, Tone::muted, false);
    value = ctLabel(box, TextRole::titleSmall, Tone::onSurface, false);
    setLabelTone(value, Tone::onSurface, true);
    // The cap keeps a long caption or value from taking the room of the badge at the end of the
    // row.
    caption->setMaximumWidth(240);
    value->setMaximumWidth(240);
    c->addWidget(caption);
    c->addWidget(value);
    return box;
  };
  sizeRow->addWidget(pair(sourceCaption_, sourceValue_));
  sizeRow->addWidget(ctIcon(sizes_, QStringLiteral("arrow_forward"), 18, Tone::muted));
  sizeRow->addWidget(pair(convertedCaption_, convertedValue_));
  sizeRow->addStretch(1);
  badge_ = ctLabel(sizes_, TextRole::labelLarge, Tone::success, false);
  badge_->setObjectName(QStringLiteral("convert_result_size_badge"));
  sizeRow->addWidget(badge_);
  column->addWidget(sizes_);
  actions_ = new QWidget(this);
  auto* actionRow = ctRow(actions_, 8);
  actionRow->addStretch(1);
  openFolder_ = ctButton(actions_, QStringLiteral("convert_result_open_folder"), "text", QStringLiteral("folder_open"));
  openFile_ = ctButton(actions_, QStringLiteral("convert_result_open_file"), "text", QStringLiteral("open_in_new"));
  // The handler reads the member at click time, so setResult can replace the action without
  // connecting the button again.
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    if (onOpenFolder_) onOpenFolder_();
  });
  connect(openFile_, &QPushButton::clicked, this, [this] {
    if (onOpenFile_) onOpenFile_();
  });
  actionRow->addWidget(openFolder_);
  actionRow->addWidget(openFile_);
  column->addWidget(actions_);
  core::widgets::setAccessibleRole(this, QAccessible::StaticText);
}

// Replaces the whole state of the card, so one card can serve one result after another. Whatever
// the earlier result showed is either rewritten or hidden here; an argument left out does not keep
// its former value.
void ConvertResultCard::setResult(bool success, const QString& message, std::optional<qint64> sourceSize,
                                  std::optional<qint64> convertedSize, std::function<void()> onOpenFile,
                                  std::function<void()> onOpenFolder) {
  const Tone tone = success ? Tone::success : Tone::error;
  setLook(tone, tone, 0.08, 0.3);
  setIconOf(icon_, success ? QStringLiteral("check_circle") : QStringLiteral("error"), 22, tone);
  core::widgets::setPlainText(message_, message);
  setLabelTone(message_, tone, true);
  // The message is put into a translated sentence, so a screen reader announces the card as a
  // conversion result instead of reading loose labels.
  setAccessibleName(ct(this, "convert_tools.result_semantics", QStringLiteral("转换结果：{message}"),
                       {{QStringLiteral("message"), message}}));
  // A failure shows only the icon and the message.
  const bool sized = success && sourceSize && convertedSize;
  // Both sizes are needed for a comparison. A success that brings only the source size hides the
  // whole box, and the badge goes with it.
  sizes_->setVisible(sized);
  if (sized) {
    sourceCaption_->setText(ct(this, "convert_tools.original_size", QStringLiteral("原始大小")));
    convertedCaption_->setText(ct(this, "convert_tools.converted_size", QStringLiteral("转换后")));
    core::widgets::setPlainText(sourceValue_, core::file::formatBytes(*sourceSize));
    core::widgets::setPlainText(convertedValue_, core::file::formatBytes(*convertedSize));
    // sizeChange may return no value; the two sizes then stand without a badge.
    const auto change = sizeChange(*sourceSize, *convertedSize);
    badge_->setVisible(change.has_value());
    if (change) {
      core::widgets::setPlainText(badge_, change->text);
      // A smaller output is tinted as a success, any other change as a warning.
      setLabelTone(badge_, change->smaller ? Tone::success : Tone::warning, true);
    }
  }
  // A failure drops both actions even when the caller passed them, so no callback of an earlier
  // success can stay behind on the card.
  onOpenFile_ = success ? std::move(onOpenFile) : std::function<void()>();
  onOpenFolder_ = success ? std::move(onOpenFolder) : std::function<void()>();
  openFolder_->setText(ct(this, "convert_tools.open_output_folder", QStringLiteral("打开目录")));
  openFile_->setText(ct(this, "convert_tools.open_output_file", QStringLiteral("打开文件")));
  // Each button follows its own callback, and the row around them goes only when both are empty,
  // so it leaves no gap under the message.
  openFolder_->setVisible(static_cast<bool>(onOpenFolder_));
  openFile_->setVisible(static_cast<bool>(onOpenFile_));
  actions_->setVisible(onOpenFolder_ || onOpenFile_);
}

// Hidden labels keep the text of an earlier result, so visibility decides before the text is
// returned. isVisibleTo asks relative to the card, which makes the answer right even while the
// card itself is not on screen.
QString ConvertResultCard::badgeText() const { return sizes_->isVisibleTo(this) && badge_->isVisibleTo(this) ? badge_->text() : QString(); }

// Puts the ring beside the message and percentage, with the bar below them. setProgress decides
// which of these are visible.
ConvertProgressIndicator::ConvertProgressIndicator(QWidget* parent) : CtBox(parent, Tone::primaryContainer, Tone::primary, 12) {
  setLook(Tone::primaryContainer, Tone::primary, 0.3, 0.3);
  auto* column = ctColumn(this, 10, {16, 14, 16, 14});
  auto* row = new QWidget(this);
  auto* line = ctRow(row, 12);
  ring_ = new core::widgets::ProgressRing(24, false, row);
  auto* texts = new QWidget(row);
  auto* textColumn = ctColumn(texts, 2);
  message_ = ctLabel(texts, TextRole::bodyMedium, Tone::onSurface);
  setLabelTone(message_, Tone::onSurface, true);
  percent_ = ctLabel(texts, TextRole::labelSmall, Tone::muted, false);
  textColumn->addWidget(message_);
  textColumn->addWidget(percent_);
  line->addWidget(ring_, 0, Qt::AlignVCenter);
  line->addWidget(texts, 1);
  column->addWidget(row);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("convert_progress_bar"));
  // A thousand steps let the bar move in tenths of a percent, finer than the whole percent in the
  // label.
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(6);
  column->addWidget(bar_);
  core::widgets::setAccessibleRole(this, QAccessible::ProgressBar);
}

// Can be called for every progress step: it rewrites the same labels and may switch between known
// and unknown progress in either direction.
void ConvertProgressIndicator::setProgress(double progress, const QString& message) {
  core::widgets::setPlainText(message_, message);
  // Zero, negative values and NaN all count as unknown, which hides the percentage and the bar.
  const bool known = progress > 0 && !std::isnan(progress);
  percent_->setVisible(known);
  bar_->setVisible(known);
  if (known) {
    // Rounds to a whole percent: 0.375 gives 37.5 and is shown as 38%, while the bar below is set
    // to 375 of 1000.
    const QString percent = QString::number(std::llround(progress * 100)) + QLatin1Char('%');
    core::widgets::setPlainText(percent_, percent);
    // Clamping comes before the cast, so a fraction above 1 fills the bar and stays inside its
    // range.
    bar_->setValue(static_cast<int>(std::clamp(progress, 0.0, 1.0) * 1000));
    bar_->setAccessibleName(message + QLatin1Char(' ') + percent);
    // The card and its bar carry the same name, so message and percentage are heard whichever of
    // them has the focus of the reader.
    setAccessibleName(message + QLatin1Char(' ') + percent);
  } else {
    // Without this the card would go on announcing the percentage of an earlier, known progress.
    setAccessibleName(message);
  }
}

// Wraps a ChoiceChips under a caption and turns its QVariant values back into format strings for
// the callback.
FormatSelector::FormatSelector(const QString& objectPrefix, std::function<void(const QString&)> onFormatSelected,
                               QWidget* parent)
    : QWidget(parent) {
  auto* column = ctColumn(this, 8);
  label_ = ctLabel(this, TextRole::titleSmall, Tone::muted, false);
  setLabelTone(label_, Tone::muted, true);
  // The callback is moved into the lambda and kept there; the selector has no member for it. An
  // empty callback is allowed and ignored.
  chips_ = new ChoiceChips(objectPrefix,
                           [onFormatSelected = std::move(onFormatSelected)](const QVariant& v) {
                             if (onFormatSelected) onFormatSelected(v.toString());
                           },
                           this, 10);
  column->addWidget(label_);
  column->addWidget(chips_);
}

// Rebuilds the chips from formats on each call and then marks the selected one.
void FormatSelector::setState(const QString& label, const QStringList& formats, const QString& selectedFormat) {
  core::widgets::setPlainText(label_, label);
  QList<ChoiceChips::Choice> choices;
  // The chip keeps the format as given for its value and uses upper case only for its label: "png"
  // is shown as PNG, yet the callback receives "png".
  for (const QString& format : formats) choices.append({format, format.toUpper()});
  chips_->setChoices(choices);
  // A format that is not in the list becomes an invalid QVariant, which stands for no selection.
  // The comparison is case sensitive, so "PNG" does not match "png".
  chips_->setSelected(formats.contains(selectedFormat) ? QVariant(selectedFormat) : QVariant());
}

// Puts an icon and title, then a subtitle, above any control the caller supplies. An empty icon
// name leaves the icon out. content must not be null.
SettingItem::SettingItem(const QString& icon, QWidget* content, QWidget* parent) : QWidget(parent) {
  auto* column = ctColumn(this, 4);
  auto* head = new QWidget(this);
  auto* headRow = ctRow(head, 8);
  if (!icon.isEmpty()) headRow->addWidget(ctIcon(head, icon, 18, Tone::primary));
  title_ = ctLabel(head, TextRole::titleSmall, Tone::onSurface);
  setLabelTone(title_, Tone::onSurface, true);
  headRow->addWidget(title_, 1);
  column->addWidget(head);
  subtitle_ = ctLabel(this, TextRole::bodySmall, Tone::muted);
  column->addWidget(subtitle_);
  column->addSpacing(8);
  // Reparenting gives the item ownership: Qt deletes content together with it, whatever parent it
  // had before.
  content->setParent(this);
  column->addWidget(content);
}

void SettingItem::setTexts(const QString& title, const QString& subtitle) {
  core::widgets::setPlainText(title_, title);
  core::widgets::setPlainText(subtitle_, subtitle);
  // A hidden label takes no space in the layout, so an item without a subtitle closes up.
  subtitle_->setVisible(!subtitle.isEmpty());
}

// A card whose whole surface works as the switch. Clicks on the switch and on the rest of the card
// take separate paths to the same callback.
SwitchSettingItem::SwitchSettingItem(const QString& objectName, const QString& icon, std::function<void(bool)> onChanged,
                                     QWidget* parent)
    : CtBox(parent, Tone::surfaceHighest, Tone::outline, 12), onChanged_(std::move(onChanged)) {
  setLook(Tone::surfaceHighest, Tone::outline, 0.5, 0.2);
  setCursor(Qt::PointingHandCursor);
  auto* row = ctRow(this, 12, {14, 10, 14, 10});
  if (!icon.isEmpty()) row->addWidget(ctIcon(this, icon, 20, Tone::primary), 0, Qt::AlignTop);
  auto* texts = new QWidget(this);
  auto* column = ctColumn(texts, 2);
  title_ = ctLabel(texts, TextRole::bodyMedium, Tone::onSurface);
  subtitle_ = ctLabel(texts, TextRole::bodySmall, Tone::muted);
  column->addWidget(title_);
  column->addWidget(subtitle_);
  row->addWidget(texts, 1);
  switch_ = new ToggleSwitch(this);
  switch_->setObjectName(objectName);
  // clicked comes from user action and not from setChecked, so setState can set the switch without
  // reporting the value back to the owner.
  connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
    if (onChanged_) onChanged_(on);
  });
  row->addWidget(switch_, 0, Qt::AlignVCenter);
}

// Writes the owner's value into the switch. The title doubles as the accessible name, because the
// switch itself has no text.
void SwitchSettingItem::setState(const QString& title, const QString& subtitle, bool value) {
  core::widgets::setPlainText(title_, title);
  core::widgets::setPlainText(subtitle_, subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
  switch_->setAccessibleName(title);
  switch_->setChecked(value);
}

// Handles a click on the card outside the switch. It reports the opposite of the current state but
// leaves the switch alone; the switch moves when the owner passes the new value to setState.
void SwitchSettingItem::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed even when the pointer has left it, so the
  // rect test lets the user cancel by dragging off the card.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onChanged_) {
    onChanged_(!switch_->isChecked());
  }
}

// Combines a slider, a percentage badge and preset chips that report through one callback. The
// badge is written only in setState, so during a drag it follows the owner's answers and not the
// slider.
QualitySlider::QualitySlider(const QString& objectName, std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
  auto* column = ctColumn(this, 8);
  auto* row = new QWidget(this);
  auto* line = ctRow(row, 12);
  slider_ = new QSlider(Qt::Horizontal, row);
  slider_->setObjectName(objectName);
  // valueChanged fires for user moves and for setValue alike; syncing_ tells them apart and keeps
  // setState from calling the owner back.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!syncing_ && onChanged_) onChanged_(value);
  });
  badge_ = ctLabel(row, TextRole::labelLarge, Tone::primary, false);
  setLabelTone(badge_, Tone::primary, true);
  badge_->setMinimumWidth(44);
  badge_->setAlignment(Qt::AlignCenter);
  line->addWidget(slider_, 1);
  line->addWidget(badge_);
  column->addWidget(row);
  // A preset reports its number without moving the slider. The following setState brings slider,
  // badge and chips into line.
  presets_ = new ChoiceChips(objectName + QStringLiteral("_preset"), [this](const QVariant& v) {
    if (onChanged_) onChanged_(v.toInt());
  }, this);
  column->addWidget(presets_);
}

// Sets range, value and chips together, so that all three describe the same state.
void QualitySlider::setState(int value, int min, int max, const QList<QualityPreset>& presets) {
  // The flag must be up before setRange, which can itself change the value: a slider at 95 given a
  // maximum of 90 drops to 90 and emits valueChanged before setValue is reached.
  syncing_ = true;
  slider_->setRange(min, max);
  slider_->setSingleStep(1);
  slider_->setValue(value);
  syncing_ = false;
  core::widgets::setPlainText(badge_, QString::number(value) + QLatin1Char('%'));
  slider_->setAccessibleDescription(badge_->text());
  QList<ChoiceChips::Choice> choices;
  for (const auto& preset : presets) choices.append({preset.value, preset.label});
  presets_->setChoices(choices);
  presets_->setSelected(value);
  // An empty preset list hides the chips, so a slider without presets takes no extra height.
  presets_->setVisible(!presets.isEmpty());
}

// Prepares two places for the change button, the end of the main row and a second row below, and
// starts with it in the first.
OutputDirectoryCard::OutputDirectoryCard(const QString& objectName, std::function<void()> onChange, QWidget* parent)
    : CtBox(parent, Tone::surfaceHighest, Tone::divider, 12) {
  setLook(Tone::surfaceHighest, Tone::divider, 0.45, 1);
  auto* column = ctColumn(this, 8, {14, 12, 14, 12});
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  row_ = row;
  column->addLayout(row);
  under_ = new QHBoxLayout;
  // The stretch comes before the button, which pushes it to the trailing edge when it stands in
  // the lower row.
  under_->addStretch(1);
  column->addLayout(under_);
  row->addWidget(ctIcon(this, QStringLiteral("folder"), 22, Tone::primary), 0, Qt::AlignVCenter);
  auto* texts = new QWidget(this);
  auto* textColumn = ctColumn(texts, 2);
  title_ = ctLabel(texts, TextRole::titleSmall, Tone::onSurface, false);
  directory_ = new core::widgets::ElidedText(QString(), texts);
  // The path may be cut to fit two lines; the tooltip set in setDirectory holds it in full.
  directory_->setMaxLines(2);
  directory_->setTextRole(TextRole::bodySmall);
  directory_->setColorOf([](const QWidget* w) { return toneColor(w, Tone::muted); });
  textColumn->addWidget(title_);
  textColumn->addWidget(directory_);
  row->addWidget(texts, 1);
  change_ = ctButton(this, objectName, "outlined", QStringLiteral("drive_folder_upload"));
  change_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(change_, &QPushButton::clicked, this, [onChange = std::move(onChange)] {
    if (onChange) onChange();
  });
  // Needs change_, row_ and under_ to exist already. placedBeside_ is still empty, so this first
  // call does place the button.
  placeChangeButton(true);
}

void OutputDirectoryCard::resizeEvent(QResizeEvent* event) {
  CtBox::resizeEvent(event);
  // In a narrow settings pane the button goes under the path, which keeps the width.
  placeChangeButton(event->size().width() >= kBesideFrom);
}

// Moves the one button between the two layouts. Its parent stays the card, so its text, enabled
// state and connection survive the move.
void OutputDirectoryCard::placeChangeButton(bool beside) {
  // An empty optional equals neither true nor false, so only a repeated placement returns here.
  // Resizes that do not cross the limit therefore leave the layouts untouched.
  if (placedBeside_ == beside) return;
  placedBeside_ = beside;
  // The button sits in at most one layout; removing it from the other does nothing, so the old
  // place need not be looked up.
  row_->removeWidget(change_);
  under_->removeWidget(change_);
  if (beside) {
    row_->addWidget(change_, 0, Qt::AlignVCenter);
  } else {
    under_->addWidget(change_);
  }
}

void OutputDirectoryCard::setDirectory(const QString& directory, const QString& buttonText) {
  title_->setText(ct(this, "convert_tools.output_dir_title", QStringLiteral("输出目录")));
  directory_->setText(directory);
  core::widgets::setPlainToolTip(directory_, directory);
  // A caller's text is escaped so that an ampersand in it appears as a character and does not
  // become a keyboard mnemonic. An empty text selects the translated default.
  change_->setText(buttonText.isEmpty() ? ct(this, "convert_tools.change", QStringLiteral("更改"))
                                        : core::widgets::escapeMnemonics(buttonText));
}

void OutputDirectoryCard::setChangeEnabled(bool enabled) { change_->setEnabled(enabled); }

// Offers a line edit with caption and hint. The card never sets the text itself; the owner does
// that through field().
OutputFileNameCard::OutputFileNameCard(const QString& fieldKey, std::function<void(const QString&)> onChanged,
                                       QWidget* parent)
    : CtBox(parent, Tone::surfaceHighest, Tone::divider, 12) {
  setLook(Tone::surfaceHighest, Tone::divider, 0.45, 1);
  auto* row = ctRow(this, 12, {14, 12, 14, 12});
  row->addWidget(ctIcon(this, QStringLiteral("drive_file_rename_outline"), 22, Tone::primary), 0, Qt::AlignTop);
  auto* column = new QWidget(this);
  auto* c = ctColumn(column, 4);
  label_ = ctLabel(column, TextRole::labelMedium, Tone::muted, false);
  field_ = new QLineEdit(column);
  field_->setObjectName(fieldKey);
  // textEdited fires for typing but not for setText, so a name filled in by the owner is not
  // reported back as a user change.
  connect(field_, &QLineEdit::textEdited, this, [onChanged = std::move(onChanged)](const QString& text) {
    if (onChanged) onChanged(text);
  });
  // Return ends the editing by giving up the focus, without any further callback from this card.
  connect(field_, &QLineEdit::returnPressed, field_, [this] { field_->clearFocus(); });
  hint_ = ctLabel(column, TextRole::bodySmall, Tone::muted);
  c->addWidget(label_);
  c->addWidget(field_);
  c->addWidget(hint_);
  row->addWidget(column, 1);
  retranslate();
}

void OutputFileNameCard::setFieldEnabled(bool enabled) { field_->setEnabled(enabled); }

// Run by the constructor and again by the owner when the language changes; the typed file name is
// left as it is.
void OutputFileNameCard::retranslate() {
  label_->setText(ct(this, "convert_tools.output_file_name", QStringLiteral("输出文件名")));
  // Taken from the label just written, so the spoken name and the visible caption stay in the same
  // language.
  field_->setAccessibleName(label_->text());
  hint_->setText(ct(this, "convert_tools.output_file_name_hint", QStringLiteral("文件已存在时会自动重命名，不会覆盖原文件")));
}

// One name and value of the preview.
class OutputPreviewRow final : public QWidget {
 public:
  explicit OutputPreviewRow(QWidget* parent) : QWidget(parent) {
    auto* row = ctRow(this, 12);
    name_ = ctLabel(this, TextRole::bodySmall, Tone::muted, false);
    value_ = ctLabel(this, TextRole::bodyMedium, Tone::onSurface);
    // Values line up at the right edge, since the value label takes all width the name leaves
    // over.
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelTone(value_, Tone::onSurface, true);
    row->addWidget(name_);
    row->addWidget(value_, 1);
  }
  // Rewrites only the text that differs. In this class the name hides QWidget::show(), so showing
  // a row without arguments has to go through a QWidget pointer.
  void show(const QString& name, const QString& value) {
    if (name_->text() != name) core::widgets::setPlainText(name_, name);
    if (value_->text() != value) core::widgets::setPlainText(value_, value);
  }

 private:
  QLabel* name_ = nullptr;
  QLabel* value_ = nullptr;
};

OutputPreviewBox::OutputPreviewBox(QWidget* parent) : CtBox(parent, Tone::surfaceHighest, Tone::none, 12) {
  auto* column = ctColumn(this, 8, {14, 12, 14, 12});
  auto* head = new QWidget(this);
  auto* headRow = ctRow(head, 8);
  headRow->addWidget(ctIcon(head, QStringLiteral("info_outline"), 18, Tone::primary));
  title_ = ctLabel(head, TextRole::titleSmall, Tone::onSurface, false);
  setLabelTone(title_, Tone::onSurface, true);
  headRow->addWidget(title_, 1);
  column->addWidget(head);
  rows_ = new QVBoxLayout();
  rows_->setSpacing(Spacing::sm);
  column->addLayout(rows_);
  // The list works on rows_, so the layout has to exist first. As a member it is destroyed before
  // the QWidget base deletes the layout and the row widgets.
  lines_ = std::make_unique<core::widgets::KeyedRowList<OutputPreviewRow>>(rows_);
}

// Defined here because the header only declares KeyedRowList and OutputPreviewRow, and deleting
// through the unique_ptr needs the complete types.
OutputPreviewBox::~OutputPreviewBox() = default;

// Keeps the rows in step with the list, using the first string of each pair as the key. A
// translated name is therefore a different key.
void OutputPreviewBox::setRows(const QString& title, const QList<std::pair<QString, QString>>& rows) {
  core::widgets::setPlainText(title_, title);
  // The title is written before this test, so it can change while the rows stay equal.
  if (rows == shown_) return;
  shown_ = rows;
  lines_->sync(
      rows, [](const std::pair<QString, QString>& row) { return row.first; },
      [this](const auto&) { return new OutputPreviewRow(this); },
      [](OutputPreviewRow& line, const std::pair<QString, QString>& row) { line.show(row.first, row.second); });
}

}  // namespace features::convert_tools
