/*
 * Turns a module's file name into paths to try, and a list of such paths into the address of the
 * module's table. Each existing path is opened with dlopen, its entry function is looked up and
 * called, and the version at the start of the answered table is compared. The first match is
 * returned at once; reasons from the paths that fail are gathered and thrown together as one
 * ModuleUnavailableError.
 */
#include "core/modules/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace core::modules {

namespace {

using ModuleEntry = const void* (*)();

// The program's folder without a QCoreApplication too (the build's generators, worker threads
// before the application exists).
QString programFolder() {
  if (QCoreApplication::instance() != nullptr) {
    return QCoreApplication::applicationDirPath();
  }
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace

ModuleUnavailableError::ModuleUnavailableError(const QString& message) : std::runtime_error(message.toStdString()) {}

QStringList moduleCandidates(const char* fileName) {
  const QString name = QString::fromUtf8(fileName);
  QStringList candidates;
  const QString folder = programFolder();
  if (!folder.isEmpty()) {
    candidates.append(QDir(folder).filePath(name));
  }
#ifdef CORVANE_MODULE_DIR
  const QString built = QDir(QStringLiteral(CORVANE_MODULE_DIR)).filePath(name);
  // A program run from the build's own folder gets the same path twice; one entry keeps a failure
  // from being listed twice.
  if (!candidates.contains(built)) {
    candidates.append(built);
  }
#endif
  return candidates;
}

const void* loadModuleNow(const ModuleIdentity& identity, const QStringList& candidates) {
  const QString title = QString::fromUtf8(identity.title);
  QStringList failures;
  for (const QString& path : candidates) {
    // An absent file leaves no entry in failures, so an empty list after the loop means that no
    // candidate existed.
    if (!QFileInfo::exists(path)) {
      continue;
    }
    // RTLD_NOW makes an unresolved function fail here, with a reason from dlerror, instead of at a
    // later call.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = dlerror();
      failures.append(reason != nullptr ? QString::fromLocal8Bit(reason) : path);
      continue;
    }
    const auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, identity.entryName));
    const void* table = entry != nullptr ? entry() : nullptr;
    // Only the leading unsigned is read before the versions agree, since the rest of the layout
    // depends on it.
    if (table == nullptr || *static_cast<const unsigned*>(table) != identity.abiVersion) {
      failures.append(path + QStringLiteral(": not the %1 of this build").arg(title));
      continue;
    }
    // The handle is not closed: the table lies inside the library and must outlive this call.
    return table;
  }
  if (failures.isEmpty()) {
    throw ModuleUnavailableError(QStringLiteral("the %1 (%2) was not found beside the program")
                                     .arg(title, QString::fromUtf8(identity.fileName)));
  }
  throw ModuleUnavailableError(QStringLiteral("the %1 could not be loaded: ").arg(title) +
                               failures.join(QStringLiteral("; ")));
}

}  // namespace core::modules
