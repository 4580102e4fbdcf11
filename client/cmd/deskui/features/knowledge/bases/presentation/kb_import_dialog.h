#pragma once

// Adding documents to one knowledge base: the node agent's capacity, a drop zone with file and
// folder pickers, the list of files waiting (selectable), and the import itself. The processing
// consent comes first: no path is sent before it holds. The dialog closes once the import is
// authorised; the submission then runs on and reports through the app-wide messages.

#include "core/state/consumer.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/keyed_list_model.h"
#include "features/knowledge/bases/domain/import_upload_service.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <functional>

class QCheckBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace features::knowledge_base {

// The native pickers and the folder listing, replaceable in tests. Empty picks mean cancelled.
struct ImportPickers final {
  std::function<QStringList(QWidget*)> pickFiles;
  std::function<QString(QWidget*)> pickFolder;
  ImportPathScanner scan;
};
ImportPickers& importPickers();

// Asks the user about this one import's remote processing; true approves. A tap outside does
// not close it.
QCoro::Task<bool> showImportDataProcessingConsentDialog(QWidget* context, QList<ImportDataProcessingTarget> targets);

// The consent of one import as the dialog needs it: true when the import may start. A failure
// tells the user that nothing was imported.
QCoro::Task<bool> requestImportConsent(QWidget* context, QString knowledgeBaseId, QString operationId);

class ImportDropZone final : public QFrame {
  Q_OBJECT

 public:
  explicit ImportDropZone(QWidget* parent = nullptr);
  void setScanning(bool scanning);
  [[nodiscard]] bool dragOver() const { return drag_.dragging(); }

 signals:
  void pickFiles();
  void pickFolder();
  void pathsDropped(QStringList paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void press();
  void refresh();

  bool scanning_ = false;
  core::widgets::FileDragTracker drag_{core::widgets::DragCarries::urls, [this](bool) { refresh(); }};
  QWidget* scanningPart_ = nullptr;
  QLabel* scanningText_ = nullptr;
  QWidget* idlePart_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* formats_ = nullptr;
  QPushButton* pickFiles_ = nullptr;
  QPushButton* pickFolder_ = nullptr;
};

class KBImportDialog final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  KBImportDialog(QString knowledgeBaseId, QString knowledgeBaseName, QWidget* parent = nullptr);

  [[nodiscard]] const QList<PendingFile>& files() const { return files_; }
  [[nodiscard]] bool scanning() const { return scanning_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
  [[nodiscard]] QPushButton* importButton() const { return import_; }
  [[nodiscard]] ImportDropZone* dropZone() const { return zone_; }
  [[nodiscard]] QListView* fileList() const { return list_; }

  // Lists the importable files under the paths (folders recursively, links inside them not followed).
  QCoro::Task<void> scanPathsToList(QStringList paths);
  // The same for the picker's answer, naming a chosen file that is not listed.
  QCoro::Task<void> listPickedFiles(QStringList paths);
  // Folders among them: the whole drop goes as one folder import; else the files are listed.
  QCoro::Task<void> handleDroppedPaths(QStringList paths);
  QCoro::Task<void> startUploadSelected();
  QCoro::Task<void> startFolderImport(QStringList paths);
  void setAllSelected(bool selected);
  void toggle(int index);
  void removeSelected();
  void clearAll();

 signals:
  void closeRequested();

 protected:
  void updateView() override;

 private:
  void setupCapacity();
  void setupList();
  void showCapacity();
  void refreshList();
  void refreshActions();
  QCoro::Task<void> runImport(ImportSource source, QList<PendingFile> files, QStringList directories);

  QString knowledgeBaseId_;
  QString knowledgeBaseName_;
  QList<PendingFile> files_;
  bool scanning_ = false;
  bool importing_ = false;
  Texts texts_;
  QWidget* capacity_ = nullptr;
  QProgressBar* capacityLoading_ = nullptr;
  QLabel* capacityError_ = nullptr;
  QWidget* capacityCard_ = nullptr;
  QLabel* capacityText_ = nullptr;
  ImportDropZone* zone_ = nullptr;
  QLabel* scanError_ = nullptr;
  QWidget* listBox_ = nullptr;
  QCheckBox* all_ = nullptr;
  QLabel* selectedText_ = nullptr;
  QLabel* selectedSize_ = nullptr;
  QToolButton* removeSelected_ = nullptr;
  QToolButton* clear_ = nullptr;
  QListView* list_ = nullptr;
  core::widgets::KeyedListModel<PendingFile>* model_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* import_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

// Opens the dialog over context's window and completes once it closed.
QCoro::Task<void> showKBImportDialog(QWidget* context, QString knowledgeBaseId, QString knowledgeBaseName);

}  // namespace features::knowledge_base
