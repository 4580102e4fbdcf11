/*
 * Builds the header, empty state and bottom bar of one batch page and the header of the other. The
 * constructors create the child widgets once and hook their signals to the callbacks; after that,
 * data comes in through setState, which rewrites texts, visibility and enabled states from the
 * values passed. User actions go out through the callbacks, and the widgets leave the batch itself
 * to whoever supplied them. Writing to a combo box or slider emits the same signal as a user's
 * change, so syncing_ mutes those callbacks during an update. Texts are set in setState, so it
 * must run once before a widget is ready to be seen.
 */
#include "features/tools/convert/presentation/widgets/batch_parts.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/domain/format_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;

namespace features::convert_tools {

using core::theme::TextRole;

namespace {

// Makes one chip as a child of parent and leaves placing it to the caller. The text is shown as
// given, so the caller does the upper-casing.
QWidget* extensionChip(QWidget* parent, const QString& text) {
  auto* chip = new CtBox(parent, Tone::primaryContainer, Tone::none, 6);
  chip->setLook(Tone::primaryContainer, Tone::none, 0.6);
  auto* row = ctRow(chip, 0, {8, 2, 8, 2});
  auto* label = ctLabel(chip, TextRole::labelSmall, Tone::onSurface, false);
  core::widgets::setPlainText(label, text);
  row->addWidget(label);
  return chip;
}

}  // namespace

// Lays out description and chips on the left, which take the spare width, then the format choice
// and the two pick buttons. The callbacks are moved into the lambdas, so they are gone from the
// parameters afterwards; an empty callback makes its control do nothing.
BatchConvertHeaderCard::BatchConvertHeaderCard(std::function<void(const QString&)> onOutputFormatChanged,
                                               std::function<void()> onPickFiles, std::function<void()> onPickFolder,
                                               QWidget* parent)
    : CtBox(parent, Tone::surfaceLow, Tone::divider, 14) {
  auto* row = ctRow(this, 16, {18, 14, 18, 14});
  auto* left = new QWidget(this);
  auto* column = ctColumn(left, 8);
  description_ = ctLabel(left, TextRole::bodyLarge, Tone::onSurface);
  column->addWidget(description_);
  chips_ = new QWidget(left);
  // Passing chips_ as parent installs the layout on it, which the next two statements rely on when
  // they call chips_->layout().
  new core::widgets::WrapLayout(chips_, 6, 6);
  chips_->layout()->setContentsMargins(Insets::none);
  chipRows_ = std::make_unique<core::widgets::KeyedRows>(chips_->layout());
  column->addWidget(chips_);
  row->addWidget(left, 1);
  outputBox_ = new QWidget(this);
  auto* outputRow = ctRow(outputBox_, 6);
  outputLabel_ = ctLabel(outputBox_, TextRole::bodyMedium, Tone::muted, false);
  formats_ = new QComboBox(outputBox_);
  formats_->setObjectName(QStringLiteral("convert_full_batch_format"));
  // This signal also fires when setState clears, refills or selects, so syncing_ keeps the page
  // from hearing its own update as a user's choice. The empty text that clear() produces is
  // dropped too.
  connect(formats_, &QComboBox::currentTextChanged, this, [this, cb = std::move(onOutputFormatChanged)](const QString& text) {
    if (!syncing_ && !text.isEmpty() && cb) cb(text);
  });
  outputRow->addWidget(outputLabel_);
  outputRow->addWidget(formats_);
  row->addWidget(outputBox_, 0, Qt::AlignVCenter);
  folder_ = ctButton(this, QStringLiteral("convert_full_batch_pick_folder"), "outlined", QStringLiteral("folder"));
  folder_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(folder_, &QPushButton::clicked, this, [cb = std::move(onPickFolder)] { if (cb) cb(); });
  files_ = ctButton(this, QStringLiteral("convert_full_batch_pick_files"), "filled", QStringLiteral("add"), Tone::onPrimary);
  files_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(files_, &QPushButton::clicked, this, [cb = std::move(onPickFiles)] { if (cb) cb(); });
  row->addWidget(folder_, 0, Qt::AlignVCenter);
  row->addWidget(files_, 0, Qt::AlignVCenter);
}

// Defined here because the header only forward-declares KeyedRows, and unique_ptr needs the full
// type to delete it. Members go before the QWidget base deletes its children, so chipRows_ is
// destroyed while the layout it works on still exists.
BatchConvertHeaderCard::~BatchConvertHeaderCard() = default;

// May be called with unchanged values at any time: chips and format items are rebuilt only when
// their lists differ, and the format callback stays silent throughout.
void BatchConvertHeaderCard::setState(const QString& description, const QStringList& inputExtensions,
                                      const QStringList& outputFormats, const QString& selectedOutputFormat) {
  core::widgets::setPlainText(description_, description);
  // The comparison uses the extensions as passed, while the keys are their upper-case form: "png"
  // gives the key and the chip text "PNG".
  if (inputExtensions != shownExtensions_) {
    shownExtensions_ = inputExtensions;
    QStringList keys;
    for (const auto& extension : inputExtensions) keys.append(extension.toUpper());
    // The factory borrows the local keys list by reference, so it is good only for the duration of
    // this setKeys call.
    chipRows_->setKeys(keys, [this, &keys](qsizetype index) { return extensionChip(chips_, keys[index]); });
  }
  chips_->setVisible(!inputExtensions.isEmpty());
  // With no output formats to offer, label and combo box disappear together, since both sit in
  // outputBox_.
  outputBox_->setVisible(!outputFormats.isEmpty());
  outputLabel_->setText(ct(this, "convert_tools.batch.output_label", QStringLiteral("输出: ")));
  // The visible label carries a trailing space as a gap before the combo box; trimming keeps it
  // out of the title.
  core::widgets::setComboBoxTitle(formats_, outputLabel_->text().trimmed());
  // Has to be set before the first change to the combo box and cleared after the last. Left on, it
  // would swallow the user's later choices.
  syncing_ = true;
  QStringList current;
  for (int i = 0; i < formats_->count(); ++i) current.append(formats_->itemText(i));
  // Refilling resets the selection, so the items stay untouched while the list is the same, order
  // included.
  if (current != outputFormats) {
    formats_->clear();
    formats_->addItems(outputFormats);
  }
  // Must follow the refill, since the text is looked up among the items. The combo box is not
  // editable, so a format missing from the list leaves the current item selected.
  formats_->setCurrentText(selectedOutputFormat);
  syncing_ = false;
  folder_->setText(ct(this, "convert_tools.batch.select_folder", QStringLiteral("Select folder")));
  files_->setText(ct(this, "convert_tools.batch.add_files", QStringLiteral("添加文件")));
}

// Hands the whole layout to the base class: icons, object names, button styles and margins are
// fixed here, while the texts follow in setState.
BatchConvertEmptyState::BatchConvertEmptyState(std::function<void()> onPickFiles, std::function<void()> onPickFolder,
                                               QWidget* parent)
    : DropPickEmptyState({QStringLiteral("upload_file"), QStringLiteral("convert_full_batch_empty_pick_files"),
                          QStringLiteral("convert_full_batch_empty_pick_folder"), "filled",
                          QStringLiteral("add_photo_alternate"), Tone::onPrimary, {24, 32, 24, 32}},
                         std::move(onPickFiles), std::move(onPickFolder), parent) {}

// Without extensions the second line says that files or whole folders can be picked. Otherwise it
// lists them: "mp4" and "mkv" become "MP4, MKV" in the place of {formats}.
void BatchConvertEmptyState::setState(bool dragging, const QStringList& inputExtensions) {
  QString line;
  if (inputExtensions.isEmpty()) {
    line = ct(this, "convert_tools.batch.any_files", QStringLiteral("支持选择文件或整个文件夹"));
  } else {
    QStringList upper;
    for (const auto& e : inputExtensions) upper.append(e.toUpper());
    line = ct(this, "convert_tools.batch.supported_list", QStringLiteral("支持 {formats} 格式"),
              {{QStringLiteral("formats"), upper.join(QStringLiteral(", "))}});
  }
  // Dragging swaps the headline; the format line and the button texts are the same in both states.
  present(dragging,
          dragging ? ct(this, "convert_tools.batch.release_to_add", QStringLiteral("释放以添加文件"))
                   : ct(this, "convert_tools.batch.drop_here", QStringLiteral("拖拽文件或文件夹到此处")),
          line, ct(this, "convert_tools.batch.choose_files", QStringLiteral("选择文件")),
          ct(this, "convert_tools.batch.select_folder", QStringLiteral("Select folder")));
}

// Stacks three parts from top to bottom: options, summary, actions. They are built once, and
// setState decides which of them show. The parameter is moved into callbacks_ first, so the body
// must read callbacks_ and not callbacks.
BatchConvertBottomBar::BatchConvertBottomBar(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  auto* column = ctColumn(this, 10, {20, 12, 20, 12});
  options_ = new QWidget(this);
  auto* optionsRow = new core::widgets::WrapLayout(options_, 16, 8);
  optionsRow->setContentsMargins(Insets::none);
  const auto option = [this, optionsRow](const QString& key, std::function<void(bool)> cb) {
    auto* box = new QCheckBox(options_);
    box->setObjectName(key);
    // clicked is emitted for user clicks but not for setChecked, so setState can write these boxes
    // without the syncing_ guard that the slider needs.
    connect(box, &QCheckBox::clicked, this, [cb = std::move(cb)](bool on) { if (cb) cb(on); });
    optionsRow->addWidget(box);
    return box;
  };
  // Each box keeps its own copy of its callback, taken here. The slider and the buttons look
  // theirs up in callbacks_ when they fire.
  copy_ = option(QStringLiteral("convert_full_batch_copy_streams"), callbacks_.onCopyStreamsChanged);
  strip_ = option(QStringLiteral("convert_full_batch_strip_metadata"), callbacks_.onStripMetadataChanged);
  bitrate_ = option(QStringLiteral("convert_full_batch_target_bitrate"), callbacks_.onUseTargetBitrateChanged);
  qualityRow_ = new QWidget(options_);
  auto* qualityLine = ctRow(qualityRow_, 8);
  qualityLine->addWidget(ctIcon(qualityRow_, QStringLiteral("tune"), 18, Tone::primary));
  qualityLabel_ = ctLabel(qualityRow_, TextRole::bodyMedium, Tone::onSurface, false);
  quality_ = new QSlider(Qt::Horizontal, qualityRow_);
  quality_->setObjectName(QStringLiteral("convert_full_batch_quality"));
  // The slider counts in tenths: 1 to 10 stands for 10 to 100 percent. The factor of ten is
  // applied in the handler below and taken out again in setState, so the two must change together.
  quality_->setRange(1, 10);
  quality_->setPageStep(1);
  quality_->setMinimumWidth(160);
  // valueChanged also fires on setValue, hence the guard. A user moving the slider to 7 reports
  // 70.
  connect(quality_, &QSlider::valueChanged, this, [this](int v) {
    if (!syncing_ && callbacks_.onQualityChanged) callbacks_.onQualityChanged(v * 10);
  });
  qualityValue_ = ctLabel(qualityRow_, TextRole::labelLarge, Tone::primary, false);
  setLabelTone(qualityValue_, Tone::primary, true);
  qualityLine->addWidget(qualityLabel_);
  qualityLine->addWidget(quality_);
  qualityLine->addWidget(qualityValue_);
  optionsRow->addWidget(qualityRow_);
  column->addWidget(options_);

  summary_ = new CtBox(this, Tone::success, Tone::success, 14);
  auto* summaryRow = ctRow(summary_, 12, {16, 12, 16, 12});
  summaryIcon_ = ctIcon(summary_, QStringLiteral("check_circle"), 26, Tone::success);
  summaryRow->addWidget(summaryIcon_);
  auto* summaryTexts = new QWidget(summary_);
  auto* summaryColumn = ctColumn(summaryTexts, 2);
  summaryTitle_ = ctLabel(summaryTexts, TextRole::titleSmall, Tone::success);
  summaryLine_ = ctLabel(summaryTexts, TextRole::bodySmall, Tone::onSurface);
  summaryLine_->setObjectName(QStringLiteral("convert_full_batch_summary_line"));
  summaryColumn->addWidget(summaryTitle_);
  summaryColumn->addWidget(summaryLine_);
  summaryRow->addWidget(summaryTexts, 1);
  openFolder_ = ctButton(summary_, QStringLiteral("convert_full_batch_open_folder"), "filled", QStringLiteral("folder_open"), Tone::onPrimary);
  // Reads the directory from state_ at the time of the click, so the button follows the latest
  // setState without being connected again.
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    if (state_.outputDirectory && callbacks_.onOpenFolder) callbacks_.onOpenFolder(*state_.outputDirectory);
  });
  summaryRow->addWidget(openFolder_);
  column->addWidget(summary_);

  auto* actions = new QWidget(this);
  auto* row = ctRow(actions, 10);
  chip_ = new CtBox(actions, Tone::primary, Tone::none, 14);
  chip_->setLook(Tone::primary, Tone::none, 0.1);
  auto* chipRow = ctRow(chip_, 6, {10, 4, 10, 4});
  chipRow->addWidget(ctIcon(chip_, QStringLiteral("description"), 16, Tone::primary));
  chipText_ = ctLabel(chip_, TextRole::labelLarge, Tone::primary, false);
  chipRow->addWidget(chipText_);
  // The badge is a child of the chip, so hiding the chip hides it too, and badgeText then returns
  // an empty string.
  badge_ = ctLabel(chip_, TextRole::labelMedium, Tone::success, false);
  badge_->setObjectName(QStringLiteral("convert_full_batch_size_badge"));
  chipRow->addWidget(badge_);
  row->addWidget(chip_);
  // The stretch keeps the file count at the left edge and pushes the buttons to the right.
  row->addStretch(1);
  reset_ = ctButton(actions, QStringLiteral("convert_full_batch_reset"), "outlined", QStringLiteral("refresh"));
  connect(reset_, &QPushButton::clicked, this, [this] { if (callbacks_.onReset) callbacks_.onReset(); });
  cancel_ = ctButton(actions, QStringLiteral("convert_full_batch_cancel_convert"), "outlined", QStringLiteral("stop_circle"));
  connect(cancel_, &QPushButton::clicked, this, [this] { if (callbacks_.onCancel) callbacks_.onCancel(); });
  start_ = ctButton(actions, QStringLiteral("convert_full_batch_start_convert"), "filled", QStringLiteral("transform"), Tone::onPrimary);
  start_->setMinimumWidth(140);
  connect(start_, &QPushButton::clicked, this, [this] { if (callbacks_.onStart) callbacks_.onStart(); });
  // The ring is a child of the start button but in no layout, so setState has to place it by hand.
  ring_ = new core::widgets::ProgressRing(16, true, start_);
  ring_->hide();
  row->addWidget(reset_);
  row->addWidget(cancel_);
  row->addWidget(start_);
  column->addWidget(actions);
}

// A hidden label keeps its last text, so visibility is checked first. isVisibleTo(this) looks at
// the parts between label and bar, which makes the answer right even while the bar itself is not
// on screen.
QString BatchConvertBottomBar::summaryTitle() const { return summary_->isVisibleTo(this) ? summaryTitle_->text() : QString(); }
QString BatchConvertBottomBar::summaryLine() const { return summary_->isVisibleTo(this) ? summaryLine_->text() : QString(); }
QString BatchConvertBottomBar::badgeText() const { return badge_->isVisibleTo(this) ? badge_->text() : QString(); }

// Redraws the whole bar from one snapshot. Options need files and an unfinished batch, the summary
// a finished one, cancel a running one. Nothing is carried over from the previous state except
// texts in parts that are hidden now.
void BatchConvertBottomBar::setState(const State& state) {
  // Kept because the open-folder handler needs the output directory after this call has returned.
  state_ = state;
  const bool hasFiles = !state.files.isEmpty();
  options_->setVisible(hasFiles && !state.isCompleted);
  copy_->setText(ct(this, "convert_tools.batch.copy_streams", QStringLiteral("复制原始流")));
  strip_->setText(ct(this, "convert_tools.batch.strip_metadata", QStringLiteral("清除元数据")));
  bitrate_->setText(ct(this, "convert_tools.batch.target_bitrate", QStringLiteral("目标码率")));
  copy_->setChecked(state.copyStreams);
  strip_->setChecked(state.stripMetadata);
  bitrate_->setChecked(state.useTargetBitrate);
  // Copied streams are not encoded again, so target bitrate and quality have nothing to act on.
  // The bitrate box keeps its check mark while hidden; stripping metadata stays available.
  bitrate_->setVisible(!state.copyStreams);
  qualityRow_->setVisible(!state.copyStreams);
  qualityLabel_->setText(ct(this, "convert_tools.batch.quality", QStringLiteral("质量")));
  quality_->setAccessibleName(qualityLabel_->text());
  syncing_ = true;
  // Rounds to the nearest step, halves upwards, then clamps: 85 gives 8.5 and so step 9, while 0
  // gives 0 and is lifted to 1. Without the guard, showing 85 would report 90 back and change the
  // page's value.
  quality_->setValue(std::clamp(static_cast<int>(std::lround(state.quality / 10.0)), 1, 10));
  syncing_ = false;
  // Shows the exact quality and not the slider's step, so 85 reads "85%" although the slider
  // stands at 9.
  core::widgets::setPlainText(qualityValue_, QString::number(state.quality) + QLatin1Char('%'));

  // Computed before the completion check because the size badge further down uses the totals too.
  const auto totals = batchTotals(state.files);
  summary_->setVisible(state.isCompleted);
  // Cancellation is tested first and wins over failures: a cancelled batch with two failed files
  // gets the cancelled title, and the failures still appear in the line below. Success colours are
  // left for a batch that ran through with no failure.
  if (state.isCompleted) {
    Tone tone = Tone::success;
    QString icon = QStringLiteral("check_circle");
    if (state.isCancelled) {
      tone = Tone::warning;
      icon = QStringLiteral("stop_circle");
      summaryTitle_->setText(ct(this, "convert_tools.batch.cancelled_title", QStringLiteral("转换已取消")));
    } else if (totals.failed == 0) {
      summaryTitle_->setText(ct(this, "convert_tools.batch.done_title", QStringLiteral("转换完成")));
    } else {
      tone = Tone::warning;
      icon = QStringLiteral("warning_amber");
      summaryTitle_->setText(ct(this, "convert_tools.batch.done_with_failures", QStringLiteral("转换完成，存在失败项")));
    }
    // Box, icon and title take the same tone, so all three have to be set whenever the outcome
    // changes.
    summary_->setLook(tone, tone, 0.1, 0.3);
    setIconOf(summaryIcon_, icon, 26, tone);
    setLabelTone(summaryTitle_, tone, true);
    summaryLine_->setText(ct(this, "convert_tools.batch.summary_line",
                             QStringLiteral("成功 {completed} 个，失败 {failed} 个，{input} → {output}"),
                             {{QStringLiteral("completed"), QString::number(totals.completed)},
                              {QStringLiteral("failed"), QString::number(totals.failed)},
                              {QStringLiteral("input"), formatSize(totals.inputTotal)},
                              {QStringLiteral("output"), formatSize(totals.outputTotal)}}));
    openFolder_->setText(ct(this, "convert_tools.open_output_folder", QStringLiteral("打开目录")));
    // Without an output directory the button stays in place but is disabled, which matches the
    // check in its click handler.
    openFolder_->setEnabled(state.outputDirectory.has_value());
  }
  chip_->setVisible(hasFiles);
  chipText_->setText(ct(this, "convert_tools.batch.file_count", QStringLiteral("{count} 个文件"),
                        {{QStringLiteral("count"), QString::number(state.files.size())}}));
  // An empty input total has nothing to compare against: no badge.
  const auto change = state.isCompleted ? sizeChange(totals.inputTotal, totals.outputTotal) : std::nullopt;
  badge_->setVisible(change.has_value());
  // A smaller total output is shown in the success tone, anything else in the warning tone. Before
  // completion there is no change value, so the badge stays hidden.
  if (change) {
    core::widgets::setPlainText(badge_, change->text);
    setLabelTone(badge_, change->smaller ? Tone::success : Tone::warning, true);
  }
  reset_->setVisible(state.isCompleted);
  reset_->setText(ct(this, "convert_tools.batch.reset", QStringLiteral("重新转换")));
  cancel_->setVisible(state.isProcessing);
  // Once cancelling has begun the button stays visible but disabled, so a second click cannot call
  // onCancel again.
  cancel_->setEnabled(!state.isCancelling);
  cancel_->setText(state.isCancelling ? ct(this, "convert_tools.batch.cancelling", QStringLiteral("取消中..."))
                                      : ct(this, "convert_tools.batch.cancel", QStringLiteral("取消")));
  start_->setText(state.isProcessing ? ct(this, "convert_tools.converting", QStringLiteral("转换中..."))
                                     : ct(this, "convert_tools.start_convert", QStringLiteral("开始转换")));
  // The icon is taken away while processing, to make room for the ring, and put back afterwards.
  setButtonIcon(start_, state.isProcessing ? QString() : QStringLiteral("transform"), Tone::onPrimary);
  ring_->setVisible(state.isProcessing);
  // Centres the ring vertically by the button's present height: at 40 pixels it sits at (40 - 16)
  // / 2 = 12. The 16 repeats the value passed to the ring's constructor, so change both together.
  ring_->move(12, (start_->height() - 16) / 2);
  // A finished batch cannot be started again directly; the reset button, shown only then, is the
  // way back.
  start_->setEnabled(hasFiles && !state.isProcessing && !state.isCompleted);
}

// Puts an icon, a title and two lines of text above a row of three buttons. The widget keeps no
// record of the state it shows; the callbacks live in the button connections.
BatchImageHeaderCard::BatchImageHeaderCard(std::function<void()> onPickFiles, std::function<void()> onPickFolder,
                                           std::function<void()> onPickOutputDirectory, QWidget* parent)
    : CtBox(parent, Tone::surfaceLow, Tone::divider, 14) {
  auto* outer = ctColumn(this, 12, {18, 14, 18, 14});
  auto* top = new QWidget(this);
  auto* row = ctRow(top, 14);
  auto* tile = new CtBox(top, Tone::primary, Tone::none, 12);
  tile->setLook(Tone::primary, Tone::none, 0.12);
  tile->setFixedSize(48, 48);
  // Margins of 12 on both sides leave 24 of the 48 pixels, exactly the icon's size.
  auto* tileRow = ctRow(tile, 0, {12, 12, 12, 12});
  tileRow->addWidget(ctIcon(tile, QStringLiteral("burst_mode"), 24, Tone::primary));
  row->addWidget(tile);
  auto* texts = new QWidget(top);
  auto* column = ctColumn(texts, 2);
  title_ = ctLabel(texts, TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(title_, Tone::onSurface, true);
  count_ = ctLabel(texts, TextRole::bodyMedium, Tone::muted, false);
  output_ = ctLabel(texts, TextRole::bodySmall, Tone::muted, false);
  column->addWidget(title_);
  column->addWidget(count_);
  column->addWidget(output_);
  row->addWidget(texts, 1);
  outer->addWidget(top);
  auto* buttons = new QWidget(this);
  // row is reused: from here on it means the button row and no longer the one holding the icon and
  // texts.
  row = ctRow(buttons, 10);
  row->addStretch(1);
  folder_ = ctButton(buttons, QStringLiteral("convert_lite_batch_pick_folder"), "outlined", QStringLiteral("folder"));
  files_ = ctButton(buttons, QStringLiteral("convert_lite_batch_pick_files"), "tonal", QStringLiteral("folder"));
  outputDir_ = ctButton(buttons, QStringLiteral("convert_lite_batch_pick_output_dir"), "outlined", QStringLiteral("drive_folder_upload"));
  outer->addWidget(buttons);
  connect(folder_, &QPushButton::clicked, this, [cb = std::move(onPickFolder)] { if (cb) cb(); });
  connect(files_, &QPushButton::clicked, this, [cb = std::move(onPickFiles)] { if (cb) cb(); });
  connect(outputDir_, &QPushButton::clicked, this, [cb = std::move(onPickOutputDirectory)] { if (cb) cb(); });
  row->addWidget(folder_);
  row->addWidget(files_);
  row->addWidget(outputDir_);
}

// A count of zero turns the count line into a request to choose images. While converting, all
// three buttons are disabled, so neither the files nor the output folder can be changed from here.
void BatchImageHeaderCard::setState(int fileCount, bool isConverting, const std::optional<QString>& outputDirectory) {
  title_->setText(ct(this, "convert_tools.batch_image.title", QStringLiteral("批量图片转换")));
  count_->setText(fileCount > 0 ? ct(this, "convert_tools.batch_image.selected", QStringLiteral("已选择 {count} 个文件"),
                                     {{QStringLiteral("count"), QString::number(fileCount)}})
                                : ct(this, "convert_tools.batch_image.choose", QStringLiteral("请选择图片文件")));
  // Without a directory the line is hidden and keeps its old text, which does no harm because it
  // is rewritten before being shown again.
  output_->setVisible(outputDirectory.has_value());
  if (outputDirectory) {
    const QString text = ct(this, "convert_tools.batch_image.output", QStringLiteral("输出：{folder}"),
                            {{QStringLiteral("folder"), *outputDirectory}});
    // Cuts the middle out of anything wider than 520 pixels, so the start of the line and the last
    // folder of a long path stay readable. The width is measured in the label's own font.
    core::widgets::setPlainText(output_, output_->fontMetrics().elidedText(text, Qt::ElideMiddle, 520));
  }
  folder_->setText(ct(this, "convert_tools.batch_image.scan_folder", QStringLiteral("扫描文件夹")));
  files_->setText(ct(this, "convert_tools.batch_image.choose_files", QStringLiteral("选择文件")));
  outputDir_->setText(ct(this, "convert_tools.batch_image.output_dir", QStringLiteral("输出目录")));
  for (auto* button : {folder_, files_, outputDir_}) button->setEnabled(!isConverting);
}

}  // namespace features::convert_tools
