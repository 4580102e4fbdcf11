#include "features/tools/document/services/pdf_ocr_collector.h"

#include "core/file/safe_output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace features::document_tools {

bool PdfOcrCollector::take(const PdfOcrEvent& event, const std::function<void(double)>& progress) {
  if (event.progress > 0 && progress) progress(event.progress);
  switch (event.type) {
    case PdfOcrEventType::pageCompleted: {
      const QString text = event.pageText.trimmed();
      pages_[event.pageIndex + 1] = text;
      if (!text.isEmpty()) {
        if (!buffer_.isEmpty()) buffer_ += QLatin1Char('\n');
        buffer_ += text + QLatin1Char('\n');
      }
      return true;
    }
    case PdfOcrEventType::completed: {
      completed_ = true;
      finalText_ = event.text.trimmed().isEmpty() ? buffer_ : event.text;
      return true;
    }
    case PdfOcrEventType::error:
      failure_ = event.errorMessage.value_or(event.message);
      return false;
    default:
      return true;
  }
}

QString PdfOcrCollector::finalText() const { return finalText_.trimmed().isEmpty() ? buffer_ : finalText_; }

QString writePdfOcrPages(const QString& inputPath, const QString& proposedOutputPath,
                         const std::map<int, QString>& pages) {
  const QString parent = QFileInfo(proposedOutputPath).absolutePath();
  const QString folder =
      core::file::SafeOutputFile::resolve(QDir(parent).filePath(QFileInfo(inputPath).completeBaseName() + "_ocr"));
  if (!QDir().mkpath(folder)) throw std::runtime_error("无法创建输出目录");
  const QDir dir(folder);
  for (const auto& [number, text] : pages) {
    QFile file(dir.filePath(QString::number(number) + ".txt"));
    // The folder is new, so nothing in it can be replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text.toUtf8()) < 0) {
      throw std::runtime_error("无法写入页面文本");
    }
  }
  return folder;
}

}  // namespace features::document_tools
