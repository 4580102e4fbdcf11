#pragma once

// A named pipe that tells whether anything opened it, for the tests of views that must open
// nothing a text names. Its writer end opens without blocking only while a reader holds the pipe;
// the probe opens and closes it at once, which counts the open and lets that reader go on (it
// reads an empty file), so a view that opens the pipe fails its test instead of hanging it. The
// kernel's own open events count too, so a reader that opens without blocking and leaves at once
// is seen as well.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deskui_testing {

class NamedPipeProbe final {
 public:
  // A pipe "picture.png" in a new temporary folder, which becomes the working folder while the
  // probe lives (relative names resolve there).
  NamedPipeProbe() : previousFolder_(QDir::currentPath()) {
    path_ = folder_.filePath(QStringLiteral("picture.png"));
    made_ = folder_.isValid() && ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
    if (!made_) return;
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QBuffer buffer(&redPng_);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    made_ = red.save(folder_.filePath(QStringLiteral("red.png")));
    events_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    made_ = made_ && events_ >= 0 &&
            ::inotify_add_watch(events_, QFile::encodeName(path_).constData(), IN_OPEN | IN_CLOSE_WRITE) >= 0;
    QDir::setCurrent(folder_.path());
    watcher_ = std::thread([this, name = QFile::encodeName(path_)] {
      while (!stop_.load()) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          opens_.fetch_add(1);
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  ~NamedPipeProbe() {
    stop_.store(true);
    if (watcher_.joinable()) watcher_.join();
    if (events_ >= 0) ::close(events_);
    QDir::setCurrent(previousFolder_);
  }
  NamedPipeProbe(const NamedPipeProbe&) = delete;
  NamedPipeProbe& operator=(const NamedPipeProbe&) = delete;

  [[nodiscard]] bool valid() const { return made_; }
  [[nodiscard]] const QString& path() const { return path_; }
  [[nodiscard]] QString folder() const { return folder_.path(); }
  // The opens seen so far; a short wait first lets an open that just happened be seen. Of the
  // kernel's events, every open that the probe's own writer did not close again is a reader's.
  [[nodiscard]] int opens() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const auto got = events_ >= 0 ? ::read(events_, buffer, sizeof buffer) : -1;
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_OPEN) ++kernelOpens_;
        if (event->mask & IN_CLOSE_WRITE) --kernelOpens_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return std::max(opens_.load(), kernelOpens_);
  }

  // The pipe named in every form a Markdown image can take (the absolute path, the name relative
  // to the working folder, a file: URL, qrc: and :/ for the toolkit's resources), then a plain red
  // picture beside it by path and by name and one carried in a data: URL: a view that shows any
  // red has read one.
  [[nodiscard]] QStringList imageNames() const {
    return {path_,
            QStringLiteral("picture.png"),
            QUrl::fromLocalFile(path_).toString(),
            QStringLiteral("qrc:") + path_,
            QStringLiteral(":") + path_,
            folder_.filePath(QStringLiteral("red.png")),
            QStringLiteral("red.png"),
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(redPng_.toBase64())};
  }
  // True when the picture holds a pixel of the red pictures.
  [[nodiscard]] static bool showsRed(const QImage& shot) {
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if (qRed(row[x]) > 200 && qGreen(row[x]) < 60 && qBlue(row[x]) < 60) return true;
      }
    }
    return false;
  }
  // Markdown with one image of each form, each with its alt text "shot N", and one whose alt text
  // is blank (the toolkit leaves out one with none at all).
  [[nodiscard]] QString markdown() const {
    QString out = QStringLiteral("# Minutes\n\n");
    const QStringList names = imageNames();
    for (int i = 0; i < names.size(); ++i) {
      out += QStringLiteral("Item ![shot %1](%2) named.\n\n").arg(i).arg(names[i]);
    }
    out += QStringLiteral("Bare ![ ](%1) image.\n").arg(path_);
    return out;
  }

 private:
  QTemporaryDir folder_;
  QString previousFolder_;
  QString path_;
  QByteArray redPng_;
  bool made_ = false;
  int events_ = -1;
  mutable int kernelOpens_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> opens_{0};
  std::thread watcher_;
};

}  // namespace deskui_testing
