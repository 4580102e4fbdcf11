#pragma once

// The multi-file picker every tool opens. Qt's own (non-native) dialog answers the rows selected in
// its list, which it selects from the names typed into its name field as they are typed; a name
// whose row the list did not select (its folder still loading, a row toggled off) is dropped
// without a word. Every name typed is answered here too, so that a page lists or names each file
// the user chose.

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace core::widgets {

// The dialog's selected files and every name typed into its name field ("a.png" "b.png" or one
// bare name), in the typed order first, each once; a name is taken in the dialog's folder.
[[nodiscard]] QStringList chosenFiles(const QFileDialog& dialog);

// QFileDialog::getOpenFileNames with the answer of chosenFiles; empty when cancelled.
[[nodiscard]] QStringList pickExistingFiles(QWidget* parent, const QString& title, const QString& folder = {},
                                            const QString& filter = {});

}  // namespace core::widgets
