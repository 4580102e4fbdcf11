#pragma once

// The file pickers every page opens. Qt's own (non-native) dialog answers the rows selected in its
// list, which it selects from the names typed into its name field as they are typed; a name whose
// row the list did not select (its folder still loading, a row toggled off) is dropped without a
// word. It also splits the field at every quote, so a file whose name holds one can neither be
// typed nor picked with others (its Open button just stays off), and a single-file pick given
// several names keeps the first. Here every name typed is answered, a name may hold quotes, and a
// pick the dialog cannot answer says why beside its buttons.
//
// Every picker App opens is made here. Qt's model guesses a file's type and icon from its content,
// and does so on the window's thread for a path typed into the name field: a special file (a pipe,
// a device, a file of /proc) held the window for good. Here types and icons come from names only,
// special files are not listed, and a typed one is refused with its reason.

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QWidget;

namespace core::widgets {

// The names typed into a picker's field: the bare text as one name when no quote starts it, else
// each name between quotes, where a quote inside a name is one not followed by a space or the end
// unless that closes a name that exists in `folder`.
[[nodiscard]] QStringList typedFileNames(const QString& text, const QString& folder = {});

// Every name typed into the dialog's name field, in the typed order, each once, taken in the
// dialog's folder; the files its list selected when nothing is typed.
[[nodiscard]] QStringList chosenFiles(const QFileDialog& dialog);

// What every picker of App is given before it lists a folder: types and icons by name only, no
// special file listed. Then it is opened at `start`: a folder, or a proposed path (its folder opened,
// its name selected); empty: the folder a picker chose last, else the working folder.
void prepareFileDialog(QFileDialog& dialog, const QString& start = {});
// A Qt dialog so prepared, for a page that keeps its own dialog open; deleted with its parent.
[[nodiscard]] QFileDialog* newFileDialog(QWidget* parent, const QString& title, const QString& start = {},
                                         const QString& filter = {});

// Qt's dialog with the names read as above: its Open button follows what it can answer and a
// line under the list says why it cannot.
class FilePickDialog final : public QFileDialog {
  Q_OBJECT

 public:
  FilePickDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter, FileMode mode);

  // Why the typed names cannot be answered now; empty when they can.
  [[nodiscard]] QString refusal() const;
  [[nodiscard]] QStringList answer() const;

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void follow();

  QLabel* hint_ = nullptr;
  QObject* guard_ = nullptr;
};

// QFileDialog::getOpenFileNames with the answer of chosenFiles; empty when cancelled.
[[nodiscard]] QStringList pickExistingFiles(QWidget* parent, const QString& title, const QString& folder = {},
                                            const QString& filter = {});
// QFileDialog::getOpenFileName that never keeps one of several typed names: it says it takes one.
[[nodiscard]] QString pickExistingFile(QWidget* parent, const QString& title, const QString& folder = {},
                                       const QString& filter = {});
// QFileDialog::getExistingDirectory; empty when cancelled.
[[nodiscard]] QString pickExistingFolder(QWidget* parent, const QString& title = {}, const QString& folder = {});
// QFileDialog::getSaveFileName: `start` is a folder or a proposed path (its folder opened, its name
// selected); empty when cancelled.
[[nodiscard]] QString pickSaveFile(QWidget* parent, const QString& title, const QString& start = {},
                                   const QString& filter = {}, QFileDialog::Options options = {});

}  // namespace core::widgets
