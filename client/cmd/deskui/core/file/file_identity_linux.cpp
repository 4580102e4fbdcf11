#include "core/file/file_identity.h"

#include <QFile>

#include <sys/stat.h>

namespace core::file {

std::optional<FileIdentity> fileIdentityOf(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.links = static_cast<std::uint64_t>(st.st_nlink);
  id.regular = S_ISREG(st.st_mode);
  id.size = static_cast<qint64>(st.st_size);
  id.modifiedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  id.changedNs = static_cast<qint64>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return id;
}

}  // namespace core::file
