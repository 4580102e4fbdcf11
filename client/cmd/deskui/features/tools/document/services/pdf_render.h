#pragma once

// Page rendering over Qt PDF, inside the PDF module.

#include "features/tools/document/services/pdf_engine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QPdfDocument;

namespace features::document_tools::pdf_render {

// PNG bytes of one page (1-based) of an open document, width pixels wide on white paper; none for
// a page number outside the document (after events.outOfRange) or when rendering gave nothing.
[[nodiscard]] std::optional<QByteArray> renderPage(QPdfDocument& document, int pageNumber, int width,
                                                   const pdf_engine::RenderEvents& events);
// As pdf_engine::renderAllPages.
void renderAllPages(const QString& path, int width, const pdf_engine::RenderEvents& events, QList<QByteArray>& out);

}  // namespace features::document_tools::pdf_render
