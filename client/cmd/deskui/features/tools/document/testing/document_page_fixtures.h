#pragma once

// What the page tests and the render gallery of the document tools share: file dialogs that answer
// from a script and record what they were asked, and documents that look like a user's own (a
// report with headings, text, tables and charts; photos; texts in Chinese and English).

#include "features/tools/document/presentation/widgets/document_file_dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::document_tools::testing {

// Answers each kind of dialog from its queue, in order; an empty queue answers as a cancel.
class ScriptedFileDialogs final : public DocumentFileDialogs {
 public:
  struct Asked {
    QString kind;  // "open", "folder" or "save"
    QString title;
    QStringList extensions;
    bool multiple = false;
    QString suggestedName;
    QString initialFolder;
    bool confirmOverwrite = false;
  };

  QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions, bool multiple) override;
  std::optional<QString> pickFolder(QWidget* parent, const QString& title) override;
  std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                  const QStringList& extensions, const QString& initialFolder, bool confirmOverwrite) override;

  QList<QStringList> openAnswers;
  QList<std::optional<QString>> folderAnswers;
  QList<std::optional<QString>> saveAnswers;
  QList<Asked> asked;
};

// A PDF of `pages` A4 pages laid out like a report: a header band, a heading per page, paragraphs,
// and a table or a bar chart on some pages, the page number in the footer.
void writeReportPdf(const QString& path, int pages, const QString& title);
// A photo-like picture (sky, hills, sun) in the given colours.
void writePhoto(const QString& path, int width, int height, const char* format, int hue);

struct GalleryFiles final {
  QStringList images;
  QString cutImage;  // a JPEG copy that stopped at 60 %, given its end marker back
  QStringList mergePdfs;
  QString reportPdf;
  QString brokenPdf;  // named like a PDF, but none
  QString lostPagePdf;  // eight pages, the third's kid naming no object
  QString outputFolder;
};
// The documents of the gallery, written under dir.
[[nodiscard]] GalleryFiles writeGalleryFiles(const QString& dir);

[[nodiscard]] QString galleryChinesePoem();
[[nodiscard]] QString galleryEnglishIdentifiers();
[[nodiscard]] QString galleryDiffLeft(bool english);
[[nodiscard]] QString galleryDiffRight(bool english);
[[nodiscard]] QString galleryArticle(bool english);

}  // namespace features::document_tools::testing
