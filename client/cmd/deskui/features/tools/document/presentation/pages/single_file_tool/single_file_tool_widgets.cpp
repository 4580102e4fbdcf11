// The parts of the single-file tool page: the feature header, the file card with its chips and
// status badge, the output folder row, the ready panel, the cancel button, and how each shows the
// page's state.

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/presentation/widgets/document_drop_zone.h"
#include "features/tools/document/presentation/widgets/process_progress_indicator.h"
#include "features/tools/document/presentation/widgets/process_result_card.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// The colour comes in by value, so setting its alpha here leaves the caller's colour alone.
// HexArgb puts the alpha first, as #AARRGGBB, the order Qt style sheets read; opaque black comes
// out as #ff000000.
QString singleFileCss(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color.name(QColor::HexArgb);
}

// The tool icon on a square (or round) tile tinted with the accent.
void paintSingleFileIconTile(QLabel* tile, const QString& icon, const QColor& accent, int size, int iconSize, bool round) {
  core::theme::MaterialIcons::setOn(tile, icon, iconSize, accent);
  tile->setAlignment(Qt::AlignCenter);
  tile->setFixedSize(size, size);
  // Half the side as radius turns the fixed square into a circle: the 72-pixel ready tile gets 36.
  // The 56- and 48-pixel tiles pass round as false and keep a radius of 12.
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                          .arg(singleFileCss(accent, 0.14))
                          .arg(round ? size / 2 : 12));
}

}  // namespace

// Worked out again at each render instead of being stored, so a changed theme shows at the next
// one. A spec without a colour falls back to the primary accent.
QColor SingleFileToolPage::themeColor() const {
  return documentAccentColor(this, spec_.themeColor.value_or(DocumentSectionAccent::primary));
}

// Creates the header with empty labels; renderWidgets() supplies texts, colours and visibility.
// The frame is a child of the page but is put into no page layout here.
void SingleFileToolPage::buildFeatureHeader() {
  header_ = new QFrame(this);
  // The style sheet set in renderWidgets() selects the frame by this name, so the two must change
  // together; without a match the border and gradient are lost.
  header_->setObjectName(QStringLiteral("single_file_tool_header"));
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(20, 18, 20, 18);
  row->setSpacing(Spacing::xl);
  headerIcon_ = new QLabel(header_);
  row->addWidget(headerIcon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::sm);
  headerTitle_ = dtPlainLabel(header_, core::theme::TextRole::titleLarge);
  headerTitle_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  headerDescription_ = dtPlainLabel(header_, core::theme::TextRole::bodyMedium, "secondary");
  texts->addWidget(headerTitle_);
  texts->addWidget(headerDescription_);
  row->addLayout(texts, 1);
}

// Returns the text label, not the chip, because the text is what later renders change. The caller
// reaches the chip through parentWidget(), which works as long as the label stays a direct child
// of the frame.
QLabel* SingleFileToolPage::buildInfoChip(QWidget* parent, const QString& icon) {
  auto* chip = new QFrame(parent);
  chip->setObjectName(QStringLiteral("single_file_tool_chip"));
  styleAsTintedBox(chip, 8);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 3, 10, 3);
  row->setSpacing(Spacing::xs);
  row->addWidget(dtIconLabel(chip, icon, IconTone::variant, 14));
  auto* text = dtLabel(chip, core::theme::TextRole::labelMedium, "secondary");
  // Keeps setText() from reading a value with angle brackets as markup.
  text->setTextFormat(Qt::PlainText);
  row->addWidget(text);
  return text;
}

// Puts an icon, a spinner and a text in one row; renderWidgets() then shows either the spinner or
// the other two. The new badge is left in statusBadge_ for the caller to place.
void SingleFileToolPage::buildStatusIndicator(QWidget* parent) {
  statusBadge_ = new QFrame(parent);
  statusBadge_->setObjectName(QStringLiteral("single_file_tool_status"));
  core::widgets::setAccessibleRole(statusBadge_, QAccessible::StaticText);
  auto* row = new QHBoxLayout(statusBadge_);
  row->setContentsMargins(Spacing::mdPlus, Spacing::xs, Spacing::lg, Spacing::xs);
  row->setSpacing(Spacing::sm);
  statusIcon_ = new QLabel(statusBadge_);
  statusSpinner_ = new core::widgets::ProgressRing(16, false, statusBadge_);
  statusText_ = dtLabel(statusBadge_, core::theme::TextRole::labelMedium);
  row->addWidget(statusIcon_);
  row->addWidget(statusSpinner_);
  row->addWidget(statusText_);
}

// The name and chips take the spare width, which pushes the status badge to the far end of the
// card. Size, name and badge stay blank until the first render.
void SingleFileToolPage::buildFileInfoCard() {
  fileCard_ = new QFrame(this);
  fileCard_->setObjectName(QStringLiteral("single_file_tool_file_card"));
  fileCard_->setProperty("surface", QStringLiteral("card"));
  auto* row = new QHBoxLayout(fileCard_);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  row->setSpacing(Spacing::lgPlus);
  fileIcon_ = new QLabel(fileCard_);
  row->addWidget(fileIcon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::md);
  fileName_ = dtPlainLabel(fileCard_, core::theme::TextRole::titleSmall);
  fileName_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  texts->addWidget(fileName_);
  auto* chips = new QHBoxLayout();
  chips->setSpacing(Spacing::md);
  sizeChip_ = buildInfoChip(fileCard_, QStringLiteral("data_usage"));
  timeChip_ = buildInfoChip(fileCard_, QStringLiteral("schedule"));
  // The chip's frame goes into the row, not its label: adding the label itself would pull it out
  // of the frame.
  chips->addWidget(sizeChip_->parentWidget());
  chips->addWidget(timeChip_->parentWidget());
  chips->addStretch(1);
  texts->addLayout(chips);
  row->addLayout(texts, 1);
  // Has to run before the next line, which places the statusBadge_ created by this call.
  buildStatusIndicator(fileCard_);
  row->addWidget(statusBadge_, 0, Qt::AlignTop);
}

// Only the structure is fixed here. The folder shown and the button's wording depend on whether a
// folder was chosen, so renderWidgets() sets them.
void SingleFileToolPage::buildOutputDirRow() {
  outputRow_ = new QFrame(this);
  outputRow_->setObjectName(QStringLiteral("single_file_tool_output_row"));
  styleAsTintedBox(outputRow_, 12);
  auto* row = new QHBoxLayout(outputRow_);
  row->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::mdPlus, Spacing::mdPlus);
  row->setSpacing(Spacing::lg);
  outputIcon_ = new QLabel(outputRow_);
  row->addWidget(outputIcon_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xxs);
  outputLabel_ = dtLabel(outputRow_, core::theme::TextRole::labelMedium, "secondary");
  outputValue_ = dtPlainLabel(outputRow_, core::theme::TextRole::bodyMedium);
  texts->addWidget(outputLabel_);
  texts->addWidget(outputValue_);
  row->addLayout(texts, 1);
  outputButton_ = new QPushButton(outputRow_);
  outputButton_->setObjectName(QStringLiteral("video_full_pick_output_dir"));
  core::theme::setVariant(outputButton_, "variant", "tonal");
  // With the page as context object, Qt drops the connection when the page is destroyed. The row
  // changes through the update that pickOutputDir() schedules.
  connect(outputButton_, &QPushButton::clicked, this, [this] { pickOutputDir(); });
  row->addWidget(outputButton_, 0, Qt::AlignVCenter);
}

// The caller passes both the parent and the column, so the button can sit inside a block that is
// built elsewhere. Its label is set at each render.
void SingleFileToolPage::buildCancelButton(QWidget* parent, QVBoxLayout* column) {
  cancelButton_ = new QPushButton(parent);
  cancelButton_->setObjectName(QStringLiteral("video_full_cancel_processing"));
  core::theme::setVariant(cancelButton_, "variant", "outlined");
  setThemedIcon(cancelButton_, QStringLiteral("close"), IconTone::primary, 16);
  connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelProcessing(); });
  column->addWidget(cancelButton_, 0, Qt::AlignRight);
}

void SingleFileToolPage::buildReadyPanel() {
  readyPanel_ = new QFrame(this);
  readyPanel_->setObjectName(QStringLiteral("single_file_tool_ready"));
  styleAsTintedBox(readyPanel_, 16);
  readyPanel_->setMinimumHeight(220);
  auto* column = new QVBoxLayout(readyPanel_);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::mdPlus);
  // This stretch and the equal one at the end share the spare height, so the content stays
  // vertically centred when the panel grows past its 220-pixel minimum.
  column->addStretch(1);
  readyIcon_ = new QLabel(readyPanel_);
  column->addWidget(readyIcon_, 0, Qt::AlignHCenter);
  readyTitle_ = dtLabel(readyPanel_, core::theme::TextRole::titleMedium);
  readyTitle_->setAlignment(Qt::AlignCenter);
  readyHint_ = dtLabel(readyPanel_, core::theme::TextRole::bodyMedium, "secondary");
  readyHint_->setAlignment(Qt::AlignCenter);
  readyHint_->setWordWrap(true);
  column->addWidget(readyTitle_);
  column->addWidget(readyHint_);
  column->addStretch(1);
}

// Swaps the options panel only when the input path changes. Choosing a.mp4 twice keeps the panel
// and what was entered in it; choosing b.mp4 next replaces it; forgetting the file removes it. A
// builder that returned null is asked again on the next call, since no panel is there to match.
void SingleFileToolPage::rebuildOptions() {
  const QString input = selectedFilePath_.value_or(QString());
  if (optionsPanel_ != nullptr && input == optionsInput_) return;
  if (optionsPanel_ != nullptr) {
    // The panel disappears at once but is deleted when control returns to the event loop, so a
    // signal handler of its own that is still running does not lose its object. Clearing the
    // pointer keeps later code off the dying widget.
    optionsPanel_->hide();
    optionsPanel_->deleteLater();
    optionsPanel_ = nullptr;
  }
  // Recorded before the early return below, so the remembered input is right even when no panel
  // gets built.
  optionsInput_ = input;
  if (!spec_.optionsBuilder || !selectedFilePath_) return;
  optionsPanel_ = spec_.optionsBuilder(optionsHost_, input);
  // Needs a layout already set on optionsHost_. Adding the panel also makes the host its parent,
  // and so its owner.
  if (optionsPanel_ != nullptr) optionsHost_->layout()->addWidget(optionsPanel_);
}

// Copies the page's state into the widgets and changes none of that state, so it can run any
// number of times. It reads layout_, which is why render() arranges the page before calling it.
void SingleFileToolPage::renderWidgets() {
  const QColor accent = themeColor();
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const bool hasFile = selectedFilePath_.has_value();

  // Header and drop zone (single column without a file).
  header_->setVisible(layout_ == Layout::singleColumn && !hasFile);
  dropZone_->setVisible(layout_ == Layout::singleColumn && !hasFile);
  header_->setStyleSheet(QStringLiteral("QFrame#single_file_tool_header { border-radius: 16px; border: 1px solid %1;"
                                        " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3); }")
                             .arg(singleFileCss(accent, 0.22), singleFileCss(accent, 0.12), singleFileCss(accent, 0.03)));
  paintSingleFileIconTile(headerIcon_, spec_.icon, accent, 56, 30, false);
  headerTitle_->setText(spec_.title);
  // Caps the title at two lines plus 4 pixels: a line spacing of 28 gives 60. It is measured at
  // each render because the font can change; the description below gets three lines the same way.
  headerTitle_->setMaximumHeight(headerTitle_->fontMetrics().lineSpacing() * 2 + 4);
  core::widgets::setPlainText(headerDescription_, spec_.description);
  headerDescription_->setMaximumHeight(headerDescription_->fontMetrics().lineSpacing() * 3 + 4);
  dropZone_->setTexts(t("document_tools.select_file", QStringLiteral("选择文件")),
                      t("document_tools.click_or_drop_file", QStringLiteral("点击选择或拖放文件到此处")));
  dropZone_->setAccentColor(accent);

  // File card.
  fileCard_->setVisible(hasFile);
  paintSingleFileIconTile(fileIcon_, single_file_tool::fileIconNameFor(spec_.acceptedExtensions), accent, 48, 26, false);
  core::widgets::setPlainText(fileName_, selectedFileName_.value_or(QString()));
  core::widgets::setPlainText(sizeChip_, single_file_tool::formatToolFileSize(selectedFileSize_));
  timeChip_->setText(t("document_tools.just_selected", QStringLiteral("刚刚选择")));
  // The look of the badge for one status. It starts as "ready", which serves the idle state, and a
  // finished run replaces it. While a run is going it still holds "ready", so the code below must
  // hide it.
  struct BadgeLook {
    QString icon;
    QString text;
    core::theme::Argb tone;
    core::theme::Argb fill;
  };
  BadgeLook badge{QStringLiteral("check_circle"), t("document_tools.ready", QStringLiteral("准备就绪")), status.info,
                  status.infoBackground};
  if (status_ == ProcessStatus::completed) {
    badge = {QStringLiteral("check_circle"), t("document_tools.completed", QStringLiteral("Completed")), status.success,
             status.successBackground};
  } else if (status_ == ProcessStatus::failed) {
    badge = {QStringLiteral("error"), t("document_tools.failed", QStringLiteral("Failed")), status.error,
             status.errorBackground};
  }
  // During a run only the spinner shows and the fill is transparent. The accessible name then has
  // to carry the "processing" text, because the visible label is hidden and badge.text still says
  // "ready".
  const bool spinning = status_ == ProcessStatus::processing;
  statusSpinner_->setVisible(spinning);
  statusIcon_->setVisible(!spinning);
  statusText_->setVisible(!spinning);
  core::theme::MaterialIcons::setOn(statusIcon_, badge.icon, 16, core::theme::toQColor(badge.tone));
  core::widgets::setPlainText(statusText_, badge.text);
  statusText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(core::theme::toQColor(badge.tone).name()));
  statusBadge_->setStyleSheet(QStringLiteral("QFrame#single_file_tool_status { background: %1; border-radius: 12px; }")
                                  .arg(spinning ? QStringLiteral("transparent") : core::theme::cssColor(badge.fill)));
  statusBadge_->setAccessibleName(spinning ? t("document_tools.processing", QStringLiteral("正在处理...")) : badge.text);

  // Output folder row.
  outputRow_->setVisible(hasFile);
  // The accent colour marks a folder the user chose; the muted colour means the folder is derived
  // from the input file.
  core::theme::MaterialIcons::setOn(outputIcon_, QStringLiteral("folder"), 22,
                                    outputDir_ ? accent : core::theme::toQColor(scheme.onSurfaceVariant));
  outputLabel_->setText(t("document_tools.output_dir", QStringLiteral("输出目录")));
  // process() calls the same function, so the row names the folder a run started now would use.
  // The hasFile test guards the dereference, as the row is filled even while hidden.
  core::widgets::setPlainText(outputValue_, hasFile ? single_file_tool::outputFolderFor(*selectedFilePath_, outputDir_)
                                                    : QString());
  outputButton_->setText(outputDir_ ? t("document_tools.change", QStringLiteral("更改"))
                                    : t("document_tools.select", QStringLiteral("选择")));
  // The button's own text is just "change" or "select", so the row's label is put in front to tell
  // a screen reader what it applies to. Both texts must be set before this line.
  outputButton_->setAccessibleName(outputLabel_->text() + QStringLiteral(": ") + outputButton_->text());

  // Ready panel (wide two-column layout).
  readyPanel_->setVisible(layout_ == Layout::twoColumnWide);
  paintSingleFileIconTile(readyIcon_, spec_.icon, accent, 72, 36, true);
  // Beside a file marked as failed the panel does not call the run ready: it says what to do first.
  const bool failed = status_ == ProcessStatus::failed;
  readyTitle_->setText(failed ? t("document_tools.ready_after_failure", QStringLiteral("未能完成处理"))
                              : t("document_tools.ready", QStringLiteral("准备就绪")));
  readyHint_->setText(failed ? t("document_tools.ready_after_failure_hint", QStringLiteral("按结果中的说明处理后，再点击按钮重新开始"))
                             : t("document_tools.ready_hint", QStringLiteral("配置选项后点击按钮开始处理")));
  optionsTitle_->setText(t("document_tools.processing_options", QStringLiteral("处理选项")));
  // The single-column layout shows no options, even if a panel exists.
  optionsHost_->setVisible(layout_ != Layout::singleColumn);

  // Progress, result and the process button.
  progressBlock_->setVisible(status_ == ProcessStatus::processing);
  // Without onProcessWithProgress nothing moves progress_ off 0 during a run, so the last argument
  // tells the indicator that no real value will come.
  progressIndicator_->setState(progress_, t("document_tools.processing", QStringLiteral("正在处理...")),
                               !spec_.onProcessWithProgress);
  const QString cancel = t("document_tools.cancel_waiting", QStringLiteral("取消等待"));
  cancelButton_->setText(cancel);
  cancelButton_->setAccessibleName(cancel);
  // The status is tested as well as the message, because process() and cancelProcessing() leave an
  // earlier message in place. Without that test an old result would show during a new run or after
  // a cancelled one.
  const bool showResult =
      (status_ == ProcessStatus::completed || status_ == ProcessStatus::failed) && statusMessage_.has_value();
  resultCard_->setVisible(showResult);
  if (showResult) {
    // Empty functions are passed when the output may not be opened, so the card has no action to
    // call. A failed run gets none either, even if outputPath_ still holds an earlier result.
    const bool openable = status_ == ProcessStatus::completed && outputPathOpenable();
    resultCard_->setResult(status_ == ProcessStatus::completed, *statusMessage_, QString(),
                           openable ? std::function<void()>([this] { openOutputPath(); }) : std::function<void()>(),
                           openable ? std::function<void()>([this] { revealOutputPath(); }) : std::function<void()>());
  }
  processButton_->setVisible(hasFile);
  // The button can be pressed only with a file and no run in progress; process() checks the same
  // two conditions again.
  processButton_->setState(processLabel(), QStringLiteral("play_arrow"), isProcessing_, hasFile && !isProcessing_);
  processButton_->setStyleSheet(
      QStringLiteral("QPushButton#video_full_process_button { background: %1; color: %2; border: none; border-radius: 12px;"
                     " font-weight: 600; } QPushButton#video_full_process_button:disabled { background: %3; color: %4; }")
          .arg(accent.name(), core::theme::cssColor(scheme.onPrimary), singleFileCss(accent, 0.45),
               singleFileCss(core::theme::toQColor(scheme.onPrimary), 0.8)));
}

}  // namespace features::document_tools
