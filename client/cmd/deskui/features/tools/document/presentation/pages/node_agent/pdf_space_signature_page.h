#pragma once

// Signing a PDF with the active space's internal certificate (a single-file tool), and checking
// the signatures of a PDF against the space's CA. The certificates live in the node agent; the
// client names the space and the paths.

#include "core/services/system_info_models.h"
#include "features/tools/document/presentation/widgets/document_tool_page.h"
#include "features/tools/document/services/document_operations.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}  // namespace core::widgets

namespace features::document_tools {

class ToolStartButton;

// Trimmed; "public" when nothing is left.
[[nodiscard]] QString normalizeSpaceId(const QString& spaceId);
// The first item whose id equals spaceId exactly.
[[nodiscard]] std::optional<core::services::WorkspaceItem> findWorkspace(const QList<core::services::WorkspaceItem>& list,
                                                                         const QString& spaceId);
// The item's label, else the id itself.
[[nodiscard]] QString spaceNameOf(const QList<core::services::WorkspaceItem>& list, const QString& spaceId);

// The space a signing or verification works for. Whoever follows the active space and the space
// list (the tool's host) keeps it current; a run reads it when it starts.
class DocumentSpace final : public QObject {
  Q_OBJECT

 public:
  DocumentSpace(const QString& spaceId, QString spaceName);
  // The id is normalised; changed() follows only a real change.
  void set(const QString& spaceId, const QString& spaceName);
  [[nodiscard]] const QString& id() const { return id_; }
  [[nodiscard]] const QString& name() const { return name_; }

 signals:
  void changed();

 private:
  QString id_;
  QString name_;
};

// The signing tool, showing and signing for the space as it is at each moment.
[[nodiscard]] QWidget* buildPdfSpaceSignaturePage(const QWidget* context, DocumentOperations& gateway,
                                                  std::shared_ptr<DocumentSpace> space);

class SpaceSignatureStatusPanel;
class SpaceSignatureTile;

class PdfSpaceSignatureVerifyPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  // The header follows the space; a verification sends the space of the moment it starts.
  PdfSpaceSignatureVerifyPage(DocumentOperations& gateway, std::shared_ptr<DocumentSpace> space,
                              QWidget* parent = nullptr);
  ~PdfSpaceSignatureVerifyPage() override;

  [[nodiscard]] const DocumentSpace& space() const { return *space_; }
  void pickFile();
  void setFile(const QString& path);
  QCoro::Task<> verify();

  [[nodiscard]] bool isVerifying() const { return verifying_; }
  // The last answer; none before one or after a new file.
  [[nodiscard]] const PdfSignatureVerdict* response() const { return response_ ? &*response_ : nullptr; }
  [[nodiscard]] const std::optional<QString>& errorText() const { return errorText_; }
  // The verdict shown: valid only when the answer succeeded and says so.
  [[nodiscard]] bool verdictValid() const;

 protected:
  void render() override;

 private:
  DocumentOperations& gateway_;
  std::shared_ptr<DocumentSpace> space_;
  std::optional<QString> file_;
  bool verifying_ = false;
  std::optional<PdfSignatureVerdict> response_;
  std::optional<QString> errorText_;

  QVBoxLayout* column_ = nullptr;
  QLabel* headerTitle_ = nullptr;
  QLabel* spaceRow_ = nullptr;
  QLabel* idRow_ = nullptr;
  QPushButton* fileButton_ = nullptr;
  ToolStartButton* verifyButton_ = nullptr;
  QLabel* hint_ = nullptr;
  QWidget* results_ = nullptr;
  SpaceSignatureStatusPanel* errorPanel_ = nullptr;
  SpaceSignatureStatusPanel* verdictPanel_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<SpaceSignatureTile>> tiles_;
};

}  // namespace features::document_tools
