/*
 * Shows how the document import of one knowledge base is going, as a submitting row, an error row
 * or a progress card, with at most one of them visible. IngestTimelineBanner::updateView() watches
 * the providers, picks the row and has it built on first use; showOnly() then hides the others.
 * For the card, a progress snapshot travels down through setProgress() to the stage pipeline, the
 * counts and, while expanded, the file entries, and the widgets keep what they need to repaint on
 * a theme change. Clicks travel back up through the card's callbacks to the banner, which opens
 * the task monitor or runs cancelBatch(). That coroutine shares the cancelling_ flag with the
 * view, so the Cancel button is disabled while a request is under way.
 */
#include "features/knowledge/bases/presentation/ingest_timeline_banner.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/stream_ended.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Both arrays are indexed by the pipeline's stage number, so they must keep the same order and the
// same six entries as the loop in PipelineTimeline::paintEvent() and the snapshot it reads.
const char* const kStageIcons[] = {"upload_file", "search", "article", "memory", "storage", "task_alt"};
const char* const kStageNames[] = {"pending", "scanning", "parsing", "embedding", "indexing", "completed"};

// pending and cancelled leave the switch and share the neutral colour, as would a status not
// listed here.
QColor statusColor(const QWidget* w, IngestStatus status) {
  const auto& v = ThemeContextX::statusVisual(w);
  const auto& s = ThemeContextX::scheme(w);
  switch (status) {
    case IngestStatus::scanning: return toQColor(v.info);
    case IngestStatus::parsing: return toQColor(v.warning);
    case IngestStatus::embedding: return toQColor(s.tertiary);
    case IngestStatus::indexing: return toQColor(s.secondary);
    case IngestStatus::completed: return toQColor(v.success);
    case IngestStatus::failed: return toQColor(v.error);
    case IngestStatus::pending:
    case IngestStatus::cancelled: break;
  }
  return toQColor(v.neutral);
}

// Relies on the declared order of IngestStatus: the working stages must lie strictly between
// pending and completed, and the ended states outside that range. A status inserted in the wrong
// place would start or stop the spinning ring in FileTimelineDot.
bool worksOn(IngestStatus status) { return status > IngestStatus::pending && status < IngestStatus::completed; }

// The colours are written into the style sheet as fixed values, so callers have to run this again
// when the theme changes. The two-string arg() fills %1 and %2, and the second arg() then fills
// both places of %3.
void styleBar(QProgressBar* bar, const QColor& color, int radius) {
  const QColor track = toQColor(ThemeContextX::scheme(bar).surfaceContainerHighest);
  bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: %3px; }")
                         .arg(ui::css(track), ui::css(color))
                         .arg(radius));
}

QProgressBar* makeBar(int height, QWidget* parent) {
  auto* b = new QProgressBar(parent);
  // A thousand steps show tenths of a percent, so 45.6 % and 45.9 % give different bars.
  b->setRange(0, 1000);
  b->setTextVisible(false);
  b->setFixedHeight(height);
  return b;
}

void setFraction(QProgressBar* bar, double fraction) {
  bar->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
}

// The header's ring: how far the batch is, as a share of the circle.
class PercentRing final : public QWidget {
 public:
  explicit PercentRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(18, 18);
    core::theme::onThemeChange(this, [this] { update(); });
  }
  void setFraction(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Snapshots may repeat the same figure; an unchanged value costs no repaint.
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 2.5 px pen lies outside the ellipse, so the 1.5 px inset keeps the stroke within
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(ui::withAlpha(ui::primary(this), 40), 2.5));
    p.drawEllipse(box);
    p.setPen(QPen(ui::primary(this), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
    // 90 * 16 puts the start at the top and the negative span runs clockwise: a fraction of 0.25
    // gives -1440, a quarter turn.
    p.drawArc(box, 90 * 16, -static_cast<int>(fraction_ * 360 * 16));
  }

 private:
  double fraction_ = 0;
};

}  // namespace

// A known failure reason gives its translated text, with the raw message moved to the tooltip.
// Without one the raw message itself is the text and there is no tooltip; if that is empty too,
// FileTimelineEntry hides the label.
FileFailureText fileFailureText(const ActiveFileStatus& file, const Texts& texts) {
  const auto reason = documentFailureText(file.documentFailureReason);
  if (reason.key == nullptr) return {file.errorMessage, QString()};
  return {ui::tr(texts, reason.key, reason.fallback), file.errorMessage};
}

// A batch in which everything completed needs no card: ten completed files alone give false, while
// nine completed and one failed give true and keep the card up after the batch has ended.
bool bannerShowsCard(const IngestBatchProgress& p) {
  return p.pendingCount > 0 || p.processingCount > 0 || p.failedCount > 0 || p.cancelledCount > 0;
}

// Depends on the order of IngestStatus like worksOn(), but counts pending as well, so a waiting
// file already has its bar while its dot does not spin yet.
bool fileShowsProgress(IngestStatus status) { return status < IngestStatus::completed; }

PipelineTimeline::PipelineTimeline(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("kb_ingest_pipeline"));
  setMinimumHeight(58);
  core::theme::onThemeChange(this, [this] { update(); });
}

// The labels are resolved here because paintEvent() has no texts at hand; a change of language
// therefore reaches the pipeline with the next snapshot.
void PipelineTimeline::setSnapshot(const PipelineSnapshot& snapshot, const Texts& texts) {
  snapshot_ = snapshot;
  labels_.clear();
  for (const char* name : kStageNames) labels_.append(statusLabel(QString::fromLatin1(name), texts));
  update();
}

void PipelineTimeline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  const QColor primaryColor = toQColor(s.primary);
  const QColor muted = toQColor(s.outlineVariant);
  const QColor outlineColor = toQColor(s.outline);
  // Six equal columns with the dot in the middle of each: at a width of 600 a column is 100 wide
  // and stage 1 is centred at 150. A cy of 11 is the dot's radius, so the dots touch the top edge.
  const double column = width() / 6.0;
  const double cy = 11;
  for (int i = 0; i < 6; ++i) {
    const double cx = column * i + column / 2;
    // Each stage draws the two half connectors within its own column, stopping 13 px from the
    // centre, which leaves 2 px beside the 11 px dot. The halves that meet at a column border both
    // take their colour from the stage left of it, so the joined line has one colour. The first
    // stage has no left half and the last no right half.
    const auto state = snapshot_[i];
    // The connectors: towards the previous stage in primary once it is done, onwards once this one is.
    if (i > 0) {
      p.setPen(QPen(snapshot_[i - 1] == StageStatus::done ? primaryColor : muted, 2));
      p.drawLine(QPointF(column * i, cy), QPointF(cx - 13, cy));
    }
    if (i < 5) {
      p.setPen(QPen(state == StageStatus::done ? primaryColor : muted, 2));
      p.drawLine(QPointF(cx + 13, cy), QPointF(column * (i + 1), cy));
    }
    const QRectF dot(cx - 11, cy - 11, 22, 22);
    if (state == StageStatus::done) {
      p.setPen(Qt::NoPen);
      p.setBrush(primaryColor);
      p.drawEllipse(dot);
      core::theme::MaterialIcons::paint(p, dot.adjusted(4, 4, -4, -4), QStringLiteral("check"), toQColor(s.onPrimary));
    } else if (state == StageStatus::active) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(muted, 2));
      p.drawEllipse(dot.adjusted(1, 1, -1, -1));
      p.setPen(QPen(primaryColor, 2, Qt::SolidLine, Qt::RoundCap));
      // A still three-quarter arc, from the top clockwise to nine o'clock; it marks the active
      // stage without any animation.
      p.drawArc(dot.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
      core::theme::MaterialIcons::paint(p, dot.adjusted(5, 5, -5, -5), QString::fromLatin1(kStageIcons[i]), primaryColor);
    } else {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(muted, 1.5));
      p.drawEllipse(dot.adjusted(1, 1, -1, -1));
      core::theme::MaterialIcons::paint(p, dot.adjusted(5, 5, -5, -5), QString::fromLatin1(kStageIcons[i]), outlineColor);
    }
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(state == StageStatus::active);
    p.setFont(f);
    p.setPen(state == StageStatus::active ? primaryColor : state == StageStatus::done ? toQColor(s.onSurface) : outlineColor);
    // value(i) gives an empty string while no snapshot has set the labels, so an early paint does
    // not index out of range. The 28 px box leaves room for a label that wraps, and ends at 54,
    // within the minimum height of 58.
    p.drawText(QRectF(column * i + 2, cy + 15, column - 4, 28), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               labels_.value(i));
  }
}

FileTimelineDot::FileTimelineDot(QWidget* parent) : QWidget(parent), ring_(new core::widgets::ProgressRing(16, false, this)) {
  setFixedWidth(16);
  // Mouse events over the dot go to the widget beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Level with the file name, below the entry's 2 px top.
  ring_->move(0, Spacing::xxs);
  ring_->setStroke(1.5);
  ring_->hide();
  core::theme::onThemeChange(this, [this] { update(); });
}

bool FileTimelineDot::turns() const { return worksOn(status_); }

void FileTimelineDot::setState(IngestStatus status, bool joinsAbove, bool joinsBelow) {
  // Entries are updated with each snapshot that reaches them; an unchanged state returns before
  // any repaint.
  if (status == status_ && joinsAbove == above_ && joinsBelow == below_) return;
  status_ = status;
  above_ = joinsAbove;
  below_ = joinsBelow;
  // While a file is being worked on, the child ring is the dot: paintEvent() then draws just the
  // joining lines, so the ring's visibility and the painting must both follow turns().
  ring_->setVisible(turns());
  update();
}

void FileTimelineDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  const QColor line = toQColor(s.outlineVariant);
  // The dot sits level with the file name, below the entry's 2 px top.
  const QRectF dot(0, Spacing::xxs, 16, 16);
  const double cx = dot.center().x();
  p.setPen(QPen(line, 1.5));
  // The lines run to the widget's own top and bottom edges. Only the width is fixed, so the dot
  // grows with its entry, and as entries are stacked without spacing the line of one meets the
  // line of the next.
  if (above_) p.drawLine(QPointF(cx, 0), QPointF(cx, dot.top()));
  if (below_) p.drawLine(QPointF(cx, dot.bottom()), QPointF(cx, height()));
  if (status_ == IngestStatus::pending) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line, 1.5));
    p.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
  } else if (!turns()) {
    // What remains here has ended: completed gets the tick, while failed and cancelled both get
    // the cross in the error colour.
    const bool done = status_ == IngestStatus::completed;
    const auto& v = ThemeContextX::statusVisual(this);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(done ? v.success : v.error));
    p.drawEllipse(dot);
    core::theme::MaterialIcons::paint(p, dot.adjusted(3, 3, -3, -3), done ? QStringLiteral("check") : QStringLiteral("close"),
                                      toQColor(s.surface));
  }
}

FileTimelineEntry::FileTimelineEntry(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lg);
  dot_ = new FileTimelineDot(this);
  row->addWidget(dot_);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(Spacing::none, Spacing::xxs, Spacing::none, Spacing::md);
  column->setSpacing(Spacing::none);
  name_ = new core::widgets::ElidedText(QString(), this);
  name_->setMaxLines(1);
  name_->setTextRole(TextRole::bodySmall);
  column->addWidget(name_);
  column->addSpacing(Spacing::xxs);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(Spacing::md);
  chip_ = new QLabel(this);
  chip_->setTextFormat(Qt::PlainText);
  // The chip never grows beyond its text, so the failure text beside it takes the remaining width
  // and is cut to one line.
  chip_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  chips->addWidget(chip_, 0, Qt::AlignLeft);
  failure_ = new core::widgets::ElidedText(QString(), this);
  failure_->setMaxLines(1);
  failure_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  chips->addWidget(failure_, 1);
  column->addLayout(chips);
  column->addSpacing(Spacing::sm);
  bar_ = makeBar(3, this);
  column->addWidget(bar_);
  row->addLayout(column, 1);
  core::theme::onThemeChange(this, [this] { applyLook(); });
  // setFile() restyles only when the status changes, so a file whose status equals the initial
  // status_ would stay unstyled without this first call.
  applyLook();
}

// Serves new and reused entries alike, so it sets each part again, including hiding the failure
// text of a file that no longer has one. first and last tell which end of the joining line to
// leave out.
void FileTimelineEntry::setFile(const ActiveFileStatus& file, const Texts& texts, bool first, bool last) {
  setObjectName(QStringLiteral("kb_ingest_file_") + file.fileRecordId);
  name_->setText(file.fileName);
  chip_->setText(statusLabel(ingestStatusName(file.status), texts));
  const auto failure = fileFailureText(file, texts);
  failure_->setText(failure.text);
  core::widgets::setPlainToolTip(failure_, failure.tooltip);
  failure_->setVisible(!failure.text.isEmpty());
  bar_->setVisible(fileShowsProgress(file.status));
  setFraction(bar_, file.progressPercent / 100.0);
  dot_->setState(file.status, !first, !last);
  // Rebuilding style sheets and fonts is costly compared with setting texts, so a mere change of
  // progress skips it.
  if (file.status != status_) {
    status_ = file.status;
    applyLook();
  }
}

// Reads status_ and the current theme alone, which lets the theme handler run it without a file at
// hand.
void FileTimelineEntry::applyLook() {
  const QColor color = statusColor(this, status_);
  QFont medium = name_->font();
  medium.setWeight(QFont::Medium);
  name_->setFont(medium);
  // A 1 px line at half the strength stands for the half-pixel border.
  chip_->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 4px;"
                                      " padding: 0px 5px; font-size: 10px; font-weight: 500;")
                           .arg(ui::css(color), ui::css(ui::withAlpha(color, 25)), ui::css(ui::withAlpha(color, 40))));
  QFont small = failure_->font();
  small.setPixelSize(10);
  failure_->setFont(small);
  styleBar(bar_, color, 2);
}

namespace {

// Creates the layout inside the constructor's initializer list, because entries_ takes it as its
// constructor argument.
QVBoxLayout* columnOf(QWidget* w) {
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  return column;
}

}  // namespace

ActiveFilesTimeline::ActiveFilesTimeline(QWidget* parent) : QWidget(parent), entries_(columnOf(this)) {
  setObjectName(QStringLiteral("kb_ingest_files"));
}

// Rows are matched by fileRecordId, so a file keeps its entry from one snapshot to the next. The
// counter gives the position and is right only as long as sync() runs the updater once per file in
// list order. Of three files the first joins downwards only, the middle one both ways and the last
// upwards only; a single file has no lines.
void ActiveFilesTimeline::setFiles(const QList<ActiveFileStatus>& files, const Texts& texts) {
  qsizetype at = 0;
  entries_.sync(
      files, [](const ActiveFileStatus& f) { return f.fileRecordId; },
      [](const ActiveFileStatus&) { return new FileTimelineEntry; },
      [&](FileTimelineEntry& entry, const ActiveFileStatus& f) {
        entry.setFile(f, texts, at == 0, at == files.size() - 1);
        ++at;
      });
}

// One count of the card: its icon, label and number, in its colour.
struct IngestTimelineCard::Badge final {
  Badge(const char* icon, const char* key, const char* fallback, std::function<QColor(const QWidget*)> color, QWidget* parent)
      : key(key), fallback(fallback), box(new QWidget(parent)) {
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(Insets::none);
    l->setSpacing(3);
    l->addWidget(core::widgets::pageIcon(QString::fromLatin1(icon), 14, color, box));
    text = ui::label(QString(), TextRole::labelSmall, box);
    // The handler captures the label and a copy of the colour function, not the Badge, so it does
    // not depend on the Badge's lifetime.
    core::theme::onThemeChange(text, [t = text, color] { t->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(color(t)))); });
    l->addWidget(text);
  }
  void show(int count, const Texts& texts, bool always) {
    const QString shown = ui::tr(texts, key, fallback) + QLatin1Char(' ') + QString::number(count);
    // Setting an equal text is skipped, which spares the label an update for each snapshot.
    if (text->text() != shown) text->setText(shown);
    box->setVisible(always || count > 0);
  }

  // The pointers are kept without copying the characters, so key and fallback must outlive the
  // badge; the string literals passed below do.
  const char* key;
  const char* fallback;
  QWidget* box;
  QLabel* text = nullptr;
};

IngestTimelineCard::IngestTimelineCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("knowledge-ingest-progress"));
  core::theme::setVariant(this, "surface", "card");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  column->setSpacing(Spacing::mdPlus);

  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  ring_ = new PercentRing(this);
  header->addWidget(ring_);
  stateIcon_ = new QLabel(this);
  stateIcon_->setFixedSize(18, 18);
  header->addWidget(stateIcon_);
  title_ = ui::label(QString(), TextRole::titleSmall, this);
  title_->setObjectName(QStringLiteral("kb_ingest_title"));
  header->addWidget(title_, 1);
  percent_ = ui::pill(QString(), this, ui::primary, [](const QWidget* w) { return ui::withAlpha(ui::primary(w), 28); });
  percent_->setObjectName(QStringLiteral("kb_ingest_percent"));
  header->addWidget(percent_);
  column->addLayout(header);
  // showHeader() touches ring_, stateIcon_ and title_, so it is connected once these exist. It has
  // to run on a theme change because the state icon is drawn in a colour given at that moment.
  core::theme::onThemeChange(stateIcon_, [this] { showHeader(); });

  pipeline_ = new PipelineTimeline(this);
  column->addWidget(pipeline_);
  bar_ = makeBar(6, this);
  bar_->setObjectName(QStringLiteral("kb_ingest_bar"));
  core::theme::onThemeChange(bar_, [b = bar_] { styleBar(b, ui::primary(b), 3); });
  column->addWidget(bar_);

  auto* counts = new QWidget(this);
  auto* flow = new core::widgets::WrapLayout(counts, Spacing::xl, Spacing::xs);
  flow->setContentsMargins(Insets::none);
  const auto neutral = [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); };
  const auto tone = [](ChipTone t) { return [t](const QWidget* w) { return ui::toneColor(w, t); }; };
  // setProgress() addresses the badges by index, so this order must stay pending, processing,
  // completed, failed, cancelled.
  badges_.push_back(std::make_unique<Badge>("hourglass_empty", "kb.ingest.summary.pending", "待处理", neutral, counts));
  badges_.push_back(std::make_unique<Badge>("sync", "kb.ingest.summary.processing", "处理中", tone(ChipTone::info), counts));
  badges_.push_back(
      std::make_unique<Badge>("check_circle", "kb.ingest.summary.completed", "已完成", tone(ChipTone::success), counts));
  badges_.push_back(std::make_unique<Badge>("error", "kb.ingest.summary.failed", "失败", tone(ChipTone::statusError), counts));
  badges_.push_back(std::make_unique<Badge>("cancel", "kb.ingest.summary.cancelled", "已取消", neutral, counts));
  for (const auto& b : badges_) flow->addWidget(b->box);
  column->addWidget(counts);

  toggle_ = new QPushButton(this);
  toggle_->setObjectName(QStringLiteral("knowledge-ingest-expand"));
  core::theme::setVariant(toggle_, "variant", "text");
  // While collapsed, setProgress() leaves the file entries alone. Expanding therefore fills them
  // from the kept progress_ before showToggle() makes them visible; otherwise they would show the
  // files of an earlier snapshot, or none.
  connect(toggle_, &QPushButton::clicked, this, [this] {
    expanded_ = !expanded_;
    // The files of the snapshot shown now.
    if (expanded_) files_->setFiles(progress_.activeFiles, texts_);
    showToggle();
    showIcons();
  });
  column->addWidget(toggle_, 0, Qt::AlignLeft);
  files_ = new ActiveFilesTimeline(this);
  files_->hide();
  column->addWidget(files_);

  auto* footer = new QHBoxLayout;
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("knowledge-ingest-cancel"));
  core::theme::setVariant(cancel_, "variant", "text");
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // batchId_ is the id given with the latest snapshot, read at the time of the click.
    if (onCancel && !batchId_.isEmpty()) onCancel(batchId_);
  });
  footer->addWidget(cancel_);
  footer->addStretch(1);
  // The task monitor shows this base's tasks one by one.
  details_ = new QPushButton(this);
  details_->setObjectName(QStringLiteral("kb_ingest_view_details"));
  core::theme::setVariant(details_, "variant", "text");
  ui::setButtonIcon(details_, QStringLiteral("monitor"), ui::primary);
  connect(details_, &QPushButton::clicked, this, [this] {
    if (onViewDetails) onViewDetails();
  });
  footer->addWidget(details_);
  column->addLayout(footer);
  // showIcons() uses both cancel_ and toggle_, so the handler is registered after the two buttons
  // have been created.
  core::theme::onThemeChange(this, [this] { showIcons(); });
}

// Defined here because badges_ owns Badge objects through unique_ptr, and deleting them needs the
// complete type, which is declared in this file.
IngestTimelineCard::~IngestTimelineCard() = default;

// Leaves the button's text as it is: the banner calls setProgress() before showing the card again,
// and showToggle() then writes the text for the collapsed state.
void IngestTimelineCard::collapse() {
  if (!expanded_) return;
  expanded_ = false;
  files_->hide();
  showIcons();
}

void IngestTimelineCard::setProgress(const IngestBatchProgress& progress, const QString& batchId, const Texts& texts,
                                     bool cancelling) {
  // The copies come first, since showHeader(), showToggle() and the later button clicks all read
  // them and not the arguments.
  progress_ = progress;
  batchId_ = batchId;
  texts_ = texts;
  const bool active = progress.isActive();
  showHeader();
  // The pill is rounded to a whole number while the ring and the bar take the finer value: 45.6
  // reads 46% but fills the bar to 456 of 1000.
  percent_->setText(QStringLiteral("%1%").arg(qRound(progress.progressPercent)));
  static_cast<PercentRing*>(ring_)->setFraction(progress.progressPercent / 100.0);
  // A batch that has ended with failures or cancellations keeps its card, without the pipeline and
  // the Cancel button.
  pipeline_->setVisible(active);
  if (active) pipeline_->setSnapshot(computePipelineSnapshot(progress), texts);
  setFraction(bar_, progress.progressPercent / 100.0);
  // The first three counts stay visible at zero; failed and cancelled appear only from one
  // upwards.
  badges_[0]->show(progress.pendingCount, texts, true);
  badges_[1]->show(progress.processingCount, texts, true);
  badges_[2]->show(progress.completedCount, texts, true);
  badges_[3]->show(progress.failedCount, texts, false);
  badges_[4]->show(progress.cancelledCount, texts, false);
  if (expanded_) files_->setFiles(progress.activeFiles, texts);
  showToggle();

  details_->setText(ui::tr(texts, "kb.ingest.view_details", "查看详细任务"));
  // Only a batch whose id is known is cancelled: without one the node agent would pick the batch.
  cancel_->setVisible(active && !batchId.isEmpty());
  cancel_->setText(ui::tr(texts, "kb.ingest.cancel_action", "取消导入"));
  cancel_->setEnabled(!cancelling);
  // showIcons() reads cancelling_, so the flag is stored first; the icons are drawn again only
  // when it flips.
  if (cancelling != cancelling_) {
    cancelling_ = cancelling;
    showIcons();
  }
}

// The icons carry the colour and glyph they were made with, so this has to run after a change of
// theme, of expanded_ or of cancelling_.
void IngestTimelineCard::showIcons() {
  cancel_->setIcon(core::theme::MaterialIcons::icon(cancelling_ ? QStringLiteral("hourglass_top") : QStringLiteral("stop_circle"),
                                                    toQColor(ThemeContextX::scheme(this).error), 18));
  toggle_->setIcon(core::theme::MaterialIcons::icon(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                                    ui::primary(this), 18));
}

// For a batch no longer active, a single failure decides the heading: one failed and four
// cancelled files read as partly failed. With no failure it reads as cancelled, which fits because
// the banner hides the card of a batch with nothing but completed files.
void IngestTimelineCard::showHeader() {
  const bool active = progress_.isActive();
  ring_->setVisible(active);
  stateIcon_->setVisible(!active);
  if (active) {
    title_->setText(ui::tr(texts_, "kb.ingest.processing_title", "文档导入处理中"));
  } else if (progress_.failedCount < 1) {
    core::theme::MaterialIcons::setOn(stateIcon_, QStringLiteral("cancel"), 18, ui::outline(this));
    title_->setText(ui::tr(texts_, "kb.ingest.cancelled_title", "文档导入已取消"));
  } else {
    core::theme::MaterialIcons::setOn(stateIcon_, QStringLiteral("error"), 18, toQColor(ThemeContextX::scheme(this).error));
    title_->setText(ui::tr(texts_, "kb.ingest.failed_title", "文档导入部分失败"));
  }
}

// With no files to list, the button and the entries are both hidden, but expanded_ is kept, so the
// entries return when a later snapshot names files again. Collapsed with three files, the button
// reads 查看 3 个文件详情.
void IngestTimelineCard::showToggle() {
  const auto count = progress_.activeFiles.size();
  toggle_->setVisible(count > 0);
  files_->setVisible(expanded_ && count > 0);
  toggle_->setText(expanded_ ? ui::tr(texts_, "kb.ingest.hide_file_details", "收起文件详情")
                             : ui::tr(texts_, "kb.ingest.show_file_details", "查看 {count} 个文件详情",
                                      {{QStringLiteral("count"), QVariant(QString::number(count))}}));
}

IngestTimelineBanner::IngestTimelineBanner(QString knowledgeBaseId, QWidget* parent)
    : ConsumerWidget(parent), knowledgeBaseId_(std::move(knowledgeBaseId)) {
  setObjectName(QStringLiteral("kb_ingest_banner"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
  root_->setSpacing(Spacing::none);
}

// Passing nullptr leaves the banner empty. Rows that were never needed are still null and are
// skipped.
void IngestTimelineBanner::showOnly(QWidget* shown) {
  for (QWidget* row : {submittingRow_, errorRow_, cardRow_}) {
    if (row != nullptr && row != shown) row->hide();
  }
  // A card that gives way to another row, or to nothing, is collapsed, so the next batch does not
  // open with its file list unfolded.
  if (card_ != nullptr && shown != cardRow_) card_->collapse();
  if (shown != nullptr) shown->show();
}

void IngestTimelineBanner::updateView() {
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  // A submission under way takes precedence over any progress. The check is for a present value,
  // so a count of 0 already shows the row.
  if (const auto sent = watch(importSubmissionProvider(knowledgeBaseId_))) {
    showSubmitting(*sent, texts);
    return;
  }
  const auto value = watch(ingestProgressProvider(knowledgeBaseId_));
  // A value that comes together with an error is not shown as progress; it falls through to the
  // error branch. A StreamEnded error is the exception there: it counts as having no batch, not as
  // a failure.
  if (const auto* progress = value.valuePtr(); progress != nullptr && !value.hasError()) {
    if (bannerShowsCard(*progress)) {
      showCard(*progress, texts);
    } else {
      showOnly(nullptr);
    }
  } else if (value.hasError() && value.error()->as<core::paging::StreamEnded>() == nullptr) {
    showError(texts);
  } else {
    // Loading, or a watch that ended before any snapshot: no batch to show.
    showOnly(nullptr);
  }
}

void IngestTimelineBanner::showSubmitting(int sent, const Texts& texts) {
  if (submittingRow_ == nullptr) {
    submittingRow_ = new QWidget(this);
    submittingRow_->setObjectName(QStringLiteral("kb_ingest_submitting"));
    auto* layout = new QHBoxLayout(submittingRow_);
    layout->setContentsMargins(Spacing::xxl, Spacing::md, Spacing::xxl, Spacing::xs);
    layout->setSpacing(Spacing::md);
    layout->addWidget(new core::widgets::ProgressRing(16, false, submittingRow_));
    submitting_ = ui::label(QString(), TextRole::bodySmall, submittingRow_, "secondary");
    submitting_->setObjectName(QStringLiteral("kb_ingest_submitting_text"));
    layout->addWidget(submitting_, 1);
    root_->addWidget(submittingRow_);
  }
  // The text is set on each call, not when the row is built, so both the count and the language
  // follow the latest update.
  submitting_->setText(ui::tr(texts, "kb.ingest.submitting", "正在提交文件路径：已发送 {count} 个",
                              {{QStringLiteral("count"), QVariant(QString::number(sent))}}));
  showOnly(submittingRow_);
}

void IngestTimelineBanner::showError(const Texts& texts) {
  if (errorRow_ == nullptr) {
    errorRow_ = new QWidget(this);
    errorRow_->setObjectName(QStringLiteral("kb_ingest_progress_error"));
    auto* layout = new QHBoxLayout(errorRow_);
    layout->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::xs));
    layout->setSpacing(Spacing::sm);
    layout->addWidget(core::widgets::pageIcon(
        QStringLiteral("warning_amber"), 16,
        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); }, errorRow_));
    errorText_ = ui::label(QString(), TextRole::bodySmall, errorRow_);
    core::theme::onThemeChange(errorText_, [t = errorText_] {
      t->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(toQColor(ThemeContextX::statusVisual(t).warningText))));
    });
    layout->addWidget(errorText_, 1);
    root_->addWidget(errorRow_);
  }
  // The message is a fixed one; the error held by the provider is not passed on to the user here.
  errorText_->setText(ui::tr(texts, "kb.ingest.progress_error", "无法获取处理进度，请检查服务连接"));
  showOnly(errorRow_);
}

void IngestTimelineBanner::showCard(const IngestBatchProgress& progress, const Texts& texts) {
  if (cardRow_ == nullptr) {
    cardRow_ = new QWidget(this);
    auto* margins = new QVBoxLayout(cardRow_);
    margins->setContentsMargins(Spacing::xxl, Spacing::lg, Spacing::xxl, Spacing::xs);
    card_ = new IngestTimelineCard(cardRow_);
    // The task is discarded, so cancelBatch() runs on by itself and has to deal with its own
    // failures. The card is a descendant of the banner, so capturing this does not outlive it.
    card_->onCancel = [this](const QString& batchId) { (void)cancelBatch(batchId); };
    card_->onViewDetails = [this] { openTaskMonitor(); };
    margins->addWidget(card_);
    root_->addWidget(cardRow_);
  }
  // An unknown batch id becomes an empty string, which makes the card hide its Cancel button. The
  // card is filled before showOnly() reveals it, so stale content is not shown.
  card_->setProgress(progress, watch(activeIngestBatchIdProvider(knowledgeBaseId_)).value_or(QString()), texts,
                     cancelling_);
  showOnly(cardRow_);
}

// Looks for the router by walking up from the banner to the nearest NavigationShell; outside such
// a shell the click does nothing. The id is percent-encoded because a character such as & would
// otherwise end the query value: a&b is sent as a%26b.
void IngestTimelineBanner::openTaskMonitor() {
  for (const QWidget* at = this; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      shell->router()->go(QStringLiteral("/task-monitor?knowledgeBaseId=") +
                          QString::fromUtf8(QUrl::toPercentEncoding(knowledgeBaseId_)));
      return;
    }
  }
}

QString cancelOutcomeText(const CancelIngestBatchResult& result, const Texts& texts) {
  switch (result.outcome) {
    case CancelIngestBatchOutcome::cancelled:
    case CancelIngestBatchOutcome::alreadyTerminal:
      // A needed repair is reported ahead of the count, whether the batch was cancelled now or had
      // already ended.
      if (result.repairRequired) return ui::tr(texts, "kb.ingest.cancel_repair_required", "导入已取消，索引清理将在后台修复");
      return result.outcome == CancelIngestBatchOutcome::cancelled
                 ? ui::tr(texts, "kb.ingest.cancel_success", "已取消 {count} 个任务",
                          {{QStringLiteral("count"), QVariant(QString::number(result.cancelledTaskCount))}})
                 : ui::tr(texts, "kb.ingest.cancel_already_terminal", "导入批次已结束");
    case CancelIngestBatchOutcome::notFound: return ui::tr(texts, "kb.ingest.cancel_not_found", "未找到当前导入批次");
    case CancelIngestBatchOutcome::serviceUnavailable: return ui::tr(texts, "kb.ingest.cancel_unavailable", "导入服务暂不可用");
    // These two share the general failure text after the switch.
    case CancelIngestBatchOutcome::invalidArgument:
    case CancelIngestBatchOutcome::failed: break;
  }
  return ui::tr(texts, "kb.ingest.cancel_failed", "取消导入失败，请稍后重试");
}

// Asks for confirmation, sends the request and reports the outcome. The id is taken by value so
// that the coroutine owns it across its suspensions. A banner without a scope, a request already
// under way or an empty id ends it before any dialog opens.
QCoro::Task<void> IngestTimelineBanner::cancelBatch(QString batchId) {
  auto* container = scope();
  if (container == nullptr || cancelling_ || batchId.isEmpty()) co_return;
  // The banner can be destroyed while the coroutine waits, so after each co_await it is reached
  // through this pointer, and the id and texts needed later are held in locals.
  QPointer<IngestTimelineBanner> self(this);
  const QString kbId = knowledgeBaseId_;
  const auto texts = container->read(core::i18n::effectiveI18nProvider);
  auto* dialog = core::widgets::AppDialog::confirm(
      this, ui::tr(texts, "kb.ingest.cancel_confirm_title", "取消当前导入？"),
      ui::tr(texts, "kb.ingest.cancel_confirm_message", "将停止当前批次中尚未完成的文件处理，已完成的文件不受影响。"),
      ui::tr(texts, "kb.ingest.cancel_confirm_action", "确认取消"),
      {.cancelLabel = ui::tr(texts, "common.cancel", "返回"), .confirmKey = QStringLiteral("knowledge-ingest-cancel-confirm")});
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  // Dismissing the dialog gives no value and counts as a no, like an explicit refusal. cancelling_
  // is checked again because it is set only after confirming: two dialogs could be open at once,
  // and the second yes must not send a second request.
  if (!self || self->scope() != container || answer != std::optional<bool>(true) || self->cancelling_) co_return;
  self->cancelling_ = true;
  // Brings the flag to the card through updateView(), which disables Cancel and changes its icon.
  self->scheduleUpdate();
  std::optional<CancelIngestBatchResult> result;
  std::exception_ptr failure;
  try {
    result = co_await container->read(kbIngestGatewayProvider)->cancelIngestBatch(batchId, kbId);
  } catch (...) {
    // The exception is kept for later so that success and failure both pass the check below before
    // anything is reported.
    failure = std::current_exception();
  }
  // If the banner has gone or moved to another scope meanwhile, the outcome is dropped without a
  // message; the request itself has already been made.
  if (!self || self->scope() != container) co_return;
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  if (failure) {
    feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                   core::services::publicErrorMessage(failure), ui::tr(texts, "kb.ingest.cancel_failed", "取消导入失败"));
  } else if (result->outcome == CancelIngestBatchOutcome::cancelled ||
             result->outcome == CancelIngestBatchOutcome::alreadyTerminal) {
    // A batch that had already ended counts as success too, since the view was behind in both
    // cases. Invalidating the progress and the file list has them read again; the other outcomes
    // leave them as they are.
    container->invalidate(ingestProgressProvider(kbId));
    container->invalidate(kbFileListProvider(kbId));
    feedback.success(cancelOutcomeText(*result, texts));
  } else {
    feedback.error(cancelOutcomeText(*result, texts));
  }
  // Reached after success, refusal and exception alike, so the Cancel button becomes usable again
  // for another try if the batch is still active.
  self->cancelling_ = false;
  self->scheduleUpdate();
}

}  // namespace features::knowledge_base
