#pragma once

// A user's file replaced in place: Save over the open document, an export over the file the user
// chose in a save dialog. The bytes go through core/persistence's whole-file writer (a temporary
// file beside it, written unbuffered and renamed only once complete), so a failure leaves the old
// file byte for byte and throws LocalFileError with its plain cause.

#include <QByteArray>
#include <QString>

#include <memory>

namespace core::persistence {
class WholeFileReplacement;
}

namespace core::file {

void replaceUserFile(const QString& path, const QByteArray& content);

// The same fed block by block, for content written as it arrives. The file is replaced only by
// commit(); destroyed without it, the old file stays.
class UserFileReplacement final {
 public:
  // Makes the folder and the temporary file; throws LocalFileError.
  explicit UserFileReplacement(QString path);
  ~UserFileReplacement();
  UserFileReplacement(const UserFileReplacement&) = delete;
  UserFileReplacement& operator=(const UserFileReplacement&) = delete;

  void append(const QByteArray& block);
  void commit();

 private:
  QString path_;
  std::unique_ptr<persistence::WholeFileReplacement> replacement_;
};

}  // namespace core::file
