#include "features/agent/workbench/presentation/composer/chat_attachments.h"

#include "core/async/worker.h"
#include "core/i18n/i18n_providers.h"
#include "core/file/safe_output_file.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QStandardPaths>
#include <QUuid>

#include <utility>

namespace features::agent {
namespace {

const QHash<QString, QString>& mimeTable() {
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> t;
    const auto put = [&t](std::initializer_list<const char*> extensions, const char* mime) {
      for (const char* e : extensions) t.insert(QString::fromLatin1(e), QString::fromLatin1(mime));
    };
    put({"jpg", "jpeg", "jpe"}, "image/jpeg");
    put({"png"}, "image/png");
    put({"gif"}, "image/gif");
    put({"webp"}, "image/webp");
    put({"svg", "svgz"}, "image/svg+xml");
    put({"bmp"}, "image/bmp");
    put({"tiff", "tif"}, "image/tiff");
    put({"ico"}, "image/x-icon");
    put({"heic"}, "image/heic");
    put({"heif"}, "image/heif");
    put({"avif"}, "image/avif");
    put({"mp4", "m4v"}, "video/mp4");
    put({"mov"}, "video/quicktime");
    put({"avi"}, "video/x-msvideo");
    put({"mkv"}, "video/x-matroska");
    put({"webm"}, "video/webm");
    put({"mp3"}, "audio/mpeg");
    put({"wav"}, "audio/wav");
    put({"ogg", "oga"}, "audio/ogg");
    put({"flac"}, "audio/flac");
    put({"aac"}, "audio/aac");
    put({"pdf"}, "application/pdf");
    put({"txt", "log"}, "text/plain");
    put({"md", "markdown"}, "text/markdown");
    put({"json"}, "application/json");
    put({"xml"}, "application/xml");
    put({"html", "htm"}, "text/html");
    put({"css"}, "text/css");
    put({"js", "mjs"}, "text/javascript");
    put({"ts"}, "text/typescript");
    put({"py"}, "text/x-python");
    put({"java"}, "text/x-java");
    put({"dart"}, "text/x-dart");
    put({"go"}, "text/x-go");
    put({"rs"}, "text/x-rust");
    put({"yaml", "yml"}, "text/yaml");
    put({"toml"}, "text/toml");
    put({"csv"}, "text/csv");
    put({"doc"}, "application/msword");
    put({"docx"}, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    put({"xls"}, "application/vnd.ms-excel");
    put({"xlsx"}, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    put({"ppt"}, "application/vnd.ms-powerpoint");
    put({"pptx"}, "application/vnd.openxmlformats-officedocument.presentationml.presentation");
    put({"zip"}, "application/zip");
    put({"tar"}, "application/x-tar");
    put({"gz", "gzip"}, "application/gzip");
    put({"7z"}, "application/x-7z-compressed");
    put({"rar"}, "application/vnd.rar");
    return t;
  }();
  return table;
}

QString lastSegment(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QList<PendingChatAttachment> filesOf(const QStringList& paths, bool images) {
  QList<PendingChatAttachment> out;
  for (const QString& path : paths) {
    if (!path.isEmpty()) out.append(pendingFileAttachment(path, images));
  }
  return out;
}

}  // namespace

QString guessAttachmentMimeType(const QString& nameOrPath) {
  const QString extension = nameOrPath.mid(nameOrPath.lastIndexOf(QLatin1Char('.')) + 1).toLower();
  return mimeTable().value(extension, QStringLiteral("application/octet-stream"));
}

PendingChatAttachment pendingFileAttachment(const QString& path, bool isImage) {
  const QFileInfo info(path);
  return PendingChatAttachment{.name = info.fileName(),
                               .path = info.absoluteFilePath(),
                               .size = info.size(),
                               .mimeType = guessAttachmentMimeType(info.fileName()),
                               .isImage = isImage,
                               .isDirectory = false};
}

std::optional<PendingChatAttachment> pendingFolderAttachment(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return PendingChatAttachment{.name = lastSegment(path),
                               .path = path,
                               .size = 0,
                               .mimeType = QStringLiteral("inode/directory"),
                               .isImage = false,
                               .isDirectory = true};
}

QCoro::Task<QList<PendingChatAttachment>> pickChatFiles(QWidget* parent) {
  co_return filesOf(QFileDialog::getOpenFileNames(parent), false);
}

QCoro::Task<QList<PendingChatAttachment>> pickChatImages(QWidget* parent) {
  const QStringList paths = QFileDialog::getOpenFileNames(
      parent, {}, {},
      core::i18n::tr(parent, QStringLiteral("common.file_filter.images"), QStringLiteral("图片")) +
          QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.svg *.tif *.tiff *.heic *.heif *.avif)"));
  co_return filesOf(paths, true);
}

QCoro::Task<std::optional<PendingChatAttachment>> pickChatFolder(QWidget* parent) {
  co_return pendingFolderAttachment(QFileDialog::getExistingDirectory(parent));
}

PlatformClipboardImageReader::PlatformClipboardImageReader() : channel_(applicationClipboardImageChannel()) {}

QCoro::Task<std::optional<PendingChatAttachment>> PlatformClipboardImageReader::readImage() const {
  std::optional<QVariantMap> answer;
  try {
    answer = co_await channel_();
  } catch (const ClipboardHostUnavailable&) {
    co_return std::nullopt;
  }
  if (!answer) co_return std::nullopt;
  const QString path = answer->value(QStringLiteral("path")).toString();
  if (path.isEmpty()) co_return std::nullopt;
  const QFileInfo info(path);
  if (!info.exists()) co_return std::nullopt;
  const QVariant name = answer->value(QStringLiteral("name"));
  const QVariant size = answer->value(QStringLiteral("size"));
  const QVariant mime = answer->value(QStringLiteral("mimeType"));
  co_return PendingChatAttachment{
      .name = name.typeId() == QMetaType::QString ? name.toString() : lastSegment(path),
      .path = path,
      // A real number is cut to its integer part.
      .size = size.isValid() && size.canConvert<double>() ? static_cast<qint64>(size.toDouble()) : info.size(),
      .mimeType = mime.typeId() == QMetaType::QString ? mime.toString() : guessAttachmentMimeType(path),
      .isImage = true,
      .isDirectory = false};
}

QString clipboardImageFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/corvane-clipboard");
}

bool isClipboardImageFile(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.fileName().startsWith(QStringLiteral("clipboard-")) &&
         QDir(info.absolutePath()).canonicalPath() == QDir(clipboardImageFolder()).canonicalPath();
}

void discardClipboardImages(const QList<PendingChatAttachment>& attachments) {
  for (const PendingChatAttachment& attachment : attachments) {
    if (attachment.isImage && isClipboardImageFile(attachment.path)) QFile::remove(attachment.path);
  }
}

namespace {

// Files a crash or a killed process left behind.
void clearStaleClipboardImages(const QString& folder) {
  static bool cleared = false;
  if (std::exchange(cleared, true)) return;
  const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
  for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("clipboard-*")}, QDir::Files)) {
    if (file.lastModified().toUTC() < dayAgo) QFile::remove(file.absoluteFilePath());
  }
}

}  // namespace

ClipboardImageChannel applicationClipboardImageChannel() {
  return []() -> QCoro::Task<std::optional<QVariantMap>> {
    auto* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw ClipboardHostUnavailable();
    const QImage image = clipboard->image();
    if (image.isNull()) co_return std::nullopt;
    const QString dir = clipboardImageFolder();
    clearStaleClipboardImages(dir);
    const QString requested =
        dir + QStringLiteral("/clipboard-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png");
    // A 4K image takes about half a second to encode: never on the Qt thread. A file that cannot be
    // written throws core::file::LocalFileError.
    const std::optional<QString> path = co_await core::async::runOnWorker([image, requested]() -> std::optional<QString> {
      QByteArray png;
      QBuffer buffer(&png);
      if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
      return core::file::SafeOutputFile::writeBytes(requested, png);
    });
    if (!path) throw ClipboardHostUnavailable();
    co_return QVariantMap{{QStringLiteral("path"), *path}, {QStringLiteral("mimeType"), QStringLiteral("image/png")}};
  };
}

}  // namespace features::agent
