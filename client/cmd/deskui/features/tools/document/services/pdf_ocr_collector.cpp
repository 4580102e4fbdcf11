#include "features/tools/document/services/pdf_ocr_collector.h"

#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace features::document_tools {

bool PdfOcrCollector::take(const PdfOcrEvent& event, const std::function<void(double)>& progress) {
  // A progress below one already shown does not move the display back.
  if (event.progress > shownProgress_) {
    shownProgress_ = event.progress;
    if (progress) progress(event.progress);
  }
  switch (event.type) {
    case PdfOcrEventType::pageCompleted: {
      // A page sent again replaces its text where it first came; it is not added a second time.
      const int number = event.pageIndex + 1;
      if (pages_.find(number) == pages_.end()) arrival_.push_back(number);
      pages_[number] = event.pageText.trimmed();
      return true;
    }
    case PdfOcrEventType::completed:
      // The first completion is the result; a second one changes nothing.
      if (completed_) return true;
      completed_ = true;
      finalText_ = event.text.trimmed().isEmpty() ? joinedPages() : event.text;
      return true;
    case PdfOcrEventType::error:
      failure_ = event.errorMessage.value_or(event.message);
      return false;
    default:
      return true;
  }
}

QString PdfOcrCollector::joinedPages() const {
  QString joined;
  for (const int number : arrival_) {
    const QString& text = pages_.at(number);
    if (text.isEmpty()) continue;
    if (!joined.isEmpty()) joined += QLatin1Char('\n');
    joined += text + QLatin1Char('\n');
  }
  return joined;
}

QString PdfOcrCollector::finalText() const { return finalText_.trimmed().isEmpty() ? joinedPages() : finalText_; }

QString writePdfOcrPages(const QString& inputPath, const QString& proposedOutputPath,
                         const std::map<int, QString>& pages) {
  const QString parent = QFileInfo(proposedOutputPath).absolutePath();
  const QString folder =
      core::file::SafeOutputFile::resolve(QDir(parent).filePath(QFileInfo(inputPath).completeBaseName() + "_ocr"));
  // A failure names the folder the user chose: the pages' own folder is never made, or goes with
  // what was written in it.
  errno = 0;
  if (!QDir().mkpath(folder)) {
    throw core::file::LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::write), parent,
                                     QStringLiteral("cannot create ") + folder);
  }
  QStringList written;
  try {
    const QDir dir(folder);
    for (const auto& [number, text] : pages) {
      written.append(core::file::SafeOutputFile::writeString(dir.filePath(QString::number(number) + ".txt"), text));
    }
  } catch (...) {
    // Half a set of pages is no result: what was written goes with the folder made for it.
    for (const QString& path : written) QFile::remove(path);
    QDir().rmdir(folder);
    if (const auto local = core::file::localFailureOf(std::current_exception())) {
      throw core::file::LocalFileError(local->cause(), parent, QStringLiteral("cannot write the pages into ") + folder);
    }
    throw;
  }
  return folder;
}

}  // namespace features::document_tools
