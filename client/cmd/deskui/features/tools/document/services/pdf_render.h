#pragma once

// Page rendering in the PDF reader (core/reader/outside_reader.h): the document goes to it as the
// descriptor App opened, never read by App, and each page comes back as rows on white in memory
// the reader sealed, checked against the page asked for before App encodes it. A page the reader
// dies or is ended on fails alone; the pages after it go to a new reader. Blocking: on a worker.

#include "features/tools/document/services/pdf_engine.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace features::document_tools::pdf_render {

// As pdf_engine::renderAllPages.
void renderAllPages(const QString& path, int width, const pdf_engine::RenderEvents& events, QList<QByteArray>& out);

}  // namespace features::document_tools::pdf_render
