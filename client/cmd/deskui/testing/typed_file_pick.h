#pragma once

// Qt's own file dialog answered as a user who typed several names into its name field while its
// list left some of their rows unselected (their folder still loading, a row toggled off). What Qt
// alone answers then lacks those names; a page's picker answers all of them.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "testing/qt_print.h"

namespace deskui_testing {

class TypedFilePick final {
 public:
  // Empty files of these names in a folder of their own.
  explicit TypedFilePick(QStringList names) : names_(std::move(names)) {
    for (const QString& name : names_) {
      QFile file(dir_.filePath(name));
      (void)file.open(QIODevice::WriteOnly);
    }
  }

  // The next modal file dialog opens at the folder, gets every name typed into its field, loses
  // the selection of the rows of `unselected` and is accepted. Given up after five seconds.
  void answerNextDialog(QStringList unselected) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, tries, unselected] {
      QPointer<QFileDialog> dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog.isNull()) {
        if (++*tries > 500) poll->deleteLater();
        return;
      }
      poll->stop();
      poll->deleteLater();
      answer(dialog, unselected);
    });
    poll->start();
  }

  // Every name in the folder, in the typed order.
  [[nodiscard]] QStringList paths() const {
    QStringList out;
    for (const QString& name : names_) out.append(dir_.filePath(name));
    return out;
  }

 private:
  void answer(const QPointer<QFileDialog>& dialog, const QStringList& unselected) {
    dialog->setDirectory(dir_.path());
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (list == nullptr || field == nullptr) {
      dialog->reject();
      return;
    }
    (void)QTest::qWaitFor([&] { return dialog && list->model()->rowCount(list->rootIndex()) >= names_.size(); }, 2000);
    if (!dialog) return;
    QString typed;
    for (const QString& name : names_) typed += QLatin1Char('"') + name + QStringLiteral("\" ");
    field->setFocus();
    QTest::keyClicks(field, typed);
    for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
      if (unselected.contains(row.data().toString())) {
        list->selectionModel()->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
      }
    }
    // Pressed as the user presses it; the dialog's own check of the answer runs.
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* open = buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (open != nullptr) {
      open->click();
    } else {
      static_cast<QDialog*>(dialog.data())->accept();
    }
  }

  QTemporaryDir dir_;
  QStringList names_;
};

}  // namespace deskui_testing
