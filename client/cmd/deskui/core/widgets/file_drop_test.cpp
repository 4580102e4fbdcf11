/*
 * Exercises the drop helpers without any widget. Tables of cases feed the sorting rule and the
 * inset arithmetic, and drag events built by hand are passed straight to the tracker. Only the
 * folder cases need something on disk, which a temporary directory provides.
 */
#include "core/widgets/file_drop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace core::widgets {
namespace {

TEST(FileDrop, SortsTheDroppedPathsByItsRule) {
  QTemporaryDir dir;
  // The folder has to exist because the rule asks the file system. Its last extension is "d", not
  // "jpg", so among the image extensions it can pass only as a folder.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg.d"));
  const QString folder = dir.filePath("folder.jpg.d");
  const QStringList images{"JPG", "PNG", "WebP"};
  struct Case {
    const char* what;
    QStringList dropped;
    DropRule rule;
    QStringList accepted;
    QStringList rejected;
  };
  // Some cases turn on one detail. In "/p.d/file" the last dot sits in the folder name, so the
  // path rule reads "d/file"; "/tmp/NoDot" has no dot and is reported whole, in lower case.
  // "/d.pdf/noext" shows that the file name rule ignores a dot in a folder. With firstDropped,
  // b.png would pass but is not looked at, so nothing is accepted.
  const Case cases[] = {
      {"either case on both sides", {"/p/a.PNG", "/p/b.webp", "/p/c.jpeg"}, {.extensions = images},
       {"/p/a.PNG", "/p/b.webp"}, {"jpeg"}},
      {"rejected once each, lower case, in order", {"/p/x.TXT", "/p/y.doc", "/p/z.txt"}, {.extensions = images},
       {}, {"txt", "doc"}},
      {"path rule reads past the last slash", {"/p.d/file", "/tmp/NoDot"},
       {.extensions = images, .extensionOf = ExtensionOf::path}, {}, {"d/file", "/tmp/nodot"}},
      {"file name rule: no dot, no extension", {"/d.pdf/noext", "/d/a.pdf"}, {.extensions = {"pdf"}},
       {"/d/a.pdf"}, {""}},
      {"no extensions: every file", {"/d/noext", "/d/b.txt"}, {}, {"/d/noext", "/d/b.txt"}, {}},
      {"a folder passes where folders are taken", {folder, "/p/a.png"}, {.extensions = images, .folders = true},
       {folder, "/p/a.png"}, {}},
      {"a folder is a path like others elsewhere", {folder}, {.extensions = images}, {}, {"d"}},
      {"the first that passes", {"/p/a.txt", "/p/b.png", "/p/c.jpg"},
       {.extensions = images, .take = DropTake::firstAccepted}, {"/p/b.png"}, {"txt"}},
      {"the first dropped, alone", {"/p/a.txt", "/p/b.png"}, {.extensions = images, .take = DropTake::firstDropped},
       {}, {"txt"}},
      {"nothing dropped", {}, {.extensions = images, .take = DropTake::firstDropped}, {}, {}},
  };
  for (const auto& c : cases) {
    const SortedDrop out = sortDrop(c.dropped, c.rule);
    EXPECT_EQ(out.accepted, c.accepted) << c.what;
    EXPECT_EQ(out.rejectedExtensions, c.rejected) << c.what;
  }
}

TEST(FileDrop, TheTrackerTakesWhatItsZoneAsksForAndHearsEachChangeOnce) {
  QMimeData local;
  // b comes before a on purpose: the expected list shows that drop order is kept, not sorted, and
  // that the web address is left out.
  local.setUrls({QUrl("https://example.org/a.png"), QUrl::fromLocalFile("/p/b.png"), QUrl::fromLocalFile("/p/a.png")});
  QMimeData web;
  web.setUrls({QUrl("https://example.org/a.png")});
  QMimeData text;
  text.setText("a.png");
  EXPECT_EQ(localDropPaths(&local), (QStringList{"/p/b.png", "/p/a.png"}));
  EXPECT_TRUE(localDropPaths(nullptr).isEmpty());

  struct Case {
    DragCarries carries;
    QMimeData* mime;
    bool takes;
  };
  const Case cases[] = {
      {DragCarries::anything, &text, true},   {DragCarries::urls, &text, false},
      {DragCarries::urls, &web, true},        {DragCarries::localPaths, &web, false},
      {DragCarries::localPaths, &local, true},
  };
  for (const auto& c : cases) {
    QList<bool> heard;
    FileDragTracker tracker(c.carries, [&](bool dragging) { heard << dragging; });
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, c.mime, Qt::LeftButton, Qt::NoModifier);
    // Starts the event as not accepted, so that isAccepted() afterwards shows what the tracker
    // did.
    enter.ignore();
    EXPECT_EQ(tracker.enter(&enter), c.takes);
    EXPECT_EQ(enter.isAccepted(), c.takes);
    EXPECT_EQ(tracker.dragging(), c.takes);
    // A second enter and a second leave change nothing, so the listener must hear one true and one
    // false at most, and nothing when the drag was not taken.
    tracker.enter(&enter);
    tracker.leave();
    tracker.leave();
    EXPECT_EQ(heard, (c.takes ? QList<bool>{true, false} : QList<bool>{}));
  }

  bool draggingWhenHeard = true;
  // The listener is created before the tracker it asks, so it goes through a pointer that is set
  // right after and before the first event.
  FileDragTracker* seen = nullptr;
  FileDragTracker tracker(DragCarries::urls, [&](bool) { draggingWhenHeard = seen->dragging(); });
  seen = &tracker;
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
  tracker.enter(&enter);
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &local, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(tracker.drop(&drop), (QStringList{"/p/b.png", "/p/a.png"}));
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_FALSE(tracker.dragging());
  // The listener last ran during drop, after enter had set this to true; false shows that the flag
  // had already changed when it was called.
  EXPECT_FALSE(draggingWhenHeard);
}

TEST(FileDrop, AZoneGrowsFromItsInsetToItsFullSize) {
  struct Case {
    QSize size;
    double scale;
    double fullScale;
    QMargins inset;
  };
  // The last case shows the rounding: the share is 0.01 / 1.02, giving 2.94 and 1.47 per side,
  // which become 3 and 1. At full scale the margins are zero.
  const Case cases[] = {
      {{1050, 210}, 1.0, 1.05, {25, 5, 25, 5}},
      {{1050, 210}, 1.05, 1.05, {}},
      {{510, 306}, 1.0, 1.02, {5, 3, 5, 3}},
      {{600, 300}, 1.01, 1.02, {3, 1, 3, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(growthInset(c.size, c.scale, c.fullScale), c.inset) << c.size.width() << " at " << c.scale;
  }
}

}  // namespace
}  // namespace core::widgets
