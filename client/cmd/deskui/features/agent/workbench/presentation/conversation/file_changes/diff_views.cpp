#include "features/agent/workbench/presentation/conversation/file_changes/diff_views.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/markdown/chat_markdown_style.h"
#include "features/tools/convert/domain/format_size.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

QColor actionColor(const QWidget* context, FileChangeAction action) {
  const auto& status = core::theme::ThemeContextX::statusVisual(context);
  const auto& scheme = core::theme::ThemeContextX::scheme(context);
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
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(px);
  return f;
}

// A screen reader hears each row as drawn: its number in the numbered view, and a name for an
// empty line instead of silence.
class LineModel final : public QAbstractListModel {
 public:
  LineModel(QStringList lines, int rows, bool numbered, QString blankLine)
      : lines_(std::move(lines)), rows_(rows), numbered_(numbered), blankLine_(std::move(blankLine)) {}
  [[nodiscard]] int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    const QString line = index.row() < lines_.size() ? lines_[index.row()] : QString();
    if (role == Qt::DisplayRole) return line;
    const QString heard = line.trimmed().isEmpty() ? blankLine_ : line;
    return numbered_ ? QString::number(index.row() + 1) + QLatin1Char(' ') + heard : heard;
  }

 private:
  QStringList lines_;
  int rows_;
  bool numbered_;
  QString blankLine_;
};

class LineDelegate final : public QStyledItemDelegate {
 public:
  LineDelegate(DiffLineList::Mode mode, QWidget* owner) : QStyledItemDelegate(owner), mode_(mode), owner_(owner) {}
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {100, kDiffRowHeight};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& scheme = core::theme::ThemeContextX::scheme(owner_);
    const auto& status = core::theme::ThemeContextX::statusVisual(owner_);
    const QString line = index.data().toString();
    QRect r = option.rect;
    QColor ink = toQColor(scheme.onSurface);
    painter->save();
    if (mode_ == DiffLineList::Mode::numbered) {
      QColor muted = ink;
      muted.setAlphaF(0.5);
      painter->setFont(monospace(11));
      painter->setPen(muted);
      painter->drawText(QRect(r.left(), r.top(), 34, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                        QString::number(index.row() + 1));
      r.setLeft(r.left() + 42);
    } else {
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
  label->setWordWrap(false);
  QColor fill = color;
  fill.setAlphaF(0.10);
  label->setStyleSheet(QStringLiteral("color:%1;background:%2;padding:4px 8px;").arg(css(color), css(fill)));
  return label;
}

QWidget* truncationBanner(const QString& message, QWidget* parent) {
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  auto* banner = new QWidget(parent);
  banner->setObjectName(QStringLiteral("file_review_truncated"));
  banner->setAttribute(Qt::WA_StyledBackground, true);
  banner->setStyleSheet(QStringLiteral("#file_review_truncated{background:%1;}").arg(css(status.warningBackground)));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::xs));
  row->addWidget(iconLabel("warning_amber", 14, toQColor(status.warning), banner));
  row->addWidget(textLabel(message, 12, toQColor(status.warningText), 400, banner), 1);
  return banner;
}

QWidget* toolbar(const QString& viewLabel, const FileChangeItem& item, QWidget* parent) {
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  auto* bar = new QWidget(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::sm));
  auto* path = textLabel(item.path, 12, toQColor(core::theme::ThemeContextX::scheme(parent).onSurface), 700, bar);
  path->setWordWrap(false);
  path->setFont(monospace(12));
  row->addWidget(path, 1);
  row->addWidget(buildChip(viewLabel, toQColor(status.neutral), bar));
  const auto a = actionPresentation(item.action);
  row->addWidget(buildChip(text(parent, a.labelKey, a.labelFallback), actionColor(parent, item.action), bar));
  return bar;
}

QWidget* singleContentView(const QColor& color, const QString& content, const QString& title, QWidget* parent) {
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(columnHeader(title, color, view));
  const QStringList lines = safeSplit(content);
  const auto capped = capLines(lines.size());
  if (capped.truncated) {
    column->addWidget(truncationBanner(text(view, "file.review.content_truncated_lines", "文件过大，仅展示前 {count} 行",
                                            {{QStringLiteral("count"), kContentLineCap}}),
                                       view));
  }
  column->addWidget(new DiffLineList(lines, capped.rowCount, DiffLineList::Mode::numbered, view), 1);
  return view;
}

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
  view_->setAccessibleName(mode == Mode::unified ? text(this, "file.review.unified", "Unified Diff")
                                                 : text(this, "file.review.lines", "文件内容"));
  view_->setUniformItemSizes(true);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  view_->setStyleSheet(QStringLiteral("QListView{background:%1;border:none;}").arg(css(scheme.surface)));
  auto* model = new LineModel(std::move(lines), rowCount, mode == Mode::numbered,
                              text(this, "file.review.blank_line", "空行"));
  model->setParent(view_);
  view_->setModel(model);
  view_->setItemDelegate(new LineDelegate(mode, this));
  layout->addWidget(view_);
}

int DiffLineList::rowCount() const { return view_->model()->rowCount(); }

QWidget* buildChip(const QString& label, const QColor& color, QWidget* parent, int maxWidth) {
  auto* chip = textLabel(label, 11, color, 500, parent);
  chip->setWordWrap(false);
  chip->setMaximumWidth(maxWidth);
  QColor fill = color;
  fill.setAlphaF(0.12);
  chip->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:4px;padding:1px 6px;").arg(css(color), css(fill)));
  chip->setText(chip->fontMetrics().elidedText(label, Qt::ElideRight, maxWidth - 12));
  chip->setAccessibleName(label);
  return chip;
}

QWidget* buildUnifiedDiffView(const FileChangeItem& item, QWidget* parent) {
  const QString diff = unifiedDiffOf(item);
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  if (diff.isEmpty()) {
    return singleContentView(toQColor(status.neutral), QString(), text(parent, "file.review.no_diff_content", "（无差异内容）"),
                             parent);
  }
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
  const QStringList lines = capped.text.split(QLatin1Char('\n'));
  const int rows = static_cast<int>(lines.size());
  column->addWidget(new DiffLineList(lines, rows, DiffLineList::Mode::unified, view), 1);
  return view;
}

QWidget* buildSideBySideView(const FileChangeItem& item, QWidget* parent) {
  const auto& status = core::theme::ThemeContextX::statusVisual(parent);
  if (item.action == FileChangeAction::delete_) {
    return singleContentView(toQColor(status.error), item.oldContent, text(parent, "file.review.deleted_file", "将被删除"),
                             parent);
  }
  if (item.oldContent.isEmpty()) {
    return singleContentView(toQColor(status.success), item.newContent,
                             text(parent, "file.review.new_file_content", "新文件内容"), parent);
  }
  const QStringList oldLines = safeSplit(item.oldContent);
  const QStringList newLines = safeSplit(item.newContent);
  const auto capped = capLines(std::max(oldLines.size(), newLines.size()));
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
  divider->setFixedWidth(1);
  divider->setAttribute(Qt::WA_StyledBackground, true);
  divider->setStyleSheet(QStringLiteral("background:%1;").arg(css(core::theme::ThemeContextX::scheme(view).outlineVariant)));
  columns->addWidget(divider);
  columns->addWidget(side(newLines, text(view, "file.review.modified_content", "修改后内容"), toQColor(status.success)), 1);
  column->addLayout(columns, 1);
  return view;
}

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
  if (gitLog.isEmpty()) {
    auto* empty = textLabel(text(parent, "file.review.git_log_empty", "暂无 Git 历史"), 13, toQColor(status.neutral), 400, parent);
    empty->setAlignment(Qt::AlignCenter);
    return empty;
  }
  const QList<GitCommit> commits = parseGitLog(gitLog);
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  auto* header = new QHBoxLayout();
  header->addWidget(iconLabel("history", 18, toQColor(scheme.onSurface), view));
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
  // The commits scroll under the header: a long log never pushes the dialog's buttons away.
  auto* scroll = new QScrollArea(view);
  scroll->setObjectName(QStringLiteral("file_review_git_log"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(Spacing::none, Spacing::sm, Spacing::none, Spacing::none);
  for (const GitCommit& commit : commits) {
    auto* row = new QHBoxLayout();
    auto* hash = buildChip(commit.hash, toQColor(scheme.onPrimaryContainer), list, 96);
    static_cast<QLabel*>(hash)->setFont(monospace(11));
    row->addWidget(hash, 0, Qt::AlignTop);
    row->addWidget(textLabel(commit.message, 12, toQColor(scheme.onSurface), 400, list), 1);
    rows->addLayout(row);
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  return view;
}

}  // namespace features::agent::conversation
