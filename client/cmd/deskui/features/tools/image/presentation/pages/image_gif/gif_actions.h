#pragma once

// The GIF page's file work: picking and gathering frames, loading one, and writing the
// animation. File listing, decoding, quantising and encoding run on a worker thread; the awaits
// resume on the UI thread.

#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_gif/gif_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::image_tools {

struct GifCreateRequest final {
  QString encodingFailedMessage;  // looked up before the run: "GIF 编码失败"
  QString outputBaseName;
  // The frames as they were when the run started: edits on the page meanwhile never mix into
  // this output.
  QList<GifFrame> frames;
  bool loop = true;
  int loopCount = 0;  // with loop on; 0 plays endlessly
  QString outputFolder;
  bool resize = false;
  int targetHeight = 0;
  int targetWidth = 0;
};

class GifActions final {
 public:
  GifActions() = delete;

  // "jpg", "jpeg", "png", "webp", "bmp".
  [[nodiscard]] static const QStringList& acceptedExtensions();

  [[nodiscard]] static QCoro::Task<std::optional<QStringList>> pickFiles(QString dialogTitle);
  // Accepted files and the scans of folders, in the dropped order; duplicates kept (the page
  // skips paths it holds). Raises core::file::FileError when a folder cannot be listed.
  [[nodiscard]] static QCoro::Task<QStringList> resolveDroppedPaths(QStringList dropped);
  [[nodiscard]] static QCoro::Task<QStringList> scanFolder(QString folder);
  // A frame sized from the file's header; none with the reason when the file is missing, empty,
  // unreadable, no picture or too large.
  [[nodiscard]] static QCoro::Task<ImageToolItemLoad<GifFrame>> loadFrame(QString path, int delayMilliseconds);
  [[nodiscard]] static ImageToolItemLoad<GifFrame> loadFrameNow(const QString& path, int delayMilliseconds);

  // Writes the animation into the folder without overwriting and answers the path written. Every
  // frame counts: one that does not decode whole (damaged, cut short, its file gone or refused by
  // the opener, its reader ended) raises ImagePartUnreadableError naming its number and its cause,
  // and nothing is written. Raises ImageTooLargeError for a frame over the pixel cap (checked from
  // its header before decoding) or the memory bound, ImageToolError (state) with the request's
  // message when there is no frame, and what the writer raises.
  [[nodiscard]] static QCoro::Task<QString> createGif(GifCreateRequest request);
  [[nodiscard]] static QString createGifNow(const GifCreateRequest& request);

  // The loop count written: the count with loop on, else 1.
  [[nodiscard]] static int loopCountToWrite(bool loop, int loopCount) { return loop ? loopCount : 1; }
  // A delay in milliseconds as GIF hundredths of a second, truncated (25 ms gives 2).
  [[nodiscard]] static int delayHundredths(int milliseconds) { return milliseconds / 10; }
  // The file name for a base name: its last component with ".gif" added ("clip.gif" gives
  // "clip.gif.gif"), "animation.gif" when empty.
  [[nodiscard]] static QString outputFileName(const QString& baseName);
};

}  // namespace features::image_tools
