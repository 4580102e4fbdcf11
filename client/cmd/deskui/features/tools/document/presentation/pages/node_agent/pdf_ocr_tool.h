#pragma once

// The streamed run of the PDF recognition tool: one StreamPDFOCR call read to its end (or to an
// error event), the page texts collected, then one text file or a folder of page files written.

#include "features/tools/document/presentation/pages/single_file_tool/single_file_tool_naming.h"
#include "features/tools/document/services/document_operations.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace features::document_tools {

enum class PDFOCROutputMode { singleFile, pages };

// The options of one opened recognition page; they start from these values every time.
struct PDFOCRToolConfig final {
  PDFOCRReader mode = PDFOCRReader::plugin;
  PDFOCROutputMode outputMode = PDFOCROutputMode::singleFile;
  QString vlmProviderId;
};

// `page` gives the texts and the lifetime: once it is gone the stream is cancelled and nothing is
// written. A stream failure is thrown on (the page shows its public message). A stream that ends
// without any page or completion is a failure, not an empty result.
QCoro::Task<SingleFileToolResult> runPdfOcr(QWidget* page, DocumentOperations& gateway,
                                            PDFOCRToolConfig config, QString spaceId, QString inputPath,
                                            QString proposedOutputPath, std::function<void(double)> progress);

}  // namespace features::document_tools
