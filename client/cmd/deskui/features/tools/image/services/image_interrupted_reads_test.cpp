// Words as the user meets them: a reader killed while it works on a tool's picture is told as an
// interrupted read, never as a damaged file nor a service's failure; a pipe, a device or a link
// that leads to itself is named for what it is, never as a missing file.

#include "features/tools/image/services/analysis/image_color_analysis_service.h"
#include "features/tools/image/services/analysis/image_exif_service.h"
#include "features/tools/image/services/analysis/image_info_service.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/image_compress_service.h"
#include "features/tools/image/services/image_effect_service.h"
#include "features/tools/image/services/image_qrcode_service.h"
#include "features/tools/image/services/image_resize_service.h"
#include "features/tools/image/services/image_stitch_service.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/image_watermark_service.h"
#include "features/tools/image/services/optimization/image_metadata_remove_service.h"
#include "features/tools/image/services/transform/image_crop_service.h"
#include "features/tools/image/services/transform/image_rotate_service.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace features::image_tools {
namespace {

// This process's picture readers and the CPU each has spent, in clock ticks.
std::map<int, qint64> readerTicks() {
  std::map<int, qint64> out;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open || line.mid(open + 1, close - open - 1) != "corvane_reader") continue;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After the name: state, ppid, …; utime and stime are the 12th and 13th.
    if (fields.size() < 13 || fields[1].toInt() != int(::getpid())) continue;
    out[pid] = fields[11].toLongLong() + fields[12].toLongLong();
  }
  return out;
}

// Runs the tool on a thread of its own and kills the first of this process's readers seen at work
// on it (its CPU time growing): the read is then surely in flight, wherever it stood.
QString runKillingABusyReader(const std::function<QString()>& run) {
  std::map<int, qint64> first = readerTicks();
  std::atomic<bool> done{false};
  QString words;
  std::thread worker([&] {
    words = run();
    done = true;
  });
  bool killed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done && !killed && std::chrono::steady_clock::now() < deadline) {
    for (const auto& [pid, ticks] : readerTicks()) {
      const auto seen = first.emplace(pid, ticks).first;
      if (ticks - seen->second >= 3) {
        ::kill(pid, SIGKILL);
        killed = true;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_TRUE(killed) << "no reader was seen at work: " << words.toStdString();
  return words;
}

template <class Result>
QString wordsOf(const Result& result) {
  return result.success ? QStringLiteral("success") : imageToolResultError(nullptr, result);
}

struct Tool {
  const char* name;
  std::function<QString(const QString& in, const QString& folder)> run;
};

std::vector<Tool> tools() {
  return {
      {"compress", [](const QString& in, const QString&) { return wordsOf(ImageCompressService::instance().compressNow({.inputPath = in})); }},
      {"resize", [](const QString& in, const QString&) {
         return wordsOf(ImageResizeService::instance().resizeNow({.inputPath = in, .width = 300, .height = 200}));
       }},
      {"effects", [](const QString& in, const QString&) {
         ImageEffectSettings settings;
         settings.inputPath = in;
         settings.brightness = 10;
         return wordsOf(ImageEffectService::instance().applyEffectsNow(settings));
       }},
      {"rotate", [](const QString& in, const QString&) {
         return wordsOf(ImageRotateService::instance().transformNow({.inputPath = in, .angle = 90}));
       }},
      {"crop", [](const QString& in, const QString&) {
         return wordsOf(ImageCropService::instance().cropNow({.inputPath = in, .rect = {0.1, 0.1, 0.5, 0.5}}));
       }},
      {"text watermark", [](const QString& in, const QString&) {
         return wordsOf(ImageWatermarkService::instance().addTextWatermarkNow({.inputPath = in, .text = QStringLiteral("mark")}, nullptr));
       }},
      {"metadata", [](const QString& in, const QString& folder) {
         return wordsOf(ImageMetadataRemoveService::instance().removeNow({.inputPath = in, .outputDir = folder}));
       }},
      {"stitch", [](const QString& in, const QString& folder) {
         return wordsOf(ImageStitchService::instance().stitchByPathsNow(
             {.imagePaths = {in, in}, .outputPath = QDir(folder).filePath(QStringLiteral("stitched.png"))}));
       }},
  };
}

TEST(ImageToolWords, AReaderKilledAtWorkIsAnInterruptedRead) {
  QTemporaryDir dir;
  // Large enough that its reader works for a while on every step of a run.
  const QString photo = itt::writeFile(dir.filePath("photo.png"), encodePng(itt::noiseImage(4000, 3000), 1));
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(tool.name);
    // Once whole, so that the readers the run takes are started and warm.
    ASSERT_EQ(tool.run(photo, dir.path()), QStringLiteral("success"));
    // A reader seen at work may already have given all it had (a loaded machine reports its time
    // late): a run that still succeeded is tried again, until a kill lands inside the read.
    QString words;
    for (int attempt = 0; attempt < 5; ++attempt) {
      words = runKillingABusyReader([&] { return tool.run(photo, dir.path()); });
      if (words != QStringLiteral("success")) break;
    }
    EXPECT_TRUE(words.contains(QString::fromUtf8("读取中断"))) << words.toStdString();
    EXPECT_FALSE(words.contains(QString::fromUtf8("损坏"))) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("VT-"))) << words.toStdString();
  }
}

// What stands at the path is named by the opener's words: a pipe, a device or a socket is no
// regular file, a link to itself cannot be opened; none is "missing".
TEST(ImageToolWords, APipeADeviceASocketAndASelfLinkAreNamedForWhatTheyAre) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString device = dir.filePath("zero.png");
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
  const QString self = dir.filePath("self.png");
  ASSERT_EQ(::symlink(QFile::encodeName(self).constData(), QFile::encodeName(self).constData()), 0);
  const QString socketPath = dir.filePath("socket.png");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(socketPath);
  ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
  std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  const struct {
    QString path;
    QString words;
  } inputs[] = {
      {fifo, QString::fromUtf8("不是普通文件")},
      {device, QString::fromUtf8("不是普通文件")},
      {socketPath, QString::fromUtf8("不是普通文件")},
      {self, QString::fromUtf8("链接无法打开")},
  };
  std::vector<Tool> all = tools();
  const auto raised = [](const std::function<void()>& run) {
    try {
      run();
    } catch (...) {
      return imageToolErrorMessage(std::current_exception());
    }
    return QStringLiteral("success");
  };
  all.push_back({"information", [&](const QString& in, const QString&) {
                   return raised([&] { (void)ImageInfoService::instance().inspectNow(in); });
                 }});
  all.push_back({"colours", [&](const QString& in, const QString&) {
                   return raised([&] { (void)ImageColorAnalysisService::instance().analyzeNow(in, 5); });
                 }});
  all.push_back({"exif", [&](const QString& in, const QString&) {
                   return raised([&] { (void)ImageExifService::instance().readNow(in); });
                 }});
  all.push_back({"qr", [](const QString& in, const QString&) {
                   const auto result = ImageQRCodeService::instance().decodeFileNow(in);
                   return result.success ? QStringLiteral("success") : imageToolErrorMessage(result.error);
                 }});
  for (const auto& input : inputs) {
    for (const Tool& tool : all) {
      const QString words = tool.run(input.path, dir.path());
      EXPECT_TRUE(words.contains(input.words)) << tool.name << " " << input.path.toStdString() << ": " << words.toStdString();
      EXPECT_FALSE(words.contains(QString::fromUtf8("文件不存在"))) << tool.name << ": " << words.toStdString();
    }
  }
  ::close(listening);
}

}  // namespace
}  // namespace features::image_tools
