#include "features/tools/document/services/pdf_ocr_collector.h"

#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace features::document_tools {

namespace docpb = vantrel::facade::document;

bool PdfOcrCollector::take(const docpb::PDFOCREvent& event, const std::function<void(double)>& progress) {
  if (event.progress() > 0 && progress) progress(event.progress());
  switch (event.type()) {
    case docpb::PDF_OCR_EVENT_TYPE_PAGE_COMPLETED: {
      const QString text = QString::fromStdString(event.page_text()).trimmed();
      pages_[event.page_index() + 1] = text;
      if (!text.isEmpty()) {
        if (!buffer_.isEmpty()) buffer_ += QLatin1Char('\n');
        buffer_ += text + QLatin1Char('\n');
      }
      return true;
    }
    case docpb::PDF_OCR_EVENT_TYPE_COMPLETED: {
      completed_ = true;
      const QString text = QString::fromStdString(event.text());
      finalText_ = text.trimmed().isEmpty() ? buffer_ : text;
      return true;
    }
    case docpb::PDF_OCR_EVENT_TYPE_ERROR:
      failure_ = event.has_error() ? core::services::safePublicMessage(event.error())
                                   : QString::fromStdString(event.message());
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
