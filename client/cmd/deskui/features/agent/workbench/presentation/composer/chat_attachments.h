#pragma once

// What the composer can attach before a send: picked files, images and folders and the image on
// the clipboard, each as a pending attachment with a MIME type guessed from its extension.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace features::agent {

struct PendingChatAttachment final {
  QString name;
  QString path;
  qint64 size = 0;  // 0 for a folder
  QString mimeType;
  bool isImage = false;
  bool isDirectory = false;

  bool operator==(const PendingChatAttachment&) const = default;
};

// By the text after the last "." (the whole text without one), case-insensitive;
// "application/octet-stream" for anything unknown.
[[nodiscard]] QString guessAttachmentMimeType(const QString& nameOrPath);

// A picked file; isImage for the image picker.
[[nodiscard]] PendingChatAttachment pendingFileAttachment(const QString& path, bool isImage);
// None for an empty path; a path ending in "/" gives an empty name.
[[nodiscard]] std::optional<PendingChatAttachment> pendingFolderAttachment(const QString& path);

// The native pickers; an empty list or none when the user cancelled.
QCoro::Task<QList<PendingChatAttachment>> pickChatFiles(QWidget* parent);
QCoro::Task<QList<PendingChatAttachment>> pickChatImages(QWidget* parent);
QCoro::Task<std::optional<PendingChatAttachment>> pickChatFolder(QWidget* parent);

// The host's answer to "readImage": none when the clipboard holds no image. A host that cannot
// answer throws ClipboardHostUnavailable.
using ClipboardImageChannel = std::function<QCoro::Task<std::optional<QVariantMap>>()>;

class ClipboardHostUnavailable final : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "clipboard image host unavailable"; }
};

class PlatformClipboardImageReader final {
 public:
  // The default channel writes the application clipboard's image to a PNG under the temporary
  // folder and answers its path.
  PlatformClipboardImageReader();
  explicit PlatformClipboardImageReader(ClipboardImageChannel channel) : channel_(std::move(channel)) {}

  // None without an image, for a missing file or an unavailable host; other errors pass on.
  QCoro::Task<std::optional<PendingChatAttachment>> readImage() const;

 private:
  ClipboardImageChannel channel_;
};

// The channel of this desktop build: the clipboard image (read on the Qt thread) encoded as PNG
// off it, into a file of the clipboard image folder that lives until its attachment is sent or
// dropped. Where the clipboard offers the picture encoded (image/png, image/jpeg and the other
// checked types, or a local file URL), those bytes pass the completeness check and the pixel cap
// first. A picture cut short, over the cap or not decodable, and a file that cannot be written,
// throw core::file::LocalFileError (an empty path stands for the clipboard) and leave none. The
// first paste of a run also clears files of that folder older than a day.
[[nodiscard]] ClipboardImageChannel applicationClipboardImageChannel();

// Where pasted images are written, and whether a path is one of those files: the composer removes
// only such files, never one the user picked.
[[nodiscard]] QString clipboardImageFolder();
[[nodiscard]] bool isClipboardImageFile(const QString& path);
// Removes the files written for pasted images among the attachments.
void discardClipboardImages(const QList<PendingChatAttachment>& attachments);

}  // namespace features::agent
