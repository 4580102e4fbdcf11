#pragma once

// The options panel of the PDF recognition tool: the recognition mode, the output shape and, in
// VLM mode, the model of the user's providers. It changes the page's options record only.

#include <memory>

class QWidget;

namespace features::document_tools {

struct PDFOCRToolConfig;

[[nodiscard]] QWidget* buildPdfOcrOptions(QWidget* parent, std::shared_ptr<PDFOCRToolConfig> config);

}  // namespace features::document_tools
