/*
 * Shows changed files as a single-selection list whose rows are painted by hand. setRows() turns
 * changes and visible indices into keyed rows, the model's lambda answers the data roles, and
 * FileRowDelegate reads those roles back to paint. A new current row is reported through
 * onRowChosen, while setRows() and showSelected() raise applying_ so that their own changes are
 * not. The callback gets the position in the visible list, not the index into the changes.
 */
#include "features/agent/workbench/presentation/conversation/file_changes/file_review_list.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/plain_text.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/file_changes/diff_views.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_change_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>

using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

namespace {

constexpr int kRowHeight = 46;
constexpr int kBadgeMaxWidth = 56;

// "src/a/b.cpp" has its last slash at 5, so the name starts at 6. Without a slash lastIndexOf
// gives -1, the start becomes 0 and the whole path is returned.
QString fileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString actionLabel(const QWidget* context, FileChangeAction action) {
  const auto a = actionPresentation(action);
  return text(context, a.labelKey, a.labelFallback);
}

QFont sized(QFont font, int px, int weight) {
  font.setPixelSize(px);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

class FileRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The height is the same for every row, which setUniformItemSizes() in the list depends on.
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kRowHeight};
  }

  // The badge is laid out before the texts because they get only the width left between icon and
  // badge. The painter is shared with other rows, hence the save and restore around everything.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QWidget* w = option.widget;
    const auto& scheme = core::theme::ThemeContextX::scheme(w);
    const bool selected = option.state & QStyle::State_Selected;
    const auto action = static_cast<FileChangeAction>(index.data(FileReviewList::ActionRole).toInt());
    const QColor tint = actionColor(w, action);
    const QRect r = option.rect.adjusted(Spacing::xs, Spacing::xxs, -Spacing::xs, -Spacing::xxs);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(r), 6, 6);
    // Selection wins over hover, so a selected row keeps its colour under the mouse.
    if (selected) {
      painter->fillPath(shape, toQColor(scheme.primaryContainer));
    } else if (option.state & QStyle::State_MouseOver) {
      painter->fillPath(shape, toQColor(core::theme::withOpacity(scheme.onSurface, 0.06)));
    }
    if ((option.state & QStyle::State_HasFocus) && w && w->hasFocus()) {
      painter->setPen(QPen(toQColor(scheme.primary), 1));
      painter->drawPath(shape);
    }

    const int iconSize = core::theme::IconSize::md;
    const QRect icon(r.left() + Spacing::md, r.center().y() - iconSize / 2, iconSize, iconSize);
    core::theme::MaterialIcons::icon(QString::fromLatin1(actionPresentation(action).icon), tint, iconSize)
        .paint(painter, icon);

    const QString label = actionLabel(w, action);
    const QFont badgeFont = sized(option.font, 11, 500);
    const QFontMetrics badgeMetrics(badgeFont);
    // A short label gets its own width plus padding on both sides; a long one stops at 56 pixels
    // and is elided to fit inside the padding.
    const int badgeWidth = std::min(kBadgeMaxWidth, badgeMetrics.horizontalAdvance(label) + 2 * Spacing::sm);
    const int badgeHeight = badgeMetrics.height() + Spacing::xxs;
    const QRect badge(r.right() - Spacing::md - badgeWidth, r.center().y() - badgeHeight / 2, badgeWidth, badgeHeight);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(badge), 4, 4);
    QColor fill = tint;
    fill.setAlphaF(0.12);
    painter->fillPath(pill, fill);
    painter->setFont(badgeFont);
    painter->setPen(tint);
    painter->drawText(badge, Qt::AlignCenter,
                      badgeMetrics.elidedText(label, Qt::ElideRight, badgeWidth - 2 * Spacing::sm));

    // QRect::right() is the last pixel inside: an icon at 10 with width 20 ends at 29, so + 1
    // gives 30, the first free one.
    const int left = icon.right() + 1 + Spacing::mdPlus;
    // In a very narrow list the badge can reach past the text start; the floor of 0 keeps the
    // width from going negative.
    const int width = std::max(0, badge.left() - Spacing::md - left);
    const QColor ink = toQColor(selected ? scheme.onPrimaryContainer : scheme.onSurface);
    QColor muted = toQColor(selected ? scheme.onPrimaryContainer : scheme.onSurfaceVariant);
    if (selected) muted.setAlphaF(0.75);
    const QFont titleFont = sized(option.font, 13, selected ? 700 : 400);
    const QFont pathFont = sized(option.font, 11, 400);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics pathMetrics(pathFont);
    // Centres both lines as one block: heights of 17 and 14 make 31, so the title starts 15 pixels
    // above the centre.
    const int top = r.center().y() - (titleMetrics.height() + pathMetrics.height()) / 2;
    painter->setFont(titleFont);
    painter->setPen(ink);
    painter->drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
    painter->setFont(pathFont);
    painter->setPen(muted);
    painter->drawText(QRect(left, top + titleMetrics.height(), width, pathMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      pathMetrics.elidedText(index.data(FileReviewList::PathRole).toString(), Qt::ElideMiddle, width));
    painter->restore();
  }
};

}  // namespace

FileReviewList::FileReviewList(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("file_review_files"));
  setFrameShape(QFrame::NoFrame);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  const QPointer<QWidget> context(this);
  model_ = new core::widgets::KeyedListModel<FileReviewRow>(
      [](const FileReviewRow& row) { return QString::number(row.change); },
      [context](const FileReviewRow& row, int role) -> QVariant {
        switch (role) {
          case Qt::DisplayRole: return fileName(row.path);
          case PathRole: return row.path;
          case ActionRole: return static_cast<int>(row.action);
          // Heard as seen: the name, where it lives and what the run did to it.
          case Qt::AccessibleTextRole:
            return fileName(row.path) + QStringLiteral(", ") + row.path + QStringLiteral(", ") +
                   actionLabel(context, row.action);
          case Qt::ToolTipRole: return core::widgets::plainToolTip(row.path);
          default: return {};
        }
      },
      this);
  setModel(model_);
  setItemDelegate(new FileRowDelegate(this));
  // Connected after setModel(), which installs a new selection model; an earlier connection would
  // listen to the old one. The signal comes with mouse and keyboard moves alike, but not for a
  // click on the row that is already current.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (!applying_ && current.isValid() && onRowChosen) onRowChosen(current.row());
  });
}

// Each entry of visible must be a valid index into changes, as it is not checked here. Rows follow
// the order of visible.
void FileReviewList::setRows(const QList<FileChangeItem>& changes, const QList<int>& visible) {
  QList<FileReviewRow> rows;
  rows.reserve(visible.size());
  for (int index : visible) rows.append({index, changes[index].path, changes[index].action});
  // Replacing the items can move the current index, which would otherwise be reported as the
  // user's choice.
  applying_ = true;
  model_->setItems(rows);
  applying_ = false;
}

// Moves the current row and the selection together without calling onRowChosen. A row the model
// does not have, such as -1, clears both.
void FileReviewList::showSelected(int row) {
  applying_ = true;
  const QModelIndex index = model_->index(row);
  if (index.isValid()) {
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  } else {
    selectionModel()->clear();
  }
  applying_ = false;
}

int FileReviewList::rowCount() const { return model_->rowCount(); }

}  // namespace features::agent::conversation
