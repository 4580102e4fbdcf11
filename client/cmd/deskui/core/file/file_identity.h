#pragma once

// What a path names on disk, read without following a link at its end: which file it is (device
// and inode), its kind and link count, and its size and times, so that a file checked once can be
// told apart later from another put in its place.

#include <QString>

#include <cstdint>
#include <optional>

namespace core::file {

struct FileIdentity final {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;
  bool regular = false;  // a plain file: no link, folder, device or pipe
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;  // the inode's last change (content, links, rename into place)
  bool operator==(const FileIdentity&) const = default;
};

// None when the path names nothing (or cannot be read).
[[nodiscard]] std::optional<FileIdentity> fileIdentityOf(const QString& path);

}  // namespace core::file
