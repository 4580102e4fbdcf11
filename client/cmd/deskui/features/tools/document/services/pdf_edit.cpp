#include "features/tools/document/services/pdf_edit.h"

#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "core/reader/outside_reader.h"
#include "core/reader/pdf_edit_wire.h"
#include "features/tools/document/services/pdf_engine.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace features::document_tools::pdf_edit {

namespace {

using core::reader::Frame;
using core::reader::FrameType;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;
using core::reader::ReaderRefused;
using core::reader::ReadRefusal;
using pdf_engine::PdfDocumentError;
using pdf_engine::PdfReaderRefusedError;
namespace wire = core::reader::pdf_edit_wire;

// One step of an edit (a source judged, pages taken, a document written) takes far less on any
// document a person works with than four of the PDF reader's budgets; a reader past it is ended and
// the step refused.
std::chrono::milliseconds stepBudget() { return core::reader::ReaderPool::shared().settings().pdf.budget * 4; }

core::reader::FrameWait stepWait() { return {.deadline = std::chrono::steady_clock::now() + stepBudget()}; }

// A reader that ended or was ended as the refusal of the file it was reading.
[[noreturn]] void readerRefused(const ReaderRefused& refused, const QString& path) {
  switch (refused.refusal()) {
    case ReadRefusal::died:
      throw core::file::LocalFileError(core::file::LocalFailureCause::readInterrupted, path,
                                       QStringLiteral("the PDF reader ended while it read ") + path);
    case ReadRefusal::tooBig:
      throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::tooBig, path);
    case ReadRefusal::ended:
      throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::timedOut, path);
    case ReadRefusal::busy:
      throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::busy, path);
    case ReadRefusal::broke:
      throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::broke, path);
    case ReadRefusal::unavailable:
      break;
  }
  throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::unavailable, path);
}

// A temporary name beside the target, hidden, that the target's writer never takes.
QString temporaryBeside(const QString& requestedPath) {
  const QFileInfo target(requestedPath);
  QString name = target.fileName();
  // Within every file system's longest name, however long the target's is.
  while (name.toUtf8().size() > 160) name.chop(1);
  return QDir(target.path()).filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
}

}  // namespace

bool PdfPages::isReadable(qint64 pageNumber) const {
  return pageNumber >= 1 && pageNumber <= leaves && !std::binary_search(unreadable.cbegin(), unreadable.cend(), pageNumber);
}

QString unreadablePagesText(const QList<qint64>& pageNumbers) {
  constexpr qsizetype kNamed = 10;
  QStringList numbers;
  for (qsizetype i = 0; i < std::min(pageNumbers.size(), kNamed); ++i) numbers.append(QString::number(pageNumbers.at(i)));
  if (pageNumbers.size() > kNamed) numbers.append(QStringLiteral("…"));
  return QStringLiteral("第 %1 页无法读取").arg(numbers.join(QStringLiteral("、")));
}

PdfReaderEdit::PdfReaderEdit() = default;

PdfReaderEdit::~PdfReaderEdit() {
  if (!session_ || session_->over()) return;
  try {
    session_->send(FrameType::pdfEditClose, {});
    const Frame last = session_->next({.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5)});
    if (last.descriptor >= 0) ::close(last.descriptor);
    if (last.header.type == FrameType::pdfEditClosed) session_->finish(last);
  } catch (...) {
    // Its reader ends with the session.
  }
}

core::reader::ReaderSession& PdfReaderEdit::session() {
  if (!session_ || session_->over()) {
    // The sources already handed over went with the reader that ended: nothing is taken from a new one.
    if (session_ && !sources_.empty()) {
      throw core::file::LocalFileError(core::file::LocalFailureCause::readInterrupted, current_,
                                       QStringLiteral("the PDF reader ended in the middle of the work on ") + current_);
    }
    session_.reset();
    try {
      session_ = core::reader::ReaderPool::shared().open(core::reader::ReaderKind::pdf, FrameType::pdfEditOpen, {},
                                                          core::reader::ReadWait{.budget = stepBudget()});
    } catch (const ReaderRefused& refused) {
      readerRefused(refused, current_);
    }
  }
  return *session_;
}

PdfPages PdfReaderEdit::judge(const core::file::OutsideFile& file, bool keep) {
  current_ = file.path();
  PayloadWriter ask;
  wire::writeSourceAsk(ask, {.size = file.size(), .keep = keep});
  Frame answer;
  try {
    core::reader::ReaderSession& reader = session();
    reader.send(FrameType::pdfEditSource, ask.data(), file.descriptor());
    answer = reader.next(stepWait());
  } catch (const ReaderRefused& refused) {
    readerRefused(refused, file.path());
  }
  if (answer.descriptor >= 0) ::close(answer.descriptor);
  try {
    PayloadReader in(answer.payload);
    if (answer.header.type == FrameType::pdfEditSourceRead) {
      const wire::JudgedPages judged = wire::readJudgedPages(in);
      PdfPages pages{.leaves = judged.leaves, .size = file.size()};
      for (const wire::DamagedLeaf& leaf : judged.damaged) pages.unreadable.append(leaf.position + 1);
      if (auto changed = file.changed()) throw *changed;
      return pages;
    }
    if (answer.header.type == FrameType::pdfEditRefused) {
      const wire::Refused refused = wire::readRefused(in);
      switch (refused.refusal) {
        case wire::Refusal::encrypted:
          throw PdfDocumentError(PdfDocumentError::Kind::encrypted, file.path());
        case wire::Refusal::shrank:
          throw core::file::LocalFileError(core::file::LocalFailureCause::changedDuringRead, file.path(),
                                           QStringLiteral("the file ended before its size while it was read: ") + file.path());
        case wire::Refusal::tooBig:
          session_->finish(answer);
          throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::tooBig, file.path());
        case wire::Refusal::damaged:
        case wire::Refusal::unreadablePage:
        case wire::Refusal::writeFailed:
          break;
      }
      // A file that moved under the read is said as such, not as damage.
      if (auto changed = file.changed()) throw *changed;
      throw PdfDocumentError(PdfDocumentError::Kind::damaged, file.path());
    }
    if (answer.header.type == FrameType::failed) session_->finish(answer);
    throw core::reader::ProtocolError("an answer that is not a source's");
  } catch (const core::reader::ProtocolError& error) {
    if (!session_->over()) session_->broke(QString::fromUtf8(error.what()));
    throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::broke, file.path());
  }
}

PdfPages PdfReaderEdit::open(const QString& path) {
  current_ = path;
  // Missing, a folder, a pipe or a device: said as every local tool says it, before any open.
  if (auto problem = core::file::localInputProblem(path)) throw *problem;
  std::shared_ptr<const core::file::OutsideFile> file = core::file::OutsideFile::open(path, core::file::kAnyFileSize);
  PdfPages pages = judge(*file, true);
  sources_.push_back(std::move(file));
  return pages;
}

qint64 PdfReaderEdit::take(const QList<PdfPageTake>& pages) {
  const QString path = sources_.empty() ? QString() : sources_.back()->path();
  QList<wire::PageTake> takes;
  takes.reserve(pages.size());
  for (const PdfPageTake& page : pages) {
    takes.append({.position = page.pageNumber - 1, .quarterTurns = ((page.degrees / 90) % 4 + 4) % 4});
  }
  PayloadWriter ask;
  wire::writeTakes(ask, takes);
  Frame answer;
  try {
    core::reader::ReaderSession& reader = session();
    reader.send(FrameType::pdfEditTake, ask.data());
    answer = reader.next(stepWait());
  } catch (const ReaderRefused& refused) {
    readerRefused(refused, path);
  }
  if (answer.descriptor >= 0) ::close(answer.descriptor);
  try {
    PayloadReader in(answer.payload);
    if (answer.header.type == FrameType::pdfEditTaken) return wire::readTaken(in);
    if (answer.header.type == FrameType::pdfEditRefused) {
      const wire::Refused refused = wire::readRefused(in);
      if (refused.refusal == wire::Refusal::tooBig) {
        session_->finish(answer);
        throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::tooBig, path);
      }
      throw PdfDocumentError(refused.refusal == wire::Refusal::encrypted ? PdfDocumentError::Kind::encrypted
                                                                         : PdfDocumentError::Kind::damaged,
                             path);
    }
    if (answer.header.type == FrameType::failed) session_->finish(answer);
    throw core::reader::ProtocolError("an answer that is not a take's");
  } catch (const core::reader::ProtocolError& error) {
    if (!session_->over()) session_->broke(QString::fromUtf8(error.what()));
    throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::broke, path);
  }
}

PdfWritten PdfReaderEdit::write(const QString& requestedPath, qint64 expected) {
  // The target's own name is judged first (too long, a folder that cannot be made), as it is named.
  (void)core::file::SafeOutputFile::resolve(requestedPath);
  // Until it is in place the document is a hidden file beside its target, made as every output is.
  core::file::ReservedOutputFile output(temporaryBeside(requestedPath));
  const QString blamed = sources_.empty() ? QString() : sources_.back()->path();
  Frame answer;
  try {
    core::reader::ReaderSession& reader = session();
    reader.send(FrameType::pdfEditWrite, {}, output.descriptor());
    answer = reader.next(stepWait());
  } catch (const ReaderRefused& refused) {
    readerRefused(refused, blamed);
  }
  if (answer.descriptor >= 0) ::close(answer.descriptor);
  wire::Written written;
  try {
    PayloadReader in(answer.payload);
    if (answer.header.type == FrameType::pdfEditRefused) {
      const wire::Refused refused = wire::readRefused(in);
      switch (refused.refusal) {
        case wire::Refusal::writeFailed:
          throw core::file::fileWriteError(core::file::writeFailureCause(output.path(), refused.systemError), requestedPath,
                                           QStringLiteral("cannot write ") + requestedPath + QStringLiteral(": ") +
                                               QString::fromUtf8(refused.text));
        case wire::Refusal::tooBig:
          session_->finish(answer);
          throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::tooBig, blamed);
        case wire::Refusal::shrank:
          break;
        case wire::Refusal::encrypted:
        case wire::Refusal::damaged:
        case wire::Refusal::unreadablePage:
          // Streams are read as the document is written: what fails then is a source's damage.
          for (const auto& source : sources_) {
            if (auto changed = source->changed()) throw *changed;
          }
          throw PdfDocumentError(PdfDocumentError::Kind::damaged, blamed);
      }
    } else if (answer.header.type == FrameType::pdfEditWritten) {
      written = wire::readWritten(in);
    } else {
      if (answer.header.type == FrameType::failed) session_->finish(answer);
      throw core::reader::ProtocolError("an answer that is not a write's");
    }
  } catch (const core::reader::ProtocolError& error) {
    if (!session_->over()) session_->broke(QString::fromUtf8(error.what()));
    throw PdfReaderRefusedError(PdfReaderRefusedError::Kind::broke, blamed);
  }
  // Every source as it was judged while the document was written from it.
  for (const auto& source : sources_) {
    if (auto changed = source->changed()) throw *changed;
  }
  if (answer.header.type == FrameType::pdfEditRefused) {
    throw core::file::LocalFileError(core::file::LocalFailureCause::changedDuringRead, blamed,
                                     QStringLiteral("a source ended before its size while it was written: ") + blamed);
  }
  // Read back in a parse of its own, every page judged as the sources were: only the pages of the
  // written file count.
  std::shared_ptr<const core::file::OutsideFile> back = core::file::OutsideFile::open(output.path(), core::file::kAnyFileSize);
  if (back->size() != written.bytes) throw pdf_engine::PdfPagesLostError(0, expected);
  PdfPages readBack;
  try {
    readBack = judge(*back, false);
  } catch (const PdfDocumentError&) {
    throw pdf_engine::PdfPagesLostError(0, expected);
  }
  if (readBack.readable() != expected || readBack.leaves != expected || written.pages != expected) {
    throw pdf_engine::PdfPagesLostError(readBack.readable(), expected);
  }
  back.reset();
  const QString placed = output.place(requestedPath);
  return {placed, written.bytes, expected};
}

}  // namespace features::document_tools::pdf_edit
