#include "features/tools/document/services/pdf_render.h"
#include "features/tools/document/services/pdf_qpdf.h"

#include "core/file/picture_cap.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtPdf/QPdfDocument>

#include <optional>
#include <string>

namespace features::document_tools::pdf_render {

using pdf_engine::PdfPlainError;
using pdf_engine::RenderEvents;

std::optional<QByteArray> renderPage(QPdfDocument& document, int pageNumber, int width, const RenderEvents& events) {
  const int count = document.pageCount();
  if (pageNumber < 1 || pageNumber > count) {
    if (events.outOfRange) {
      events.outOfRange(pageNumber, count);
    }
    return std::nullopt;
  }
  try {
    const QSizeF points = document.pagePointSize(pageNumber - 1);
    if (points.width() <= 0 || points.height() <= 0 || width <= 0) {
      throw PdfPlainError(QStringLiteral("页面尺寸无效"));
    }
    const double exactHeight = points.height() * width / points.width();
    if (!(exactHeight >= 1.0)) {
      throw PdfPlainError(QStringLiteral("页面尺寸无效"));
    }
    // A page may claim any size; at the asked width a tall one would need gigabytes of pixels.
    if (exactHeight * width > static_cast<double>(core::file::kMaxPicturePixels)) {
      throw PdfPlainError(QStringLiteral("页面尺寸过大，无法渲染"));
    }
    const int height = static_cast<int>(exactHeight);
    const QImage drawn = document.render(pageNumber - 1, QSize(width, height));
    if (drawn.isNull()) {
      return std::nullopt;
    }
    // The renderer leaves the paper transparent; pages are shown on white.
    QImage paper(drawn.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
      QPainter painter(&paper);
      painter.drawImage(0, 0, drawn);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!paper.save(&out, "PNG")) {
      throw PdfPlainError(QStringLiteral("PNG 编码失败"));
    }
    return png;
  } catch (...) {
    if (events.pageFailed) {
      events.pageFailed(pageNumber, std::current_exception());
    }
    return std::nullopt;
  }
}

void renderAllPages(const QString& path, int width, const RenderEvents& events, QList<QByteArray>& out) {
  // A file that needed repairs is read from qpdf's clean copy; one qpdf cannot read at all is left
  // to the renderer as before, with its own error. The copy outlives the document reading it.
  QBuffer repaired;
  QPdfDocument document;
  std::optional<std::string> copy;
  try {
    copy = qpdf_backend::repairedDocument(QFile::encodeName(path).toStdString());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // No repaired copy: the original goes to the renderer, which reports its own error.
  }
  QPdfDocument::Error status;
  if (copy) {
    repaired.setData(copy->data(), static_cast<qsizetype>(copy->size()));
    copy.reset();
    repaired.open(QIODevice::ReadOnly);
    document.load(&repaired);
    status = document.error();
  } else {
    status = document.load(path);
  }
  if (status != QPdfDocument::Error::None) {
    throw PdfPlainError(QStringLiteral("无法打开 PDF 文件 %1 (错误 %2)").arg(path, QString::number(static_cast<int>(status))));
  }
  const int count = document.pageCount();
  if (events.opened) {
    events.opened(count);
  }
  out.reserve(count);
  for (int page = 1; page <= count; ++page) {
    out.append(renderPage(document, page, width, events).value_or(QByteArray()));
    if (events.progress) {
      events.progress(page, count);
    }
  }
  document.close();
}

}  // namespace features::document_tools::pdf_render
