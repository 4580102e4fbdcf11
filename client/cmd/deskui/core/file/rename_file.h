#pragma once

// A file given a new name in one step, never over a file that stands there: a check for the name
// followed by a rename would replace a file made at it in between.

#include <QString>

namespace core::file {

enum class RenameOutcome { renamed, targetExists };

// renameat2 with RENAME_NOREPLACE; where the file system does not offer it, a hard link at the new
// name (which fails on an existing one) and the old name's removal. Raises LocalFileError with its
// plain cause for any other failure (the source gone, a folder that cannot be written); the file
// then keeps its old name.
[[nodiscard]] RenameOutcome renameWithoutReplacing(const QString& from, const QString& to);

namespace detail {
// The way taken without renameat2: a hard link, then the old name's removal.
[[nodiscard]] RenameOutcome renameByLinking(const QString& from, const QString& to);
}  // namespace detail

}  // namespace core::file
