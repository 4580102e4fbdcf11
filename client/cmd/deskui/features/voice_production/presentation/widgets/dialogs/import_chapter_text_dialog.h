#pragma once

// Sends a chapter text, typed, pasted or read from a .txt or .md file, to the node agent: it
// replaces the chapter's lines, is appended to them, or is kept as the chapter's raw draft only.

#include "core/widgets/responsive_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace core::widgets {
class AppTextField;
class BusyButton;
}

namespace features::voice_production {

class ImportChapterTextDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  ImportChapterTextDialog(QWidget* parent, QString projectId, QString chapterId, std::function<void()> onImported);

  void setMode(const QString& mode);
  [[nodiscard]] const QString& mode() const { return mode_; }
  // Reads the file off the Qt thread; a newer read wins.
  QCoro::Task<void> readFile(QString path);
  QCoro::Task<void> doImport();

  QPlainTextEdit* text = nullptr;
  core::widgets::AppTextField* defaultRole = nullptr;
  core::widgets::BusyButton* import = nullptr;
  QList<QPushButton*> modes;

 private:
  ImportChapterTextDialog(QWidget* parent, QString projectId, QString chapterId, std::function<void()> onImported,
                          QWidget* content);
  void refresh();

  QString projectId_;
  QString chapterId_;
  std::function<void()> onImported_;
  QString mode_ = QStringLiteral("replace");
  QString fileName_;
  QWidget* fileChip_ = nullptr;
  QWidget* roleRow_ = nullptr;
  QWidget* hint_ = nullptr;
  int readNumber_ = 0;
};

void openImportChapterTextDialog(QWidget* context, QString projectId, QString chapterId, std::function<void()> onImported);

}  // namespace features::voice_production
