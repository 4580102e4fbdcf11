#pragma once

// The mechanics that every file drop zone shares, apart from its look: the local paths a drag
// carries, the extension rule that sorts them, the drag-over state, and the arithmetic of a
// highlight that grows and blends in. Each zone keeps its own look, texts and warning; it calls the
// tracker from its drag handlers, so that a drag delivered straight to the widget is tracked too.

#include <QColor>
#include <QMargins>
#include <QSize>
#include <QStringList>

#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;

namespace core::widgets {

// The local files and folders of a drag, in drop order; web addresses are left out.
[[nodiscard]] QStringList localDropPaths(const QMimeData* mime);

// Where a path's extension is read.
enum class ExtensionOf {
  // The text after the last "." of the whole path; the whole path when it has none.
  path,
  // The text after the last "." of the file name; none when it has no ".".
  fileName,
};

// Which of the dropped paths a zone takes.
enum class DropTake {
  all,
  firstAccepted,  // the first path that passes
  firstDropped,   // the first path, checked alone
};

struct DropRule final {
  QStringList extensions;  // any case, without dot; empty: every file passes
  ExtensionOf extensionOf = ExtensionOf::fileName;
  bool folders = false;  // a folder (links followed) passes as it is
  DropTake take = DropTake::all;
};

struct SortedDrop final {
  QStringList accepted;            // in drop order
  QStringList rejectedExtensions;  // lower case, distinct, in order of first appearance
};

[[nodiscard]] QString dropExtension(const QString& path, ExtensionOf from);
[[nodiscard]] SortedDrop sortDrop(const QStringList& paths, const DropRule& rule);

// What a drag must carry for a zone to take it.
enum class DragCarries {
  anything,
  urls,
  localPaths,
};

// The drag-over state of one zone. onDragging hears each change once; a drop ends the drag
// before the zone hears its paths.
class FileDragTracker final {
 public:
  FileDragTracker(DragCarries carries, std::function<void(bool)> onDragging);

  // Accepts the drag when it carries what the zone takes; false leaves the event as it came.
  bool enter(QDragEnterEvent* event);
  void leave();
  // Accepts the drop, ends the drag and returns the drop's local paths.
  QStringList drop(QDropEvent* event);

  [[nodiscard]] bool dragging() const { return dragging_; }

 private:
  void setDragging(bool dragging);

  DragCarries carries_;
  std::function<void(bool)> onDragging_;
  bool dragging_ = false;
};

// The margins that draw a zone's surface at scale of its full size, centred: a zone whose surface
// grows to fullScale under a drag sits inset by these at rest and fills its size when grown.
[[nodiscard]] QMargins growthInset(QSize size, double scale, double fullScale);

// A zone's colour part way (t from 0 to 1) from its idle to its drag-over look, channel by channel.
[[nodiscard]] QColor mixDragColors(const QColor& idle, const QColor& active, double t);

}  // namespace core::widgets
