#pragma once

// Which page opens for a tool id of the catalogue: a dedicated page, or a single-file tool page
// configured with its operation. Ids compare exactly; an unknown id has no page. The option state
// of a tool (angle, passwords, recognition options) lives with the page it was made for.

#include <QString>

#include <memory>

class QWidget;

namespace features::convert_tools {
class ConvertAdvancedGrpcService;
}

namespace features::document_tools {

class DocumentOperations;
class DocumentSpace;

// The gateways the operations call; the process-wide ones unless a test gives its own.
struct DocumentToolServices final {
  DocumentOperations* documents = nullptr;
  convert_tools::ConvertAdvancedGrpcService* conversions = nullptr;
  // The active space as the page is opened (the recognition tool keeps it).
  QString spaceId;
  // The space the signing and verification pages follow; absent: the opening's space, fixed.
  std::shared_ptr<DocumentSpace> space;
};

// context: where texts and theme are read. Null for an id of another table.
[[nodiscard]] QWidget* buildPdfTool(const QWidget* context, const QString& toolId, const DocumentToolServices& services);
[[nodiscard]] QWidget* buildDocumentTool(const QWidget* context, const QString& toolId,
                                         const DocumentToolServices& services);
// Whether one of the tables has a page for the id (without building it).
[[nodiscard]] bool documentToolKnown(const QString& toolId);

// The PDF table first, then the general one.
[[nodiscard]] QWidget* buildDocumentToolPage(const QWidget* context, const QString& toolId,
                                             const DocumentToolServices& services);

}  // namespace features::document_tools
