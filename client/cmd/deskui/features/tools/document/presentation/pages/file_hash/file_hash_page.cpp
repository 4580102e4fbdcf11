/*
 * Lets the user pick a file, computes its hash values in a coroutine and shows them with the
 * outcome of a comparison. selectFile() drops what belonged to the former file and starts
 * calculateHash(), which reports progress into done_ and total_ and leaves its answer in result_.
 * Widgets are mostly driven from render(), which reads the state the other methods change before
 * calling scheduleUpdate(). While calculating_ is set, picking, clearing and recalculating are
 * refused, so path_ and the run in progress stay matched. The run number and alive() keep late
 * answers from a page that is gone or has moved on.
 */
#include "features/tools/document/presentation/pages/file_hash/file_hash_page.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/feedback/app_feedback.h"
#include "core/file/file_error.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context.h"
#include "core/widgets/progress_ring.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

QString fileHashSizeText(qint64 n) {
  if (n < 1024) {
    return QString::number(n) + QStringLiteral(" B");
  }
  if (n < 1048576) {
    return QString::number(double(n) / 1024.0, 'f', 2) + QStringLiteral(" KB");
  }
  if (n < 1073741824) {
    return QString::number(double(n) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
  }
  return QString::number(double(n) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

// The column's layout has to exist before the setup calls, since they add their cards through
// column->layout(). The order of those calls is the order on the page.
FileHashPage::FileHashPage(QWidget* parent) : DocumentToolPage(QStringLiteral("file_hash"), parent) {
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* viewport = new QWidget;
  auto* centre = new QHBoxLayout(viewport);
  centre->setContentsMargins(Insets::none);
  auto* column = new QWidget(viewport);
  // resizeEvent() finds the column again by this name to change its margins, so both places must
  // agree.
  column->setObjectName(QStringLiteral("file_hash_column"));
  column->setMaximumWidth(1040);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(Insets::all(Spacing::xxl));
  layout->setSpacing(Spacing::xl);
  // The column takes the width it is offered up to its maximum of 1040; beyond that the two
  // stretches share the rest and keep it in the middle.
  centre->addStretch(0);
  centre->addWidget(column, 1);
  centre->addStretch(0);
  scroll->setWidget(viewport);
  body()->addWidget(scroll, 1);
  setupInfoCard(column);
  setupSelector(column);
  buildHashResults(column);
  layout->addStretch(1);
}

void FileHashPage::setupInfoCard(QWidget* column) {
  auto* card = new QFrame(column);
  card->setObjectName(QStringLiteral("file_hash_info"));
  card->setProperty("surface", QStringLiteral("card"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(18, 16, 18, 16);
  row->setSpacing(Spacing::lgPlus);
  row->addWidget(dtIconLabel(card, QStringLiteral("fingerprint"), IconTone::primary, 32), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  infoTitle_ = dtLabel(card, core::theme::TextRole::titleMedium);
  infoTitle_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  infoTitle_->setWordWrap(true);
  infoDesc_ = dtLabel(card, core::theme::TextRole::bodyMedium, "secondary");
  infoDesc_->setWordWrap(true);
  texts->addWidget(infoTitle_);
  texts->addWidget(infoDesc_);
  row->addLayout(texts, 1);
  column->layout()->addWidget(card);
}

// Builds both faces of the selector card into one layout: the invitation to pick a file and the
// row for the chosen file. render() shows one and hides the other, so they never appear together.
void FileHashPage::setupSelector(QWidget* column) {
  selector_ = new QFrame(column);
  selector_->setObjectName(QStringLiteral("file_hash_selector"));
  selector_->setProperty("surface", QStringLiteral("card"));
  auto* stack = new QVBoxLayout(selector_);
  stack->setContentsMargins(18, 18, 18, 18);

  emptySelector_ = new QWidget(selector_);
  auto* empty = new QVBoxLayout(emptySelector_);
  empty->setSpacing(Spacing::md);
  empty->addWidget(dtIconLabel(emptySelector_, QStringLiteral("upload_file"), IconTone::primary, 40), 0, Qt::AlignHCenter);
  emptyTitle_ = dtLabel(emptySelector_, core::theme::TextRole::titleSmall);
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptyHint_ = dtLabel(emptySelector_, core::theme::TextRole::bodySmall, "secondary");
  emptyHint_->setAlignment(Qt::AlignCenter);
  pick_ = new QPushButton(emptySelector_);
  pick_->setObjectName(QStringLiteral("file_hash_select_file"));
  core::theme::setVariant(pick_, "variant", "filled");
  setThemedIcon(pick_, QStringLiteral("folder_open"), IconTone::onPrimary, 18);
  connect(pick_, &QPushButton::clicked, this, [this] { selectFile(); });
  empty->addWidget(emptyTitle_);
  empty->addWidget(emptyHint_);
  empty->addSpacing(6);
  empty->addWidget(pick_, 0, Qt::AlignHCenter);
  stack->addWidget(emptySelector_);

  fileSelector_ = new QWidget(selector_);
  auto* fileGrid = new QGridLayout(fileSelector_);
  fileGrid->setContentsMargins(Insets::none);
  fileGrid->setHorizontalSpacing(Spacing::lg);
  // The icon spans both rows of column 0, with name and size stacked beside it in column 1. The
  // actions span both rows of column 2 until a compact width moves them.
  fileGrid->addWidget(dtIconLabel(fileSelector_, QStringLiteral("insert_drive_file"), IconTone::primary, 32), 0, 0, 2, 1,
                      Qt::AlignTop);
  fileName_ = dtPlainLabel(fileSelector_, core::theme::TextRole::titleSmall);
  fileName_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  fileSize_ = dtLabel(fileSelector_, core::theme::TextRole::bodySmall, "secondary");
  fileGrid->addWidget(fileName_, 0, 1);
  fileGrid->addWidget(fileSize_, 1, 1);
  auto* actions = new QWidget(fileSelector_);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(Insets::none);
  actionRow->addStretch(1);
  // The ring, the percentage and the cancel button share one parent, so render() can swap them as
  // a group for the recalculate and clear buttons.
  busy_ = new QWidget(actions);
  auto* busyRow = new QHBoxLayout(busy_);
  busyRow->setContentsMargins(Insets::none);
  busyRow->addWidget(new core::widgets::ProgressRing(18, false, busy_));
  busyText_ = dtLabel(busy_, core::theme::TextRole::labelMedium, "secondary");
  busyRow->addWidget(busyText_);
  cancelButton_ = dtIconButton(busy_, QStringLiteral("file_hash_cancel"), QStringLiteral("stop_circle"), IconTone::variant, 20);
  connect(cancelButton_, &QToolButton::clicked, this, [this] { cancelCalculation(); });
  busyRow->addWidget(cancelButton_);
  refresh_ = dtIconButton(actions, QStringLiteral("file_hash_recalculate"), QStringLiteral("refresh"));
  clear_ = dtIconButton(actions, QStringLiteral("file_hash_clear"), QStringLiteral("close"));
  connect(refresh_, &QToolButton::clicked, this, [this] { calculateHash(); });
  connect(clear_, &QToolButton::clicked, this, [this] { clearFile(); });
  actionRow->addWidget(busy_);
  actionRow->addWidget(refresh_);
  actionRow->addWidget(clear_);
  fileGrid->addWidget(actions, 0, 2, 2, 1, Qt::AlignVCenter);
  // The name column takes the spare width, which pushes the actions to the right edge.
  fileGrid->setColumnStretch(1, 1);
  stack->addWidget(fileSelector_);
  column->layout()->addWidget(selector_);
}

// Rearranges only when the width crosses the compact limit, not on each pixel of a drag. Compact
// puts the actions in a third row across all three columns; otherwise they sit beside the name.
void FileHashPage::resizeEvent(QResizeEvent* event) {
  DocumentToolPage::resizeEvent(event);
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(event->size().width());
  if (compact != compact_) {
    compact_ = compact;
    const int pad = compact ? 16 : 24;
    if (auto* column = findChild<QWidget*>(QStringLiteral("file_hash_column"))) {
      column->layout()->setContentsMargins(pad, pad, pad, pad);
    }
    // The cast relies on setupSelector() giving fileSelector_ a QGridLayout, and the next line on
    // refresh_ being a direct child of the actions widget. Changing either there means changing it
    // here.
    auto* grid = static_cast<QGridLayout*>(fileSelector_->layout());
    QWidget* actions = refresh_->parentWidget();
    // Taken out first so that the grid doesn't hold the same widget in two cells. Removing it from
    // the layout neither deletes nor reparents it.
    grid->removeWidget(actions);
    if (compact) {
      grid->addWidget(actions, 2, 0, 1, 3, Qt::AlignRight);
    } else {
      grid->addWidget(actions, 0, 2, 2, 1, Qt::AlignVCenter);
    }
    fitVerifyInput();
    scheduleUpdate();
  }
}

// Refused during a run, because a new path would then stand beside the values of the old one. A
// cancelled dialog returns before any state is touched, so the former file and its values remain.
void FileHashPage::selectFile() {
  if (calculating_) {
    return;
  }
  const QString title = t("document_tools.select_file_dialog", QStringLiteral("Select File"));
  const QStringList picked = dialogs()->openFiles(this, title, {}, false);
  if (picked.isEmpty()) {
    return;
  }
  path_ = picked.first();
  name_ = QFileInfo(picked.first()).fileName();
  // These values and the verdict describe the former file. Were they kept, they would stand under
  // the new name until the run ended, or for good if it was cancelled.
  result_.reset();
  verifyMessage_.reset();
  verdict_.reset();
  // clear() emits its change signals before it returns, so the flag is up exactly while they are
  // delivered and tells the page's own edit from the user's.
  settingVerifyText_ = true;
  verifyInput_->clear();
  settingVerifyText_ = false;
  scheduleUpdate();
  // Has to come after path_ is set, since calculateHash() returns at once without a path.
  calculateHash();
}

// Runs one calculation at a time. result_ is left alone at the start, so on a recalculation the
// former values stay visible until new ones replace them, and also after a cancel or a failure.
void FileHashPage::calculateHash() {
  if (!path_ || calculating_) {
    return;
  }
  calculating_ = true;
  done_ = 0;
  // A first total for the percentage until progress reports bring their own. QFileInfo gives 0 for
  // a file that does not exist, and render() then shows no percentage.
  total_ = QFileInfo(*path_).size();
  // A new flag for each run, so a cancel meant for an earlier run cannot stop this one. It is
  // shared because the page and the coroutine both hold it and either may let go first.
  cancel_ = std::make_shared<std::atomic_bool>(false);
  const std::uint64_t run = ++run_;
  scheduleUpdate();
  // Path, flag and run number are passed as parameters so that they live in the coroutine's frame;
  // captures of this temporary lambda would not outlast its first suspension.
  [](FileHashPage* self, QString path, HashCancelFlag cancel, std::uint64_t run) -> QCoro::Task<> {
    const auto alive = self->alive();
    std::optional<HashResult> result;
    std::exception_ptr failure;
    try {
      auto progress = [self, alive, run](qint64 done, qint64 total) {
        // A report may arrive after the page is gone or another run has begun. alive is tested
        // first, because reading self->run_ already needs a living page.
        if (alive && self->run_ == run) {
          self->done_ = done;
          self->total_ = total;
          self->scheduleUpdate();
        }
      };
      result = co_await FileHashService::instance().calculateHashes(path, progress, cancel);
    } catch (...) {
      // Kept instead of handled here, so that success and failure pass the same check below before
      // the page is touched.
      failure = std::current_exception();
    }
    if (!alive || self->run_ != run) {
      co_return;
    }
    // Lowered on each outcome that still concerns this page; otherwise the cancel button would
    // stay and new files would be refused.
    self->calculating_ = false;
    if (result) {
      self->result_ = result;
    } else {
      // Rethrown to sort the failure by type: a cancel is silent, while other exceptions are
      // reported to the user. The specific catch must stay before the general one.
      try {
        std::rethrow_exception(failure);
      } catch (const HashCancelledError&) {
        // The user stopped it; the previous values stay.
      } catch (...) {
        self->postFailure(self->t("document_tools.hash_calculate_failed", QStringLiteral("Hash calculation failed: {error}"),
                                  {{QStringLiteral("error"), self->failureText(std::current_exception())}}),
                          std::current_exception(), core::feedback::AppFeedbackDataState::unchanged);
      }
    }
    self->scheduleUpdate();
  }(this, *path_, cancel_, run);
}

// Only raises the flag. calculating_ remains set until the coroutine has ended, so the busy row
// stays visible for that while and no second run can start beside the first.
void FileHashPage::cancelCalculation() {
  if (calculating_ && cancel_) {
    cancel_->store(true);
  }
}

// Returns the page to its state without a file. It does nothing during a run, when render() also
// hides its button.
void FileHashPage::clearFile() {
  if (calculating_) {
    return;
  }
  path_.reset();
  name_.reset();
  result_.reset();
  verifyMessage_.reset();
  verdict_.reset();
  settingVerifyText_ = true;
  verifyInput_->clear();
  settingVerifyText_ = false;
  scheduleUpdate();
}

// Brings the widgets in line with the fields and the current language and theme. It may run many
// times during one calculation, since progress reports ask for it, so it must not start work or
// change the state it reads.
void FileHashPage::render() {
  appBar()->setTitle(t("document_tools.file_hash", QStringLiteral("File Hash")), t("document_tools.back", QStringLiteral("Back")));
  infoTitle_->setText(t("document_tools.file_hash_title", QStringLiteral("File Hash Verification")));
  infoDesc_->setText(t("document_tools.file_hash_desc",
                       QStringLiteral("Calculate MD5, SHA1, SHA256 and other hash values for file integrity verification")));
  emptyTitle_->setText(t("document_tools.select_file_for_hash", QStringLiteral("Select a file to calculate hash")));
  emptyHint_->setText(t("document_tools.any_file_type", QStringLiteral("Any file type is supported")));
  pick_->setText(t("document_tools.select_file", QStringLiteral("Select File")));
  const bool hasFile = path_.has_value();
  emptySelector_->setVisible(!hasFile);
  fileSelector_->setVisible(hasFile);
  fileName_->setText(name_.value_or(QString()));
  fileSize_->setVisible(result_.has_value());
  if (result_) {
    core::widgets::setPlainText(fileSize_, fileHashSizeText(result_->fileSize));
  }
  busy_->setVisible(calculating_);
  refresh_->setVisible(!calculating_);
  clear_->setVisible(!calculating_);
  if (calculating_) {
    // Whole percent, rounded down: 999 of 1000 bytes gives 99%, and 100% appears only when done_
    // reaches total_. With a total of 0 the text is left empty, as there is nothing to divide by.
    busyText_->setText(total_ > 0 ? QString::number(done_ * 100 / std::max<qint64>(total_, 1)) + QLatin1Char('%') : QString());
  }
  const QString recalc = t("document_tools.recalculate", QStringLiteral("Recalculate"));
  refresh_->setToolTip(recalc.toHtmlEscaped());
  refresh_->setAccessibleName(recalc);
  const QString clear = t("document_tools.clear", QStringLiteral("Clear"));
  clear_->setToolTip(clear.toHtmlEscaped());
  clear_->setAccessibleName(clear);
  const QString cancel = t("document_tools.cancel", QStringLiteral("Cancel"));
  cancelButton_->setToolTip(cancel.toHtmlEscaped());
  cancelButton_->setAccessibleName(cancel);

  results_->setVisible(result_.has_value());
  valuesTitle_->setText(t("document_tools.hash_values", QStringLiteral("Hash Values")));
  verifyTitle_->setText(t("document_tools.verify_hash", QStringLiteral("Verify Hash")));
  verifyInput_->setPlaceholderText(t("document_tools.hash_verify_hint", QStringLiteral("Paste a hash value to verify...")));
  verifyInput_->setAccessibleName(t("document_tools.verify_hash", QStringLiteral("Verify Hash")));
  const QString copy = t("document_tools.copy", QStringLiteral("Copy"));
  if (result_) {
    // Matched to rows_ by index, so the rows must be in this order: MD5, SHA-1, SHA-256, SHA-512,
    // CRC32. A further row needs a further value here, or the loop would read past the array.
    const QString values[] = {result_->md5, result_->sha1, result_->sha256, result_->sha512, result_->crc32};
    for (int i = 0; i < rows_.size(); ++i) {
      // Setting the text again would reset the cursor and drop a selection, so a field that
      // already shows the value is left as it is.
      if (rows_[i].value->toPlainText() != values[i]) {
        rows_[i].value->setPlainText(values[i]);
      }
      rows_[i].copy->setToolTip(copy.toHtmlEscaped());
      // The row's label is added so that a screen reader can tell the copy buttons apart.
      rows_[i].copy->setAccessibleName(copy + QLatin1Char(' ') + rows_[i].label->text());
    }
  }
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  // Without a verdict the box has a thin, partly transparent outline. A verdict doubles the width
  // to 2 px and takes the success or error colour at full strength.
  QColor border = core::theme::toQColor(scheme.outlineVariant);
  border.setAlphaF(0.6);
  int width = 1;
  if (verdict_) {
    border = core::theme::toQColor(*verdict_ == Verdict::matched ? status.success : status.error);
    width = 2;
  }
  // The selector names this one frame, so child frames don't inherit the border. HexArgb is needed
  // because the default form of name() leaves out the alpha set above.
  verifyBox_->setStyleSheet(QStringLiteral("QFrame#file_hash_verify_box { border: %1px solid %2; border-radius: 10px; }")
                                .arg(width)
                                .arg(border.name(QColor::HexArgb)));
  // The strip needs both the verdict for its colours and the message for its text; selectFile()
  // and clearFile() reset the two together.
  verifyStrip_->setVisible(verdict_.has_value() && verifyMessage_.has_value());
  if (verdict_ && verifyMessage_) {
    const bool ok = *verdict_ == Verdict::matched;
    const QColor tone = core::theme::toQColor(ok ? status.success : status.error);
    verifyStrip_->setStyleSheet(QStringLiteral("QFrame#file_hash_verify_strip { background: %1; border-radius: 8px; }")
                                    .arg(core::theme::toQColor(ok ? status.successBackground : status.errorBackground)
                                             .name(QColor::HexArgb)));
    setThemedIcon(verifyIcon_, ok ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                  ok ? IconTone::success : IconTone::error, 18);
    core::widgets::setPlainText(verifyText_, *verifyMessage_);
    verifyText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(tone.name(QColor::HexArgb)));
  }
}

}  // namespace features::document_tools
