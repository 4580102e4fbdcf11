/*
 * Turns the failures that the whole-file writer in core/persistence returns into exceptions. Names
 * that are too long are refused before any content is handed over; other failures go through one
 * helper, which derives the cause from the system error and keeps the writer's reason in the
 * message.
 */
#include "core/file/replace_file.h"

#include "core/file/local_failure.h"
#include "core/persistence/save_file.h"

#include <QFileInfo>

namespace core::file {
namespace {

[[noreturn]] void raise(const QString& path, const persistence::ReplaceFailure& failure) {
  throw fileWriteError(writeFailureCause(path, failure.systemError), path,
                       QStringLiteral("cannot replace ") + path + QStringLiteral(": ") + failure.reason);
}

void refuseLongName(const QString& path) {
  if (fileNameTooLong(path)) {
    throw LocalFileError(LocalFailureCause::nameTooLong, path, QStringLiteral("name too long: ") + path);
  }
}

}  // namespace

void replaceUserFile(const QString& path, const QByteArray& content) {
  refuseLongName(path);
  if (const auto failure = persistence::replaceFileWhole(path, content)) {
    raise(path, *failure);
  }
}

// path_ is declared before replacement_, so it already holds the moved path when the writer is
// built from it.
UserFileReplacement::UserFileReplacement(QString path)
    : path_(std::move(path)), replacement_(std::make_unique<persistence::WholeFileReplacement>(path_)) {
  refuseLongName(path_);
  if (const auto failure = replacement_->open()) {
    raise(path_, *failure);
  }
}

// Defaulted here because unique_ptr needs the complete writer type to delete it, and the header
// only declares that type.
UserFileReplacement::~UserFileReplacement() = default;

void UserFileReplacement::append(const QByteArray& block) {
  if (const auto failure = replacement_->append(block)) {
    raise(path_, *failure);
  }
}

void UserFileReplacement::commit() {
  if (const auto failure = replacement_->commit()) {
    raise(path_, *failure);
  }
}

}  // namespace core::file
