#include "core/update/update_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTest>

namespace core::update::testing {

void writeText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Replaced, not written in place: the file may be a program that is still running.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

void writeScript(const QString& path, const QString& body) {
  writeText(path, "#!/bin/sh\n" + body.toUtf8() + "\n");
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup);
}

QByteArray readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool waitFor(const std::function<bool()>& pred, int limitMs) { return QTest::qWaitFor(pred, limitMs); }

}  // namespace core::update::testing
