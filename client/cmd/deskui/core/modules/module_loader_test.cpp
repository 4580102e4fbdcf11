#include "core/modules/module_loader.h"

#include "core/modules/module_loader_test_module.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace core::modules {
namespace {

constexpr ModuleIdentity kTestModule{.fileName = "libcorvane_test_module.so",
                                 .entryName = "corvane_test_module",
                                 .title = "test module",
                                 .abiVersion = kTestModuleAbiVersion};

QString builtModule() { return QStringLiteral(CORVANE_TEST_MODULE_PATH); }

QString loadFailure(const ModuleIdentity& identity, const QStringList& candidates) {
  try {
    (void)loadModuleNow(identity, candidates);
  } catch (const ModuleUnavailableError& e) {
    return e.message();
  }
  return {};
}

// Every way of not having the module gives an error that names the module and the reason.
TEST(ModuleLoader, AModuleThatCannotBeHadIsAClearError) {
  QTemporaryDir dir;
  const QString notALibrary = QDir(dir.path()).filePath(QStringLiteral("libcorvane_test_module.so"));
  QFile file(notALibrary);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a library");
  file.close();
  ModuleIdentity otherEntry = kTestModule;
  otherEntry.entryName = "corvane_other_module";
  ModuleIdentity otherVersion = kTestModule;
  otherVersion.abiVersion = kTestModuleAbiVersion + 1;

  struct Case {
    const char* name;
    ModuleIdentity identity;
    QStringList candidates;
    QString expected;
  };
  const QList<Case> cases{
      {"missing", kTestModule, {QDir(dir.path()).filePath(QStringLiteral("absent.so"))},
       QStringLiteral("the test module (libcorvane_test_module.so) was not found beside the program")},
      {"not a library", kTestModule, {notALibrary}, QStringLiteral("the test module could not be loaded: ")},
      {"no entry", otherEntry, {builtModule()},
       QStringLiteral("the test module could not be loaded: ") + builtModule() +
           QStringLiteral(": not the test module of this build")},
      {"another version", otherVersion, {builtModule()},
       QStringLiteral("the test module could not be loaded: ") + builtModule() +
           QStringLiteral(": not the test module of this build")},
  };
  for (const auto& c : cases) {
    const QString failure = loadFailure(c.identity, c.candidates);
    EXPECT_TRUE(failure.contains(c.expected)) << c.name << ": " << failure.toStdString();
  }
  EXPECT_TRUE(loadFailure(kTestModule, {notALibrary}).contains(notALibrary)) << "dlopen's reason names the file";
}

// The first candidate that answers is taken; the ones before it that do not are passed over.
TEST(ModuleLoader, LoadsTheFirstCandidateThatAnswersItsTable) {
  QTemporaryDir dir;
  const QStringList candidates{QDir(dir.path()).filePath(QStringLiteral("absent.so")), builtModule()};
  const auto* table = static_cast<const TestModuleTable*>(loadModuleNow(kTestModule, candidates));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->answer, 42);
}

// The program's own folder is a candidate, so the lazy module finds the module beside the test and
// keeps it; a module of another name stays a clear error on every call.
TEST(ModuleLoader, LazyModuleLoadsOnceFromBesideTheProgram) {
  LazyModule<TestModuleTable> module(kTestModule);
  EXPECT_FALSE(module.isLoaded());
  const TestModuleTable& table = module.table();
  EXPECT_TRUE(module.isLoaded());
  EXPECT_EQ(&module.table(), &table);
  EXPECT_EQ(table.answer, 42);

  ModuleIdentity absent = kTestModule;
  absent.fileName = "libcorvane_absent_module.so";
  LazyModule<TestModuleTable> missing(absent);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW((void)missing.table(), ModuleUnavailableError);
  }
  EXPECT_FALSE(missing.isLoaded());
}

}  // namespace
}  // namespace core::modules
