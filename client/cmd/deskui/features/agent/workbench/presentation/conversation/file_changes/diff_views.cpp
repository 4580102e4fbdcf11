/*
 * Builds the widgets that show one file change: a unified diff, two columns side by side, a single
 * column for new or deleted files, placeholders for binaries and directories, and the sandbox's
 * commit log. Content is capped before it becomes rows, and a banner tells the user when something
 * was cut. Rows are not widgets: list models hold the text and delegates paint what is in view, so
 * long files stay cheap. Colours come from the theme at the parent or owner widget, which the
 * build functions therefore need. Shortened labels and painted rows offer their full text to
 * screen readers.
 */
#include "features/agent/workbench/presentation/conversation/file_changes/diff_views.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/markdown/chat_markdown_style.h"
#include "features/tools/convert/domain/format_size.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTextLayout>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

QColor actionColor(const QWidget* context, FileChangeAction action) {
  const auto& status = core::theme::ThemeContextX::statusVisual(context);
  const auto& scheme = core::theme::ThemeContextX::scheme(context);
  // The action is mapped to a tint elsewhere and only the tint is turned into a theme colour here.
  // Neutral, and any value outside the enumerators, ends in the colour after the switch.
  switch (actionPresentation(action).tint) {
    case ActionTint::warning: return toQColor(status.warning);
    case ActionTint::error: return toQColor(status.error);
    case ActionTint::info: return toQColor(status.info);
    case ActionTint::tertiary: return toQColor(scheme.tertiary);
    case ActionTint::secondary: return toQColor(scheme.secondary);
    case ActionTint::neutral: break;
  }
  return toQColor(status.neutral);
}

namespace {

QFont monospace(int px) {
  QFont f;
  f.setFamilies(chatMonospaceFamilies());
  // If none of the families is installed, the hint asks Qt for another fixed-pitch font, so that
  // columns in the code still line up.
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(px);
  return f;
}

// A screen reader hears each row as drawn: its number in the numbered view, and a name for an
// empty line instead of silence.
class LineModel final : public QAbstractListModel {
 public:
  // The row count is separate from the lines because it may be larger: the shorter side of a
  // comparison gets as many rows as the longer one. With 3 lines and 5 rows, rows 3 and 4 are
  // empty.
  LineModel(QStringList lines, int rows, bool numbered, QString blankLine)
      : lines_(std::move(lines)), rows_(rows), numbered_(numbered), blankLine_(std::move(blankLine)) {}
  // The list is flat, so a valid parent, which would be one of the rows, has no children.
  [[nodiscard]] int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    // Rows past the last line are padding and read as empty strings instead of going beyond the
    // list.
    const QString line = index.row() < lines_.size() ? lines_[index.row()] : QString();
    if (role == Qt::DisplayRole) return line;
    // A line of spaces counts as empty too, as it would be just as silent. In the numbered view an
    // empty first row is heard as 1 followed by the name for a blank line.
    const QString heard = line.trimmed().isEmpty() ? blankLine_ : line;
    return numbered_ ? QString::number(index.row() + 1) + QLatin1Char(' ') + heard : heard;
  }

 private:
  QStringList lines_;
  int rows_;
  bool numbered_;
  QString blankLine_;
};

// Paints a row in one of two ways: with a line number, or tinted by the kind of diff line. The
// owner is kept so that the theme is looked up at each paint, and a repaint after a theme change
// uses the new colours.
class LineDelegate final : public QStyledItemDelegate {
 public:
  LineDelegate(DiffLineList::Mode mode, QWidget* owner) : QStyledItemDelegate(owner), mode_(mode), owner_(owner) {}
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The height is the same for all rows, which the view relies on when it treats item sizes as
    // uniform.
    return {100, kDiffRowHeight};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& scheme = core::theme::ThemeContextX::scheme(owner_);
    const auto& status = core::theme::ThemeContextX::statusVisual(owner_);
    const QString line = index.data().toString();
    QRect r = option.rect;
    QColor ink = toQColor(scheme.onSurface);
    // The painter is shared between rows, so font and pen are restored at the end and cannot leak
    // into the next one.
    painter->save();
    if (mode_ == DiffLineList::Mode::numbered) {
      QColor muted = ink;
      muted.setAlphaF(0.5);
      painter->setFont(monospace(11));
      painter->setPen(muted);
      // The number is right-aligned in the first 34 px and the text starts at 42, which leaves 8
      // px between them.
      painter->drawText(QRect(r.left(), r.top(), 34, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                        QString::number(index.row() + 1));
      r.setLeft(r.left() + 42);
    } else {
      // The backgrounds fill the whole option rectangle, not the indented one, so the tint runs
      // from edge to edge. Headers change only the ink, and context lines keep the normal one.
      switch (classifyDiffLine(line)) {
        case DiffLineKind::header: ink = toQColor(scheme.onSurfaceVariant); break;
        case DiffLineKind::added:
          painter->fillRect(option.rect, toQColor(status.successBackground));
          ink = toQColor(status.successText);
          break;
        case DiffLineKind::removed:
          painter->fillRect(option.rect, toQColor(status.errorBackground));
          ink = toQColor(status.errorText);
          break;
        case DiffLineKind::hunk:
          painter->fillRect(option.rect, toQColor(status.infoBackground));
          ink = toQColor(status.infoText);
          break;
        case DiffLineKind::context: break;
      }
      r.setLeft(r.left() + 8);
    }
    painter->setFont(monospace(12));
    painter->setPen(ink);
    // The view does not scroll sideways, so a long line is cut at the right. A numbered row 300 px
    // wide has 258 px after the indent and gives the text 254.
    const QString shown = painter->fontMetrics().elidedText(line, Qt::ElideRight, r.width() - 4);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter->restore();
  }

 private:
  DiffLineList::Mode mode_;
  QWidget* owner_;
};

QWidget* columnHeader(const QString& title, const QColor& color, QWidget* parent) {
  auto* label = textLabel(title, 12, color, 700, parent);
  // Undoes the wrapping that textLabel switches on, so that the header stays one line high.
  label->setWordWrap(false);
  QColor fill = color;
  fill.setAlphaF(0.10);
  // This replaces the style sheet set by textLabel, so the text colour has to be repeated. The
  // fill is the same colour at a tenth of its strength.
  label->setStyleSheet(QStringLiteral("color:%1;background:%2;padding:4px 8px;").arg(css(color), css(fill)));
  return label;
}

QWidget* truncationBanner(const QString& message, QWidget* parent) {
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  auto* banner = new QWidget(parent);
  banner->setObjectName(QStringLiteral("file_review_truncated"));
  banner->setAttribute(Qt::WA_StyledBackground, true);
  // Selecting by object name limits the fill to the banner; a bare background rule would also
  // apply to the icon and the text inside it.
  banner->setStyleSheet(QStringLiteral("#file_review_truncated{background:%1;}").arg(css(status.warningBackground)));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::xs));
  row->addWidget(iconLabel("warning_amber", 14, toQColor(status.warning), banner));
  row->addWidget(textLabel(message, 12, toQColor(status.warningText), 400, banner), 1);
  return banner;
}

// A one-line path cut in the middle to the room it has.
class PathLabel final : public QLabel {
 public:
  PathLabel(QString path, QWidget* parent) : QLabel(parent), path_(std::move(path)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setFont(monospace(12));
    // The path's width is ignored by the layout. Otherwise a long path would demand its full
    // length and there would be no reason to shorten it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumHeight(fontMetrics().height());
    // The text is replaced by a shortened one on resize, so the whole path is kept here and in the
    // tooltip.
    setAccessibleName(path_);
    core::widgets::setPlainToolTip(this, path_);
    core::widgets::setPlainText(this, path_);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Cut anew from the stored path each time, not from the text on display, so characters come
    // back when the label gets wider.
    core::widgets::setPlainText(this, fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(event->size().width(), 0)));
  }

 private:
  QString path_;
};

// The path and the two chips: one row from 600 px, below that the path over the chips, which
// stand right-aligned. The path is one line, cut in the middle, and heard whole.
class DiffToolbar final : public QWidget {
 public:
  DiffToolbar(const QString& viewLabel, const FileChangeItem& item, QWidget* parent) : QWidget(parent) {
    const auto& status = core::theme::ThemeContextX::statusVisual(parent);
    setObjectName(QStringLiteral("file_review_toolbar"));
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::sm));
    layout_->setSpacing(Spacing::sm);
    // Stretches over the room the chips leave, and shortens itself when that is too little.
    pathLabel_ = new PathLabel(item.path, this);  // plain-text-ok: it sets its path through setPlainText
    pathLabel_->setObjectName(QStringLiteral("file_review_toolbar_path"));
    QFont bold = pathLabel_->font();
    bold.setWeight(QFont::Bold);
    pathLabel_->setFont(bold);
    pathLabel_->setStyleSheet(QStringLiteral("color:%1;").arg(css(core::theme::ThemeContextX::scheme(parent).onSurface)));
    layout_->addWidget(pathLabel_, 1);
    chips_ = new QHBoxLayout();
    chips_->setSpacing(Spacing::sm);
    // An empty spacer in front of the chips. It takes no room while fixed and pushes the chips to
    // the right once it may expand.
    lead_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    chips_->addItem(lead_);
    chips_->addWidget(buildChip(viewLabel, toQColor(status.neutral), this));
    const auto a = actionPresentation(item.action);
    chips_->addWidget(buildChip(text(parent, a.labelKey, a.labelFallback), actionColor(parent, item.action), this));
    layout_->addLayout(chips_);
    // A first arrangement based on the parent's width; the toolbar's own resize event corrects it
    // when the real width is known.
    applyWidth(parent != nullptr ? parent->width() : 0);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
  }

 private:
  void applyWidth(int width) {
    const bool compact = core::layout::AppBoxConstraintsX::isCompact(width);
    // Resizing that stays on one side of the limit changes nothing: from 700 to 650 px it returns
    // here, from 650 to 500 it goes on. Because compact_ starts as false, laidOut_ is needed to
    // let a wide first call through.
    if (compact == compact_ && laidOut_) return;
    laidOut_ = true;
    compact_ = compact;
    layout_->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Stretch works along the layout's direction. Kept at 1 in the vertical arrangement, it would
    // give the path the spare height instead of the spare width.
    layout_->setStretchFactor(pathLabel_, compact ? 0 : 1);
    lead_->changeSize(0, 0, compact ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Minimum);
    // A layout does not notice that a spacer's size was changed, so it has to be told to compute
    // its geometry again.
    chips_->invalidate();
  }

  QBoxLayout* layout_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  QHBoxLayout* chips_ = nullptr;
  // Belongs to the chips' layout once added there; this pointer is kept to switch its size policy.
  QSpacerItem* lead_ = nullptr;
  bool compact_ = false;
  bool laidOut_ = false;
};

QWidget* toolbar(const QString& viewLabel, const FileChangeItem& item, QWidget* parent) {
  return new DiffToolbar(viewLabel, item, parent);
}

// One numbered column under a tinted title, used for deleted files, for new ones, and with empty
// content as the notice that there is no diff.
QWidget* singleContentView(const QColor& color, const QString& content, const QString& title, QWidget* parent) {
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(columnHeader(title, color, view));
  // Only the rows shown are split off the content.
  auto head = safeSplitHead(content, kContentLineCap);
  const bool truncated = head.more;
  // Must be read before the lines are moved into the list below, which leaves their size
  // unreliable.
  const int rows = static_cast<int>(head.lines.size());
  if (truncated) {
    column->addWidget(truncationBanner(text(view, "file.review.content_truncated_lines", "文件过大，仅展示前 {count} 行",
                                            {{QStringLiteral("count"), kContentLineCap}}),
                                       view));
  }
  column->addWidget(new DiffLineList(std::move(head.lines), rows, DiffLineList::Mode::numbered, view), 1);
  return view;
}

// The sandbox's commits, one row each: the hash and the message, heard as one text.
class GitLogModel final : public QAbstractListModel {
 public:
  // A role of its own, so that the delegate can fetch the hash apart from the message, which is
  // the display text.
  static constexpr int HashRole = Qt::UserRole + 1;
  explicit GitLogModel(QList<GitCommit> commits) : commits_(std::move(commits)) {}
  [[nodiscard]] int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(commits_.size());
  }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= commits_.size()) return {};
    const GitCommit& commit = commits_[index.row()];
    switch (role) {
      case Qt::DisplayRole: return commit.message;
      case HashRole: return commit.hash;
      case Qt::AccessibleTextRole:
        // Without a message the hash is heard alone, with no trailing space.
        return commit.message.isEmpty() ? commit.hash : commit.hash + QLatin1Char(' ') + commit.message;
      default: return {};
    }
  }

 private:
  QList<GitCommit> commits_;
};

// A dense row: the hash in a monospace chip at most 96 px wide, then the message in small text,
// at most two lines, the second cut with an ellipsis.
class GitLogDelegate final : public QStyledItemDelegate {
 public:
  static constexpr int kChipMax = 96;
  static constexpr int kGap = 8;
  static constexpr int kPadding = 4;

  explicit GitLogDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

  // The row's height depends on whether the message fits beside the chip. With a viewport of 400
  // px and a chip of 70, the room is 400 - 70 - 8 = 322, so a message 500 px wide needs two lines.
  // At a line spacing of 15 and a chip height of 16 the row is max(16, 30) + 8 = 38 px high. Chip
  // and room come from the same helpers as in paint, so the height reserved matches what is drawn.
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const QFontMetrics metrics(messageFont());
    const int room = messageRoom(chipWidth(index));
    const int lines = metrics.horizontalAdvance(index.data().toString()) > room ? 2 : 1;
    const int chip = QFontMetrics(monospace(11)).height() + 2;
    return {100, std::max(chip, lines * metrics.lineSpacing()) + 2 * kPadding};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& scheme = core::theme::ThemeContextX::scheme(view_);
    painter->save();
    // Takes away at top and bottom the padding that sizeHint added.
    const QRect r = option.rect.adjusted(0, kPadding, 0, -kPadding);
    const int chipW = chipWidth(index);
    const QRect chip(r.left(), r.top(), chipW, QFontMetrics(monospace(11)).height() + 2);
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = toQColor(scheme.onPrimaryContainer);
    fill.setAlphaF(0.12);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(chip, 4, 4);
    painter->setFont(monospace(11));
    painter->setPen(toQColor(scheme.onPrimaryContainer));
    // The inset uses 12 of the 16 px that chipWidth adds to the hash, leaving 4 as slack. A chip
    // at the 96 px limit has 84 px for the hash, and a longer one is cut.
    const QRect hashRect = chip.adjusted(6, 0, -6, 0);
    painter->drawText(hashRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(GitLogModel::HashRole).toString(), Qt::ElideRight,
                                                        hashRect.width()));
    const QFont font = messageFont();
    painter->setFont(font);
    painter->setPen(toQColor(scheme.onSurface));
    const int left = chip.right() + kGap;
    const int width = messageRoom(chipW);
    // One or two lines come back, broken at the same width that sizeHint measured against.
    const QStringList lines = messageLines(index.data().toString(), font, width);
    const QFontMetrics metrics(font);
    for (int i = 0; i < lines.size(); ++i) {
      painter->drawText(QRect(left, r.top() + i * metrics.lineSpacing(), width, metrics.lineSpacing()),
                        Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
    painter->restore();
  }

 private:
  // Used for measuring and for painting; two different fonts would make the reserved height wrong.
  static QFont messageFont() {
    QFont f;
    f.setPixelSize(12);
    return f;
  }
  // Follows the length of the hash up to the limit: a hash 46 px wide gives a chip of 62, one of
  // 120 gives 96.
  [[nodiscard]] static int chipWidth(const QModelIndex& index) {
    const QFontMetrics metrics(monospace(11));
    // A little slack: the painter's metrics may round wider than these.
    return std::min(kChipMax, metrics.horizontalAdvance(index.data(GitLogModel::HashRole).toString()) + 16);
  }
  // The floor of 40 px keeps the room positive in a very narrow view. With 100 px and a full chip
  // the sum would be 100 - 96 - 8 = -4.
  [[nodiscard]] int messageRoom(int chipW) const { return std::max(view_->viewport()->width() - chipW - kGap, 40); }
  // The message broken at the width, the second line cut.
  [[nodiscard]] static QStringList messageLines(const QString& message, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    // The same test as in sizeHint: a message that fits is returned whole as one line.
    if (metrics.horizontalAdvance(message) <= width) return {message};
    QTextLayout layout(message, font);
    layout.beginLayout();
    // The text layout is used just to find where the first line breaks, preferably between words.
    // The rest is not laid out, since it is cut to a single line anyway.
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    // At least one character goes on the first line, so the message is split even if the layout
    // reports an empty line.
    const int cut = first.textLength() > 0 ? first.textLength() : 1;
    // Trimming removes the space at the break, so the second line does not start indented.
    return {message.left(cut).trimmed(), metrics.elidedText(message.mid(cut).trimmed(), Qt::ElideRight, width)};
  }

  // Not owned: the view is this delegate's parent and so outlives it. It supplies the viewport
  // width and the theme.
  QListView* view_;
};

// Equal stretches above and below keep the icon and its texts in the middle of whatever height the
// parent gives.
QWidget* centred(QWidget* parent, const char* icon, const QColor& color, const QStringList& texts) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(iconLabel(icon, 48, color, box), 0, Qt::AlignHCenter);
  for (const QString& t : texts) {
    auto* label = textLabel(t, 13, color, 400, box);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
  }
  column->addStretch(1);
  return box;
}

}  // namespace

DiffLineList::DiffLineList(QStringList lines, int rowCount, Mode mode, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("file_review_line_list"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  view_ = new QListView(this);
  view_->setObjectName(QStringLiteral("file_review_lines"));
  // The list is announced by what it holds: a diff in unified mode, file content otherwise.
  view_->setAccessibleName(mode == Mode::unified ? text(this, "file.review.unified", "Unified Diff")
                                                 : text(this, "file.review.lines", "文件内容"));
  // Lets the view measure one row and reuse the result, which matters for long files. It holds as
  // long as the delegate's height does not depend on the row.
  view_->setUniformItemSizes(true);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  view_->setStyleSheet(QStringLiteral("QListView{background:%1;border:none;}").arg(css(scheme.surface)));
  auto* model = new LineModel(std::move(lines), rowCount, mode == Mode::numbered,
                              text(this, "file.review.blank_line", "空行"));
  // A view does not take ownership of its model, so the model is made a child and goes away with
  // the view. The delegate below is owned by this widget through its constructor.
  model->setParent(view_);
  view_->setModel(model);
  view_->setItemDelegate(new LineDelegate(mode, this));
  layout->addWidget(view_);
}

// Counts padding rows too, so both sides of a comparison report the same number.
int DiffLineList::rowCount() const { return view_->model()->rowCount(); }

// A small rounded label for the toolbar, limited in width and shortened when its text is too long.
QWidget* buildChip(const QString& label, const QColor& color, QWidget* parent, int maxWidth) {
  auto* chip = textLabel(label, 11, color, 500, parent);
  chip->setWordWrap(false);
  chip->setMaximumWidth(maxWidth);
  QColor fill = color;
  fill.setAlphaF(0.12);
  chip->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:4px;padding:1px 6px;").arg(css(color), css(fill)));
  // The 12 px are the horizontal padding of 6 on each side from the style sheet: a limit of 100
  // leaves 88 for the text.
  chip->setText(chip->fontMetrics().elidedText(label, Qt::ElideRight, maxWidth - 12));
  // Set from the full label, because the visible text may end in an ellipsis.
  chip->setAccessibleName(label);
  return chip;
}

QWidget* buildUnifiedDiffView(const FileChangeItem& item, QWidget* parent) {
  const QString diff = unifiedDiffOf(item);
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  // With nothing to compare, a titled empty column is returned, without toolbar or banner.
  if (diff.isEmpty()) {
    return singleContentView(toQColor(status.neutral), QString(), text(parent, "file.review.no_diff_content", "（无差异内容）"),
                             parent);
  }
  // The cap is applied to the characters before splitting, so an oversized diff is not split in
  // full.
  const auto capped = capDiffText(diff);
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(toolbar(text(view, "file.review.unified", "Unified Diff"), item, view));
  if (capped.truncated) {
    column->addWidget(truncationBanner(text(view, "file.review.diff_truncated_chars", "内容过大，仅展示前 {count}K 字符",
                                            {{QStringLiteral("count"), kDiffCharCapShownK}}),
                                       view));
  }
  // Empty parts are kept, because blank lines count as rows: a text ending in a line break gives
  // one empty row at the end.
  const QStringList lines = capped.text.split(QLatin1Char('\n'));
  const int rows = static_cast<int>(lines.size());
  column->addWidget(new DiffLineList(lines, rows, DiffLineList::Mode::unified, view), 1);
  return view;
}

QWidget* buildSideBySideView(const FileChangeItem& item, QWidget* parent) {
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  // Tested before the old content, so that a deleted file that was empty is still shown as deleted
  // and not as new.
  if (item.action == FileChangeAction::delete_) {
    return singleContentView(toQColor(status.error), item.oldContent, text(parent, "file.review.deleted_file", "将被删除"),
                             parent);
  }
  // Nothing on the left means there is nothing to compare, so the new content takes the full
  // width. This depends on the content, not on the action.
  if (item.oldContent.isEmpty()) {
    return singleContentView(toQColor(status.success), item.newContent,
                             text(parent, "file.review.new_file_content", "新文件内容"), parent);
  }
  // Each side is split only as far as the rows shown; the shorter one is padded with empty rows.
  const auto oldHead = safeSplitHead(item.oldContent, kContentLineCap);
  const auto newHead = safeSplitHead(item.newContent, kContentLineCap);
  const QStringList& oldLines = oldHead.lines;
  const QStringList& newLines = newHead.lines;
  // The longer side sets the rows for both: 3 old and 5 new lines give 5 rows each. One banner
  // serves both sides and appears if either was cut.
  const CappedLines capped{static_cast<int>(std::max(oldLines.size(), newLines.size())), oldHead.more || newHead.more};
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(toolbar(text(view, "file.review.side_by_side", "并排对比"), item, view));
  if (capped.truncated) {
    column->addWidget(truncationBanner(text(view, "file.review.content_truncated_lines", "文件过大，仅展示前 {count} 行",
                                            {{QStringLiteral("count"), kContentLineCap}}),
                                       view));
  }
  auto* columns = new QHBoxLayout();
  columns->setSpacing(Spacing::none);
  // Builds one side. Both calls pass the common row count, so the lists have equal length and a
  // row number means the same position in both. The captures by reference are fine because the
  // lambda is not kept beyond this function.
  const auto side = [&](const QStringList& lines, const QString& title, const QColor& color) {
    auto* pane = new QWidget(view);
    auto* c = new QVBoxLayout(pane);
    c->setContentsMargins(Insets::none);
    c->setSpacing(Spacing::none);
    c->addWidget(columnHeader(title, color, pane));
    c->addWidget(new DiffLineList(lines, capped.rowCount, DiffLineList::Mode::numbered, pane), 1);
    return pane;
  };
  columns->addWidget(side(oldLines, text(view, "file.review.original_content", "原始内容"), toQColor(status.error)), 1);
  auto* divider = new QWidget(view);
  // A line one pixel wide between the sides; it is added without stretch, while the two panes
  // share the remaining width equally.
  divider->setFixedWidth(1);
  divider->setAttribute(Qt::WA_StyledBackground, true);
  divider->setStyleSheet(QStringLiteral("background:%1;").arg(css(core::theme::ThemeContextX::scheme(view).outlineVariant)));
  columns->addWidget(divider);
  columns->addWidget(side(newLines, text(view, "file.review.modified_content", "修改后内容"), toQColor(status.success)), 1);
  column->addLayout(columns, 1);
  return view;
}

// Shows the sizes before and after instead of the content, in the form old size, arrow, new size.
QWidget* buildBinaryPlaceholder(const FileChangeItem& item, QWidget* parent) {
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  return centred(parent, "insert_drive_file", toQColor(status.neutral),
                 {text(parent, "file.review.binary_unpreviewable", "二进制文件，无法预览"),
                  convert_tools::formatSize(item.oldSize) + QStringLiteral(" → ") + convert_tools::formatSize(item.newSize)});
}

QWidget* buildMkdirPlaceholder(const FileChangeItem& item, QWidget* parent) {
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  return centred(parent, "create_new_folder", toQColor(status.info),
                 {text(parent, "file.review.create_directory", "创建目录: {path}", {{QStringLiteral("path"), item.path}})});
}

QWidget* buildGitLogView(const QString& gitLog, QWidget* parent) {
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  const auto& scheme = core::theme::ThemeContextX::scheme(parent);
  // An empty log yields a bare centred label in place of the list, so a caller should rely on the
  // result being a QWidget and nothing more specific.
  if (gitLog.isEmpty()) {
    auto* empty = textLabel(text(parent, "file.review.git_log_empty", "暂无 Git 历史"), 13, toQColor(status.neutral), 400, parent);
    empty->setAlignment(Qt::AlignCenter);
    return empty;
  }
  QList<GitCommit> commits = parseGitLog(gitLog);
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  auto* header = new QHBoxLayout();
  header->addWidget(iconLabel("history", 18, toQColor(scheme.onSurface), view));
  // The count is taken from the parsed commits, which is why this comes before they are moved into
  // the model further down.
  header->addWidget(textLabel(text(view, "file.review.git_log_title", "沙箱 Git 操作历史（{count} 次提交）",
                                   {{QStringLiteral("count"), commits.size()}}),
                              13, toQColor(scheme.onSurface), 700, view),
                    1);
  column->addLayout(header);
  auto* line = new QWidget(view);
  line->setAttribute(Qt::WA_StyledBackground, true);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(css(scheme.outlineVariant)));
  column->addWidget(line);
  // The commits scroll under the header (a long log never pushes the dialog's buttons away), and
  // only the rows in view are drawn.
  auto* list = new QListView(view);
  list->setObjectName(QStringLiteral("file_review_git_log"));
  list->setAccessibleName(text(view, "file.review.git_log", "Git 历史"));
  list->setFrameShape(QFrame::NoFrame);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Scrolling by pixel avoids jumps, as the rows differ in height.
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows are one or two lines high, depending on the width: laid out again when it changes.
  list->setResizeMode(QListView::Adjust);
  // Rows are laid out 200 at a time, with control going back to the event loop in between, so a
  // long log does not block the window while each row is measured.
  list->setLayoutMode(QListView::Batched);
  list->setBatchSize(200);
  list->setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  auto* model = new GitLogModel(std::move(commits));
  // Made a child of the list for the same reason as in DiffLineList: setModel alone would not
  // delete it.
  model->setParent(list);
  list->setModel(model);
  // The delegate needs this very list, since it measures messages against the width of its
  // viewport.
  list->setItemDelegate(new GitLogDelegate(list));
  column->addWidget(list, 1);
  return view;
}

}  // namespace features::agent::conversation
