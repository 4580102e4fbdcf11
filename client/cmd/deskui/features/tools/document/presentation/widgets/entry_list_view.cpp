/*
 * Shows a list of card widgets that can be reordered by dragging or with Alt+Up and Alt+Down, and
 * takes in files dropped from elsewhere. Both ways of moving end in the model's rowsMoved signal,
 * so the owner hears of them through the one reordered signal. Each row carries its caller's id in
 * the item data, and ids reads the current order back from there.
 */
#include "features/tools/document/presentation/widgets/entry_list_view.h"
#include "core/theme/spacing.h"
#include "core/widgets/file_drop.h"

#include <QLabel>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QShortcut>

#include <algorithm>

using core::theme::Spacing;

namespace features::document_tools {

namespace {

// Enter, move and drop events all derive from QDropEvent, so one test serves the three handlers. A
// drag that starts in this list is left to the base class as a reorder, even if it carries URLs.
bool isOutsideFileDrop(const QDropEvent* event, const QWidget* self) {
  return event->source() != self && event->mimeData() != nullptr && event->mimeData()->hasUrls();
}

}  // namespace

EntryListView::EntryListView(const QString& objectName, QWidget* parent) : QListWidget(parent) {
  setObjectName(objectName);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  setSpacing(Spacing::xs);
  setAcceptDrops(true);
  setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; } QListWidget::item { border: none; }"));
  connect(model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int, const QModelIndex&, int row) { emit reordered(start, row); });
}

namespace {

// A card's own name, else the texts it shows, in order.
QString entryCardName(const QWidget* card) {
  if (!card->accessibleName().isEmpty()) return card->accessibleName();
  QStringList texts;
  for (const QLabel* label : card->findChildren<QLabel*>()) {
    // Labels that hold a pixmap are icons and add no words to the name.
    if (!label->text().trimmed().isEmpty() && label->pixmap().isNull()) texts << label->text().trimmed();
  }
  return texts.join(QStringLiteral(" · "));
}

}  // namespace

void EntryListView::setCards(const QList<std::pair<quint64, QWidget*>>& cards) {
  // setItemWidget gives the list ownership, so clearing deletes the earlier cards: pass new
  // widgets, not ones from an earlier call.
  clear();
  for (const auto& [id, card] : cards) {
    auto* item = new QListWidgetItem(this);
    item->setData(Qt::UserRole, id);
    // The row is named by its card (the file it shows), for a screen reader walking the list.
    item->setData(Qt::AccessibleTextRole, entryCardName(card));
    item->setSizeHint(card->sizeHint());
    setItemWidget(item, card);
    for (const auto& [keys, step] : {std::pair{QKeySequence(Qt::ALT | Qt::Key_Up), kEntryMoveUp},
                                     std::pair{QKeySequence(Qt::ALT | Qt::Key_Down), kEntryMoveDown}}) {
      auto* shortcut = new QShortcut(keys, card);
      shortcut->setContext(Qt::WidgetWithChildrenShortcut);
      // The row is looked up when the keys are pressed, since moves made after setCards may have
      // shifted the card.
      connect(shortcut, &QShortcut::activated, this, [this, card, step = step] { moveCard(rowOf(card), step); });
    }
  }
}

int EntryListView::rowOf(const QWidget* card) const {
  for (int i = 0; i < count(); ++i) {
    if (itemWidget(item(i)) == card) return i;
  }
  return -1;
}

// Steps past either end, and the -1 that rowOf gives for an unknown card, do nothing. Moving row 0
// down in a list of three makes `to` 1 but hands the model 2, the insertion point before removal,
// so reordered(0, 2) is emitted; moving row 2 up hands it 1.
void EntryListView::moveCard(int from, int step) {
  const int to = from + step;
  if (from < 0 || from >= count() || to < 0 || to >= count()) return;
  // The model moves the row with its card; rowsMoved reports it as a drag would.
  model()->moveRow(QModelIndex(), from, QModelIndex(), step > 0 ? to + 1 : to);
  scrollToItem(item(to));
}

QList<quint64> EntryListView::ids() const {
  QList<quint64> out;
  for (int i = 0; i < count(); ++i) {
    out.append(item(i)->data(Qt::UserRole).toULongLong());
  }
  return out;
}

void EntryListView::dragEnterEvent(QDragEnterEvent* event) {
  if (isOutsideFileDrop(event, this)) {
    event->acceptProposedAction();
    return;
  }
  QListWidget::dragEnterEvent(event);
}

void EntryListView::dragMoveEvent(QDragMoveEvent* event) {
  if (isOutsideFileDrop(event, this)) {
    event->acceptProposedAction();
    return;
  }
  QListWidget::dragMoveEvent(event);
}

void EntryListView::dropEvent(QDropEvent* event) {
  if (isOutsideFileDrop(event, this)) {
    const QStringList paths = core::widgets::localDropPaths(event->mimeData());
    event->acceptProposedAction();
    if (!paths.isEmpty()) {
      emit filesDropped(paths);
    }
    return;
  }
  QListWidget::dropEvent(event);
}

}  // namespace features::document_tools
