/*
 * Turns what the user picks or pastes into PendingChatAttachment values. The pickers wrap the
 * paths of a dialog at once, while a paste goes through PlatformClipboardImageReader, which awaits
 * its channel, gets a map with a path and builds the attachment from it. The default channel takes
 * the picture from the clipboard first, then decodes it, encodes it as PNG and writes it on a
 * worker. The files it writes share one folder and the "clipboard-" prefix, and both clean-up
 * paths depend on that pair, so the two must change together.
 */
#include "features/agent/workbench/presentation/composer/chat_attachments.h"

#include "core/file/outside_file.h"
#include "core/async/worker.h"
#include "core/i18n/i18n_providers.h"
#include "core/file/local_failure.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_data.h"
#include "core/file/safe_output_file.h"
#include "core/widgets/file_pick.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace features::agent {
namespace {

// Filled once, on first use; C++ makes the initialisation of a local static thread-safe. The keys
// are lower case and carry no dot, so a lookup has to bring its extension into that form first.
const QHash<QString, QString>& mimeTable() {
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> t;
    // QHash::insert replaces an existing value, so an extension listed twice would keep the later
    // type.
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

// Without a "/" lastIndexOf gives -1, so mid(0) returns the whole text: "a/b" gives "b", "b" gives
// "b" and "a/b/" gives an empty string.
QString lastSegment(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Keeps the order and any duplicates of the paths. An empty path is dropped, as it would give an
// attachment without a name.
QList<PendingChatAttachment> filesOf(const QStringList& paths, bool images) {
  QList<PendingChatAttachment> out;
  for (const QString& path : paths) {
    if (!path.isEmpty()) out.append(pendingFileAttachment(path, images));
  }
  return out;
}

}  // namespace

// "notes.tar.GZ" is looked up as "gz" and gives application/gzip. The search does not stop at a
// "/", so "/a.b/readme" is looked up as "b/readme", which is not in the table.
QString guessAttachmentMimeType(const QString& nameOrPath) {
  const QString extension = nameOrPath.mid(nameOrPath.lastIndexOf(QLatin1Char('.')) + 1).toLower();
  return mimeTable().value(extension, QStringLiteral("application/octet-stream"));
}

// The image flag is the caller's word and is not derived from the MIME type: a PNG chosen with the
// general file picker has type image/png and isImage false. The size is the one on disk at this
// moment, and QFileInfo gives 0 for a file that does not exist.
PendingChatAttachment pendingFileAttachment(const QString& path, bool isImage) {
  const QFileInfo info(path);
  return PendingChatAttachment{.name = info.fileName(),
                               .path = info.absoluteFilePath(),
                               .size = info.size(),
                               .mimeType = guessAttachmentMimeType(info.fileName()),
                               .isImage = isImage,
                               .isDirectory = false};
}

// The path is kept as it was given, not made absolute as for a file.
std::optional<PendingChatAttachment> pendingFolderAttachment(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return PendingChatAttachment{.name = lastSegment(path),
                               .path = path,
                               .size = 0,
                               .mimeType = QStringLiteral("inode/directory"),
                               .isImage = false,
                               .isDirectory = true};
}

// Nothing is awaited in the body and a QCoro task starts at the call, so the dialog has already
// answered when the caller receives the task.
QCoro::Task<QList<PendingChatAttachment>> pickChatFiles(QWidget* parent) {
  co_return filesOf(core::widgets::pickExistingFiles(parent, {}), false);
}

QCoro::Task<QList<PendingChatAttachment>> pickChatImages(QWidget* parent) {
  // Only the label is translated; the patterns are a list of their own beside mimeTable. An .ico
  // file, for example, has an image type in the table but does not match this filter.
  const QStringList paths = core::widgets::pickExistingFiles(
      parent, {}, {},
      core::i18n::tr(parent, QStringLiteral("common.file_filter.images"), QStringLiteral("图片")) +
          QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.svg *.tif *.tiff *.heic *.heif *.avif)"));
  co_return filesOf(paths, true);
}

// An empty path from the dialog becomes none in pendingFolderAttachment, so no separate test for
// cancelling is needed.
QCoro::Task<std::optional<PendingChatAttachment>> pickChatFolder(QWidget* parent) {
  co_return pendingFolderAttachment(core::widgets::pickExistingFolder(parent));
}

PlatformClipboardImageReader::PlatformClipboardImageReader() : channel_(applicationClipboardImageChannel()) {}

// Only "path" is required in the answer, and it must name an existing file. The other keys are
// optional: the default channel sends no name and no size, so both are then taken from the file
// itself.
QCoro::Task<std::optional<PendingChatAttachment>> PlatformClipboardImageReader::readImage() const {
  std::optional<QVariantMap> answer;
  // Only the unavailable host is turned into none. A LocalFileError from the default channel goes
  // on to the caller, which can so tell a damaged picture from a clipboard without one.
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
  // A name or type that is missing or not a string takes its fallback instead of being converted;
  // an empty string counts as a string and is kept.
  co_return PendingChatAttachment{
      .name = name.typeId() == QMetaType::QString ? name.toString() : lastSegment(path),
      .path = path,
      // A real number is cut to its integer part.
      .size = size.isValid() && size.canConvert<double>() ? static_cast<qint64>(size.toDouble()) : info.size(),
      .mimeType = mime.typeId() == QMetaType::QString ? mime.toString() : guessAttachmentMimeType(path),
      .isImage = true,
      .isDirectory = false};
}

// Only builds the path and creates nothing. The writer and the ownership test both ask here, so
// that they agree on the folder.
QString clipboardImageFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/corvane-clipboard");
}

// Both tests are needed: a picked "clipboard-1.png" in another folder has the prefix but is the
// user's own file. canonicalPath resolves symbolic links, so a temporary folder reached through a
// link still compares equal.
bool isClipboardImageFile(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return info.fileName().startsWith(QStringLiteral("clipboard-")) &&
         QDir(info.absolutePath()).canonicalPath() == QDir(clipboardImageFolder()).canonicalPath();
}

// Deletes from disk, hence the two conditions before it. A file that is already gone only makes
// remove return false, and the loop goes on.
void discardClipboardImages(const QList<PendingChatAttachment>& attachments) {
  for (const PendingChatAttachment& attachment : attachments) {
    if (attachment.isImage && isClipboardImageFile(attachment.path)) QFile::remove(attachment.path);
  }
}

namespace {

// Files a crash or a killed process left behind.
void clearStaleClipboardImages(const QString& folder) {
  // The flag is set before the work, so the folder is scanned at most once per process. The call
  // comes before the channel hands over to the worker, so a plain bool is enough.
  static bool cleared = false;
  if (std::exchange(cleared, true)) return;
  const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
  // Another running process may use the same folder; its fresh files are less than a day old and
  // stay.
  for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("clipboard-*")}, QDir::Files)) {
    if (file.lastModified().toUTC() < dayAgo) QFile::remove(file.absoluteFilePath());
  }
}

// The picture as the clipboard holds it encoded: its bytes under a picture type, else a local
// file its URLs name. Qt's own decode of such bytes paints what a cut file lacks in grey.
struct EncodedClipboardPicture final {
  QByteArray bytes;
  QString file;  // empty: the bytes came from the clipboard itself
};

// The order of the types is the order of preference: if both PNG and JPEG bytes are offered, PNG
// is taken. The URLs are looked at only when none of these types gave usable bytes.
std::optional<EncodedClipboardPicture> encodedClipboardPicture(const QMimeData* data) {
  if (!data) return std::nullopt;
  for (const char* type : {"image/png", "image/jpeg", "image/webp", "image/gif", "image/bmp", "image/tiff"}) {
    const QString mime = QString::fromLatin1(type);
    if (!data->hasFormat(mime)) continue;
    QByteArray bytes = data->data(mime);
    // The bytes decide, not the label: data offered as image/png without a known picture signature
    // is passed over and the next type is tried.
    if (!core::file::pictureFormatOf(bytes).isEmpty()) return EncodedClipboardPicture{std::move(bytes), {}};
  }
  if (!data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    // A remote address is skipped, so a paste never starts a download.
    if (!url.isLocalFile()) continue;
    const QString file = url.toLocalFile();
    // Only a picture of a checked format is taken; another file copied in a file manager is not,
    // nor a pipe or a device (the opener refuses them before any read).
    try {
      // Sixteen bytes suffice to tell the format. The full check comes later, when
      // decodeClipboardPicture opens the file again on the worker.
      if (core::file::pictureFormatOf(core::file::OutsideFile::open(file, core::file::kMaxPictureFileBytes)->bytesAt(0, 16))
              .isEmpty()) {
        continue;
      }
    } catch (const core::file::LocalFileError&) {
      // A file that cannot be opened does not end the search; the next URL gets its turn.
      continue;
    }
    // The first match wins, so of three copied picture files one is pasted.
    return EncodedClipboardPicture{{}, file};
  }
  return std::nullopt;
}

// Broader than the six types tried above: "image/svg+xml" counts here too. A bitmap stored with
// QMimeData::setImageData is listed as application/x-qt-image and does not count.
bool offersEncodedPicture(const QMimeData* data) {
  if (!data) return false;
  const QStringList formats = data->formats();
  return std::any_of(formats.begin(), formats.end(), [](const QString& f) { return f.startsWith(u"image/"); });
}

// Checked whole and within the pixel cap by its canvas before any decode. An empty path in a
// failure stands for the clipboard itself.
QImage decodeClipboardPicture(const EncodedClipboardPicture& picture) {
  using core::file::LocalFailureCause;
  using core::file::LocalFileError;
  using core::file::PictureRefusal;
  // A file is read as it is checked and decoded, never held whole beside its pixels.
  const core::file::PictureSource source =
      picture.file.isEmpty() ? core::file::PictureSource(picture.bytes) : core::file::PictureSource::openFile(picture.file);
  const core::file::CheckedPicture checked = core::file::decodeCheckedPicture(source);
  if (!checked.check.refusal) return checked.image;
  // Each refusal gets its own cause, so that the user can be told what was wrong; the last two
  // share the throw after the switch.
  switch (*checked.check.refusal) {
    case PictureRefusal::incomplete:
      throw LocalFileError(LocalFailureCause::pictureIncomplete, picture.file, QStringLiteral("pasted picture cut short"));
    case PictureRefusal::tooLarge:
      throw LocalFileError(LocalFailureCause::tooLarge, picture.file, QStringLiteral("pasted picture over the pixel cap"));
    case PictureRefusal::interrupted:
      throw LocalFileError(LocalFailureCause::readInterrupted, picture.file, QStringLiteral("pasted picture's reader ended first"));
    case PictureRefusal::notPicture:
    case PictureRefusal::undecodable: break;
  }
  throw LocalFileError(LocalFailureCause::notAnExpectedFile, picture.file, QStringLiteral("pasted picture does not decode"));
}

}  // namespace

// The lambda captures nothing, so its coroutine does not depend on the closure staying alive
// across the await.
ClipboardImageChannel applicationClipboardImageChannel() {
  return []() -> QCoro::Task<std::optional<QVariantMap>> {
    auto* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw ClipboardHostUnavailable();
    // The bytes are taken out before the first suspension, because the clipboard may change hands
    // while the worker runs.
    const std::optional<EncodedClipboardPicture> encoded = encodedClipboardPicture(clipboard->mimeData());
    // Without checked encoded bytes, only a bitmap with no encoded form is taken as it is (one this
    // process put there): asking the toolkit for a picture another program offers under some
    // other image type decodes it on the Qt thread, unchecked.
    const QImage bitmap = encoded || offersEncodedPicture(clipboard->mimeData()) ? QImage() : clipboard->image();
    // The cast comes before the product: 65536 x 65536 is 2^32, which does not fit a 32-bit int.
    // Encoded pictures meet the cap in decodeClipboardPicture instead.
    if (!bitmap.isNull() && qint64(bitmap.width()) * bitmap.height() > core::file::kMaxPicturePixels) {
      throw core::file::LocalFileError(core::file::LocalFailureCause::tooLarge, {}, QStringLiteral("pasted picture over the pixel cap"));
    }
    if (!encoded && bitmap.isNull()) co_return std::nullopt;
    const QString dir = clipboardImageFolder();
    clearStaleClipboardImages(dir);
    // The random id keeps two pastes from sharing a file, and the prefix is what
    // isClipboardImageFile and the stale scan look for.
    const QString requested =
        dir + QStringLiteral("/clipboard-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png");
    // A 4K image takes about half a second to encode: never on the Qt thread. A picture cut short
    // or a file that cannot be written throws core::file::LocalFileError.
    const std::optional<QString> path =
        co_await core::async::runOnWorker([encoded, bitmap, requested]() -> std::optional<QString> {
          // Runs on the worker with copies of its inputs, so it touches neither the clipboard nor
          // the coroutine's locals.
          const QImage image = encoded ? decodeClipboardPicture(*encoded) : bitmap;
          QByteArray png;
          QBuffer buffer(&png);
          // The PNG is built in memory first, so an encoding failure leaves no file behind. It
          // comes back as nullopt, becomes ClipboardHostUnavailable below and ends as none in
          // readImage.
          if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
          return core::file::SafeOutputFile::writeBytes(requested, png);
        });
    if (!path) throw ClipboardHostUnavailable();
    // Answers with the path writeBytes returned, not the requested one.
    co_return QVariantMap{{QStringLiteral("path"), *path}, {QStringLiteral("mimeType"), QStringLiteral("image/png")}};
  };
}

}  // namespace features::agent
