// The dictionary operations against the fake node agent: the streamed import cut exactly as
// `split -b 262144` cuts the file (and reassembling to the same sha256), imports of text files,
// the export through a temporary file, and the texts and space of the edit operations.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <map>

#include <sys/stat.h>

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/persistence/preferences_store.h"
#include "core/startup/window_state_service.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/operations/dictionary_text_parsing.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"

namespace features::plugin_manager::analysis {
namespace {

using core::connection::testing::FakeNodeAgentProcess;

// The trailing slash matters: facadeMethod() only appends the method name, so "AddStopwords"
// becomes the full gRPC path ".../AnalysisDictionaryFacadeService/AddStopwords". That path is both
// the key of a scripted answer and the key under which the agent's recorded requests are looked
// up, so the two have to be built the same way.
constexpr char kDictionaryFacade[] = "/vantrel.facade.analysis.AnalysisDictionaryFacadeService/";
QString facadeMethod(const char* method) { return QString::fromLatin1(kDictionaryFacade) + QLatin1String(method); }
// A list with one rule that has no "times", so it answers each call to its method, however many a
// test makes: the streaming test below sends four imports against a single reply().
QJsonArray reply(const QJsonObject& response) { return QJsonArray{QJsonObject{{"response", response}}}; }

// The output of a command line, or an empty text when it fails.
QString commandOutput(const QString& program, const QStringList& arguments, const QString& workingDir = {}) {
  QProcess process;
  if (!workingDir.isEmpty()) {
    process.setWorkingDirectory(workingDir);
  }
  process.start(program, arguments);
  // A program that cannot be started, one that runs longer than 30 seconds and one that exits with
  // a code other than 0 give the same empty text. A command that succeeds without printing looks
  // like a failure too, so callers need one that prints something.
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The fixture puts a real connector and a provider container in front of the fake agent process. A
// test first calls start() with its scripted answers, then runs operations through operations(),
// and checks both sides: state() for what the user would be told and agent.requests() for what was
// sent.
class DictionaryWire : public ::testing::Test {
 protected:
  // To be called before operations() or state(), which go through the scope made here. The default
  // space is padded with blanks on purpose: requests are expected to carry "team-1", so a test
  // that compares spaceId also checks the trimming. The ASSERT inside ends only this helper, not
  // the test that called it.
  void start(const QJsonObject& methods, const QString& space = QStringLiteral("  team-1 ")) {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    const QJsonObject scenario{
        {"machineId", "m"}, {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}}, {"methods", methods}};
    ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
    // The connector finds the agent through the files in its data directory, so the agent must
    // have been started before this line.
    connector =
        std::make_unique<core::connection::NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
    core::async::blockingWait(connector->initialize());
    // The container receives the connector as a plain pointer and does not own it; the fixture
    // does. The space is overridden as well, so no test depends on an account or a stored choice.
    scope = std::make_unique<testing::PluginSettingsTestScope>(std::vector<core::state::Override>{
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get()),
        features::identity::activeSpaceIdProvider.overrideWithValue(space)});
  }
  // A reference to the notifier in the container, while state() below returns a copy. After an
  // operation a test has to call state() again, since a copy taken earlier would not show the new
  // message or error.
  DictionaryOperationNotifier& operations() { return scope->container.read(dictionaryOperationProvider.notifier()); }
  DictionaryOperationState state() { return scope->container.read(dictionaryOperationProvider); }
  // The QFile is closed when the function returns, so the bytes are on file before the path is
  // used. Writing the same name again truncates the earlier file, which is how "joined.bin" is
  // reused in each round of the streaming test. EXPECT is used because ASSERT does not compile in
  // a function that returns a value.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // The order of these members is the order of teardown reversed: the scope goes first, while the
  // connector it points to still exists, then the connector, then the agent process, and the
  // temporary directory last. Moving the scope above the connector would leave the container with
  // a dangling pointer during teardown.
  QTemporaryDir files;
  FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
  std::unique_ptr<testing::PluginSettingsTestScope> scope;
};

TEST_F(DictionaryWire, ACustomDictionaryIsStreamedInTheBlocksOfSplitAndReassemblesToTheSameBytes) {
  start(QJsonObject{{facadeMethod("ImportDictionary"), reply(QJsonObject{{"importedCount", 7}})}});
  // Lines of UTF-8 text whose three-byte characters fall across the block boundaries (an empty file
  // holds no entry: it is refused before anything is sent).
  const std::vector<qsizetype> sizes{1, 262144, 262145, 2 * 262144 + 1000};
  // The sizes sit around the block size: 1 and 262144 bytes give one block, 262145 gives a full
  // block and one of a single byte, and 525288 gives two full blocks and one of 1000 bytes.
  for (std::size_t round = 0; round < sizes.size(); ++round) {
    const qsizetype size = sizes[round];
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
      // The three-byte character is added only while three bytes still fit, so the text ends at
      // exactly the wanted size and never inside a character. A line end is never the first byte,
      // so even the one-byte file holds an entry and is not refused as empty.
      if (size - bytes.size() >= 3 && QRandomGenerator::global()->bounded(2) == 0) {
        bytes += QStringLiteral("词").toUtf8();
      } else if (!bytes.isEmpty() && QRandomGenerator::global()->bounded(16) == 0) {
        bytes += '\n';
      } else {
        bytes += static_cast<char>('a' + QRandomGenerator::global()->bounded(26));
      }
    }
    const QString path = writeFile(QStringLiteral("dict-%1.bin").arg(size), bytes);
    core::async::blockingWait(operations().importDictionary(path, QStringLiteral("zh")));
    ASSERT_TRUE(state().message.has_value()) << size;
    // The 7 is the count in the scripted answer, not a count of the lines in the file: the message
    // repeats what the node agent reported.
    EXPECT_TRUE(state().message->contains(QStringLiteral("7"))) << size;

    const auto calls = agent.requests(facadeMethod("ImportDictionary"));
    // The rounds share one agent whose request log keeps growing, hence round + 1 calls, with this
    // round's call at the back. The body of a streamed call is the array of its messages: the meta
    // message first, then one message for each block.
    ASSERT_EQ(calls.size(), round + 1);
    const auto messages = calls.back().value("body").toArray();
    ASSERT_GE(messages.size(), 1);
    const auto meta = messages[0].toObject().value("meta").toObject();
    EXPECT_EQ(meta.value("spaceId").toString(), QStringLiteral("team-1"));
    EXPECT_EQ(meta.value("language").toString(), QStringLiteral("zh"));
    EXPECT_TRUE(meta.value("merge").toBool());
    EXPECT_EQ(meta.value("fileName").toString(), QStringLiteral("dict-%1.bin").arg(size));
    // Protobuf's JSON form writes 64-bit integers as strings, so the size is read with toString()
    // and then converted; toInteger() on the value would give 0.
    EXPECT_EQ(meta.value("totalBytes").toString().toLongLong(), size);
    // No dictionary name was passed to the import, so none was created and there is no id to send.
    EXPECT_FALSE(meta.contains("dictionaryId"));

    // The blocks that split cuts the same file into.
    QTemporaryDir pieces;
    // split prints nothing when it succeeds, which commandOutput() could not tell from a failure;
    // the echo supplies the output. The command runs in the directory of the pieces, so the parts
    // land there and nothing else does.
    ASSERT_FALSE(commandOutput(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("split -b 262144 '%1' part. && echo ok").arg(path)},
                               pieces.path())
                     .isEmpty());
    // Sorting by name gives the order of the blocks, because split names its parts with rising
    // suffixes: part.aa, part.ab, part.ac.
    const auto parts = QDir(pieces.path()).entryInfoList(QDir::Files, QDir::Name);
    // One message more than there are parts, for the meta message: the file of 525288 bytes is cut
    // into 3 parts and takes 4 messages.
    ASSERT_EQ(messages.size() - 1, parts.size()) << size;
    QByteArray joined;
    for (qsizetype i = 1; i < messages.size(); ++i) {
      const auto message = messages[i].toObject();
      EXPECT_FALSE(message.contains("meta"));
      // Protobuf's JSON form may leave out a field that holds its default, so the first block can
      // arrive without a chunkIndex. The fallback "0" reads it as index 0; message i carries block
      // i - 1 because message 0 is the meta.
      EXPECT_EQ(message.value("chunkIndex").toString(QStringLiteral("0")).toLongLong(), i - 1);
      // Bytes fields are base64 in protobuf's JSON form, so the text is decoded before its size is
      // compared with the part's.
      const QByteArray chunk = QByteArray::fromBase64(message.value("contentChunk").toString().toLatin1());
      EXPECT_EQ(chunk.size(), parts[i - 1].size()) << size << " block " << i - 1;
      joined += chunk;
    }
    // sha256sum prints the digest, blanks and the path; the section before the first blank is the
    // digest alone. Without the cut the two outputs would differ by their paths even for equal
    // bytes.
    const QString fileSum = commandOutput(QStringLiteral("sha256sum"), {path}).section(QLatin1Char(' '), 0, 0);
    const QString joinedPath = writeFile(QStringLiteral("joined.bin"), joined);
    const QString joinedSum = commandOutput(QStringLiteral("sha256sum"), {joinedPath}).section(QLatin1Char(' '), 0, 0);
    // If sha256sum could not run, both sums would be empty and the comparison below would pass
    // without having compared anything.
    ASSERT_FALSE(fileSum.isEmpty());
    EXPECT_EQ(joinedSum, fileSum) << size;
    // Clears this round's message, so the has_value() check of the next round can only be met by a
    // message from the next import.
    operations().clearMessage();
  }
}

TEST_F(DictionaryWire, EveryImportRefusesWhatIsNotUtf8OrCannotBeReadAndSaysWhyInPlainWords) {
  start(QJsonObject{{facadeMethod("ImportDictionary"), reply(QJsonObject{{"importedCount", 1}})},
                    {facadeMethod("UpsertDictionary"), reply(QJsonObject{{"dictionary", QJsonObject{{"id", "d-1"}}}})},
                    {facadeMethod("AddStopwords"), reply(QJsonObject{{"addedCount", 1}})},
                    {facadeMethod("UpsertSynonymGroup"), reply(QJsonObject{})}});
  // The byte E9 is "é" in Latin-1, but in UTF-8 it opens a three-byte character, and the line end
  // after it is no continuation byte. The second file keeps 4 of the 6 bytes of its two
  // characters: one whole character and the first byte of the next.
  const QString latin = writeFile(QStringLiteral("latin1.txt"), QByteArray("caf\xe9\n"));
  // A character cut off at the end is not UTF-8 either.
  const QString cut = writeFile(QStringLiteral("cut.txt"), QStringLiteral("机器").toUtf8().left(4));
  // Only the path is built and no file is written, so the import meets a file that does not exist.
  const QString missing = files.filePath(QStringLiteral("gone.txt"));
  // Opens, then fails to read.
  const QString unreadable = QStringLiteral("/proc/self/mem");
  // One refused import. A name asks for a new dictionary to be created for the entries; nullopt
  // imports without creating one.
  struct Case {
    QString path;
    DictionaryType type;
    std::optional<QString> name;
    QString error;
  };
  const QString notUtf8 = QStringLiteral("导入失败：文件不是 UTF-8 编码的纯文本");
  // The dictionary, stopword and synonym imports each appear, since a refusal must not depend on
  // the type. /proc/self/mem can be opened by its own process, but a read from offset 0 fails
  // because nothing is mapped there; that reaches the error path of the read rather than the one
  // of the open.
  const std::vector<Case> cases{
      {latin, DictionaryType::user, std::nullopt, notUtf8},
      {cut, DictionaryType::user, QStringLiteral("新词典"), notUtf8},
      {missing, DictionaryType::user, std::nullopt, QStringLiteral("文件不存在：") + missing},
      {unreadable, DictionaryType::user, std::nullopt, QStringLiteral("读取文件失败：") + unreadable},
      {missing, DictionaryType::stopword, std::nullopt, QStringLiteral("文件不存在：") + missing},
      {unreadable, DictionaryType::synonym, std::nullopt, QStringLiteral("读取文件失败：") + unreadable},
  };
  for (const auto& c : cases) {
    core::async::blockingWait(operations().importDictionary(c.path, QStringLiteral("zh"), c.type, c.name));
    EXPECT_EQ(state().error, c.error) << c.path.toStdString();
    // Another file is what helps, not the general "按提示处理后再试一次".
    EXPECT_EQ(state().errorNextStep, core::feedback::LocalNextStep::chooseAnotherFile) << c.path.toStdString();
    EXPECT_FALSE(state().message.has_value());
  }
  // Nothing reached the node agent, not even the dictionary a named import creates.
  for (const char* method : {"ImportDictionary", "UpsertDictionary", "AddStopwords", "UpsertSynonymGroup"}) {
    // The agent is scripted to answer these methods with success, so a request that slipped
    // through would be recorded here and would also have left a success message above.
    EXPECT_TRUE(agent.requests(facadeMethod(method)).empty()) << method;
  }
  // An export whose folder cannot be made names that folder, not the node agent.
  const QString blocker = writeFile(QStringLiteral("plain-file"), "x");
  // The folder asked for lies below a plain file, so it cannot be created, whatever rights the
  // user running the test has.
  core::async::blockingWait(
      operations().exportDictionary(QStringLiteral("d-1"), QStringLiteral("zh"), blocker + QStringLiteral("/sub/out.txt")));
  ASSERT_TRUE(state().error.has_value());
  EXPECT_TRUE(state().error->contains(blocker)) << state().error->toStdString();
  // "VT-" begins the codes shown for failures the node agent reports, such as VT-2000 in the tests
  // below. This failure is local, so it must not look like one of those, and trying again with the
  // same path would fail the same way.
  EXPECT_FALSE(state().error->contains(QStringLiteral("VT-")));
  EXPECT_NE(state().errorNextStep, core::feedback::LocalNextStep::retry);
}

// A file is checked before anything of it is sent, the dictionary a named import would create
// included: its size (read from the file system, not the file), text without control characters,
// lines of at most the limit, at least one entry. Each refusal says which, and where.
TEST_F(DictionaryWire, AnImportFileIsCheckedBeforeItIsSentAndEachRefusalSaysWhy) {
  // The answers are again scripted as successes, so a file that got past the checks would show up
  // twice: as a success message and as a recorded request.
  start(QJsonObject{{facadeMethod("ImportDictionary"), reply(QJsonObject{{"importedCount", 2}})},
                    {facadeMethod("UpsertDictionary"), reply(QJsonObject{{"dictionary", QJsonObject{{"id", "d-1"}}}})},
                    {facadeMethod("AddStopwords"), reply(QJsonObject{{"addedCount", 1}})},
                    {facadeMethod("UpsertSynonymGroup"), reply(QJsonObject{})}});
  const QString huge = writeFile(QStringLiteral("huge.txt"), {});
  ASSERT_TRUE(QFile::resize(huge, 300LL * 1024 * 1024));  // sparse: nothing to read but its size
  const QString pipe = files.filePath(QStringLiteral("pipe.txt"));
  // Opening a pipe for reading blocks until something opens it for writing, and nothing here does.
  // The import therefore has to look at the kind of file before it opens it, or this test would
  // hang instead of failing.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // Each row breaks one rule and expects the text for that rule, with the number of the line where
  // there is one. The sizes use 1024-based units: 300 * 1024 * 1024 bytes is reported as 300.0 MB
  // against a limit of 256.0 MB.
  const struct {
    QString path;
    DictionaryType type;
    std::optional<QString> name;
    // Some rows are close calls. C2 85 is well-formed UTF-8 for U+0085, so only the control
    // character check can refuse it. The long line has 1025 bytes, one above the limit. In
    // comments.txt a byte order mark stands before the first #, and the line must still count as a
    // comment. The lines of single.txt hold one word each, which is text but no synonym group.
    QString error;
  } cases[] = {
      {huge, DictionaryType::user, QStringLiteral("新词典"), QStringLiteral("导入失败：文件有 300.0 MB，超过了导入上限 256.0 MB")},
      {writeFile(QStringLiteral("nul.txt"), QByteArray(4096, '\0')), DictionaryType::user, std::nullopt,
       QStringLiteral("导入失败：第 1 行含有控制字符（如 NUL），文件不是纯文本")},
      {writeFile(QStringLiteral("bell.txt"), QByteArray("机器学习\n深度\x07学习\n")), DictionaryType::stopword, std::nullopt,
       QStringLiteral("导入失败：第 2 行含有控制字符（如 NUL），文件不是纯文本")},
      {writeFile(QStringLiteral("c1.txt"), QByteArray("电脑 计算机\n手机\xC2\x85移动电话\n")), DictionaryType::synonym,
       std::nullopt, QStringLiteral("导入失败：第 2 行含有控制字符（如 NUL），文件不是纯文本")},
      {writeFile(QStringLiteral("long.txt"), QByteArray("短\n") + QByteArray(1025, 'a') + '\n'), DictionaryType::user,
       QStringLiteral("新词典"), QStringLiteral("导入失败：第 2 行超过 1024 字节，每行只能有一个词条")},
      {writeFile(QStringLiteral("empty.txt"), {}), DictionaryType::user, QStringLiteral("新词典"),
       QStringLiteral("导入失败：文件中没有词条，只有空行或以 # 开头的注释")},
      {writeFile(QStringLiteral("comments.txt"), QByteArray("\xEF\xBB\xBF# 注释\n\n \t \r\n# 再一行\n")), DictionaryType::stopword,
       std::nullopt, QStringLiteral("导入失败：文件中没有词条，只有空行或以 # 开头的注释")},
      {writeFile(QStringLiteral("single.txt"), QByteArray("电脑\n手机\n")), DictionaryType::synonym, std::nullopt,
       QStringLiteral("导入失败：文件中没有同义词组，每行需要至少两个词")},
      {pipe, DictionaryType::user, std::nullopt, QStringLiteral("不是普通文件（文件夹、管道、设备或套接字），无法读取：") + pipe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    core::async::blockingWait(operations().importDictionary(c.path, QStringLiteral("zh"), c.type, c.name));
    EXPECT_EQ(state().error, c.error);
    EXPECT_EQ(state().errorNextStep, core::feedback::LocalNextStep::chooseAnotherFile);
    EXPECT_FALSE(state().message.has_value());
  }
  for (const char* method : {"ImportDictionary", "UpsertDictionary", "AddStopwords", "UpsertSynonymGroup"}) {
    // Checked after the whole table has run, so one early request from any row would show,
    // including a dictionary created for a named import that was then refused.
    EXPECT_TRUE(agent.requests(facadeMethod(method)).empty()) << method;
  }
  // A line of exactly the limit is an entry, its line end written either way.
  const QString edge = writeFile(QStringLiteral("edge.txt"), QByteArray(1024, 'a') + "\r\n词\r\n");
  // The first line is 1024 bytes of text followed by CR LF, 1026 bytes in all: the line end, with
  // its CR, does not count towards the limit. This is the counterpart to the line of 1025 bytes
  // refused above.
  core::async::blockingWait(operations().importDictionary(edge, QStringLiteral("zh")));
  EXPECT_EQ(state().message, QStringLiteral("导入成功：已导入 2 条词条"));
  // One call in the whole test, since the refused files before it sent none.
  EXPECT_EQ(agent.requests(facadeMethod("ImportDictionary")).size(), 1U);
}

// What the node agent answers it took is what is said: an import it took with nothing new says so,
// and is no failure.
TEST_F(DictionaryWire, AnImportThatBroughtNothingNewSaysSoAndIsNoFailure) {
  // Both counts are 0 and there is no error in the answers, which is what tells "nothing was new"
  // from a failure.
  start(QJsonObject{{facadeMethod("ImportDictionary"), reply(QJsonObject{{"importedCount", 0}})},
                    {facadeMethod("AddStopwords"), reply(QJsonObject{{"addedCount", 0}})}});
  // The file holds two valid entries, so the import passes the local checks and it is the agent's
  // count alone that leads to the "nothing new" text.
  const QString words = writeFile(QStringLiteral("words.txt"), "机器学习\n深度学习\n");
  const struct {
    DictionaryType type;
    const char* method;
    QString message;
  } cases[] = {
      {DictionaryType::user, "ImportDictionary", QStringLiteral("导入完成：文件中没有新的词条，词典保持原样")},
      {DictionaryType::stopword, "AddStopwords", QStringLiteral("导入完成：文件中的停用词都已存在，没有新增停用词")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    core::async::blockingWait(operations().importDictionary(words, QStringLiteral("zh"), c.type));
    // The two rows use different methods, so each has exactly one recorded call even though the
    // agent is shared between them.
    EXPECT_EQ(agent.requests(facadeMethod(c.method)).size(), 1U);
    EXPECT_EQ(state().message, c.message);
    EXPECT_FALSE(state().error.has_value());
  }
}

// The id in the answer to UpsertDictionary has to reach the meta message of the stream. That fixes
// the order: the import cannot start before the creation was answered.
TEST_F(DictionaryWire, ANamedImportCreatesTheDictionaryFirstAndStreamsIntoIt) {
  start(QJsonObject{
      {facadeMethod("UpsertDictionary"), reply(QJsonObject{{"dictionary", QJsonObject{{"id", "d-9"}, {"name", "术语"}}}})},
      {facadeMethod("ImportDictionary"), reply(QJsonObject{{"importedCount", 2}})}});
  const QString path = writeFile(QStringLiteral("terms.txt"), "机器学习\n深度学习\n");
  core::async::blockingWait(operations().importDictionary(path, QStringLiteral("zh"), DictionaryType::user,
                                                          QStringLiteral("术语")));
  const auto creates = agent.requests(facadeMethod("UpsertDictionary"));
  ASSERT_EQ(creates.size(), 1U);
  // The caller gives only a name; the description is a fixed text that the import adds to the
  // dictionary it creates.
  EXPECT_EQ(creates[0].value("body").toObject().value("description").toString(), QStringLiteral("导入的词典"));
  const auto meta =
      agent.requests(facadeMethod("ImportDictionary"))[0].value("body").toArray()[0].toObject().value("meta").toObject();
  // "d-9" occurs only in the scripted answer to UpsertDictionary, so finding it here shows that
  // the id was taken from that answer.
  EXPECT_EQ(meta.value("dictionaryId").toString(), QStringLiteral("d-9"));
  EXPECT_EQ(meta.value("name").toString(), QStringLiteral("术语"));
  EXPECT_EQ(state().message, QStringLiteral("导入成功：已导入 2 条词条"));
}

TEST_F(DictionaryWire, TheDemoWorkerKeepsWhatAnImportBringsAndCountsIt) {
  // A "live" rule has the agent work out its answer from the request instead of returning a fixed
  // response, so the count checked below is really derived from the streamed file.
  const QJsonArray live{QJsonObject{{"live", "analysis"}, {"options", QJsonObject{}}}};
  start(QJsonObject{{facadeMethod("UpsertDictionary"), live}, {facadeMethod("ImportDictionary"), live}});
  // Blocks of 256 KiB: the lines of the later blocks count too, not only the last message's.
  QByteArray text;
  // The loop stops just past 614400 bytes, which makes two full blocks of 262144 and a third of
  // about 90000. The running number makes each line different, so the count would stay the same
  // even if equal entries were merged.
  for (int i = 0; text.size() < 600 * 1024; ++i) {
    text += "词条" + QByteArray::number(i) + "\n";
  }
  // Each line ends with a line feed, the last one included, so the number of line feeds is the
  // number of entries.
  const int lines = static_cast<int>(text.count('\n'));
  const QString path = writeFile(QStringLiteral("terms.txt"), text);
  core::async::blockingWait(operations().importDictionary(path, QStringLiteral("zh"), DictionaryType::user,
                                                          QStringLiteral("术语")));
  EXPECT_EQ(state().message, QStringLiteral("导入成功：已导入 %1 条词条").arg(lines));
  const auto created = agent.requests(facadeMethod("UpsertDictionary"));
  ASSERT_EQ(created.size(), 1U);
}

// One import for the close test below. The method is the one whose answer is delayed and whose
// calls are counted; the file holds the bytes to import.
struct ClosedImport {
  // Used for the file name and as the suffix of the test name, so it has to be unique and made of
  // letters, digits or underscores, as GoogleTest requires of parameter names.
  const char* name;
  DictionaryType type;
  const char* method;
  QByteArray file;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as a dump of its bytes, pointers included.
void PrintTo(const ClosedImport& c, std::ostream* out) { *out << c.name; }

// DictionaryWire already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DictionaryImportClose : public DictionaryWire, public ::testing::WithParamInterface<ClosedImport> {};

// The import dialog closes before the import is sent; the window is closed while the node agent
// still holds its answer. The close waits for it and says so, App quits once the import ended, and
// what the file held is with the node agent.
TEST_P(DictionaryImportClose, AWindowClosedDuringAnImportWaitsForItAndTheImportIsKept) {
  const ClosedImport& c = GetParam();
  const QJsonObject live{{"live", "analysis"}, {"options", QJsonObject{}}};
  // A copy of the live rule with a delay: only the method under test is held back, which leaves
  // time to close the window while its answer is outstanding. The others answer at once, so the
  // dictionary for a named import is created without waiting.
  QJsonObject held = live;
  held.insert("delayMs", 400);
  QJsonObject methods;
  for (const char* method : {"UpsertDictionary", "ImportDictionary", "AddStopwords", "UpsertSynonymGroup",
                             "ListDictionaries", "GetStopwords", "ListSynonymGroups"}) {
    // The QLatin1String wrappers make this a comparison of the texts; comparing the two const
    // char* directly would compare addresses.
    methods.insert(facadeMethod(method), QJsonArray{QLatin1String(method) == QLatin1String(c.method) ? held : live});
  }
  start(methods);
  QWidget window;
  window.resize(400, 300);
  window.show();
  core::persistence::PreferencesStore store;
  core::startup::WindowStateService service;
  int quits = 0;
  QStringList told;
  // Collects the notices instead of showing them, and the quit callback below counts instead of
  // ending the process, so both can be compared after the fact.
  service.setTeller([&told](const QString& text) { told << text; });
  service.init(&window, store, core::startup::WindowStateService::CloseBehaviour::quit, [&quits] { ++quits; });

  const QString path = writeFile(QStringLiteral("%1.txt").arg(QString::fromLatin1(c.name)), c.file);
  // Not awaited on purpose. A QCoro task starts running when it is called and goes on until it
  // first has to wait, so the import is already under way when the window is closed in the next
  // statement. The task is kept and awaited further down. Only the dictionary import is given a
  // name; the other two types have no dictionary to create.
  auto import = operations().importDictionary(
      path, QStringLiteral("zh"), c.type, c.type == DictionaryType::user ? std::optional(QStringLiteral("术语")) : std::nullopt);
  // QWidget::close() returns false when the close event was ignored, which here means the window
  // stays open for the import.
  EXPECT_FALSE(window.close());
  core::async::drainEvents();
  EXPECT_TRUE(service.closeKept());
  // Still 0 after the pending events were handled: the close is remembered, as closeKept() says,
  // but must not quit while the answer is held.
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(told, QStringList{QStringLiteral("正在保存，保存结束后关闭")});
  core::async::blockingWait(import);
  // Handles the events that the end of the import left behind, so that the remembered close can go
  // through before the counter is read. Exactly one quit is expected, not one for the close and
  // another for the import.
  core::async::drainEvents();
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(state().error.has_value());

  // Waiting for the import must not send it a second time.
  EXPECT_EQ(agent.requests(facadeMethod(c.method)).size(), 1U);
  if (c.type == DictionaryType::user) {
    // Read back through the providers from the live agent, so this shows what was stored and not
    // merely what the notifier reported. The count 2 comes from the two lines of the file.
    const auto dictionaries =
        core::async::blockingWait(scope->container.read(dictionariesProvider(QStringLiteral("zh")).future()));
    ASSERT_EQ(dictionaries.size(), 1);
    EXPECT_EQ(dictionaries[0].name, QStringLiteral("术语"));
    EXPECT_EQ(dictionaries[0].entryCount, 2);
  } else if (c.type == DictionaryType::stopword) {
    const auto words = core::async::blockingWait(scope->container.read(stopwordsProvider(QStringLiteral("zh")).future()));
    // Looks for the two imported words rather than comparing the whole list, so further stopwords
    // in it do not matter.
    EXPECT_TRUE(words.contains(QStringLiteral("的")) && words.contains(QStringLiteral("了")));
  } else {
    const auto groups =
        core::async::blockingWait(scope->container.read(synonymGroupsProvider(QStringLiteral("zh")).future()));
    // The first word of the line becomes the main word and the rest become its synonyms.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].mainWord, QStringLiteral("电脑"));
    EXPECT_EQ(groups[0].synonyms, QStringList{QStringLiteral("计算机")});
  }
}

// Makes one test for each type of import. The lambda at the end names them after the parameter,
// for example ".../dictionary" instead of ".../0".
INSTANTIATE_TEST_SUITE_P(
    EachImport, DictionaryImportClose,
    ::testing::Values(ClosedImport{"dictionary", DictionaryType::user, "ImportDictionary", "词条一\n词条二\n"},
                      ClosedImport{"stopwords", DictionaryType::stopword, "AddStopwords", "的\n了\n"},
                      ClosedImport{"synonyms", DictionaryType::synonym, "UpsertSynonymGroup", "电脑 计算机\n"}),
    [](const ::testing::TestParamInfo<ClosedImport>& info) { return std::string(info.param.name); });

TEST_F(DictionaryWire, TextImportsParseTheFileAndRefuseWhatIsNotUtf8) {
  // Rules with "times" are used up in order. The first two synonym groups are accepted and later
  // ones get the error; the first read of the group list is empty and later reads return two
  // groups. The number of calls therefore decides what the test sees.
  start(QJsonObject{
      {facadeMethod("AddStopwords"), reply(QJsonObject{{"addedCount", 2}})},
      {facadeMethod("UpsertSynonymGroup"),
       QJsonArray{QJsonObject{{"times", 2}, {"response", QJsonObject{}}},
                  QJsonObject{{"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}}}}}},
      {facadeMethod("ListSynonymGroups"),
       QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{}}},
                  QJsonObject{{"response",
                               QJsonObject{{"groups", QJsonArray{QJsonObject{{"id", "g1"}, {"mainWord", "电脑"}},
                                                                 QJsonObject{{"id", "g2"}, {"mainWord", "手机"}}}}}}}}}});
  const QString stopwords = writeFile(QStringLiteral("stop.txt"), "  的  \n# 注释\n\n了\n");
  core::async::blockingWait(operations().importDictionary(stopwords, QStringLiteral("zh"), DictionaryType::stopword));
  const auto adds = agent.requests(facadeMethod("AddStopwords"));
  ASSERT_EQ(adds.size(), 1U);
  // The blanks around the first word are trimmed, and the comment and the empty line are dropped,
  // so the four lines give two words in the order of the file.
  EXPECT_EQ(adds[0].value("body").toObject().value("words").toArray(), (QJsonArray{"的", "了"}));
  EXPECT_EQ(state().message, QStringLiteral("导入成功：已导入 2 个停用词"));

  const QString latin = writeFile(QStringLiteral("latin1.txt"), QByteArray("caf\xe9\n"));
  core::async::blockingWait(operations().importDictionary(latin, QStringLiteral("zh"), DictionaryType::stopword));
  ASSERT_TRUE(state().error.has_value());
  EXPECT_TRUE(state().error->contains(QStringLiteral("UTF-8")));
  // Still the one call from the file before: the Latin-1 file was refused before anything was
  // sent.
  EXPECT_EQ(agent.requests(facadeMethod("AddStopwords")).size(), 1U);

  // Four groups: two are stored, the third fails, the fourth is never sent; the list is read again
  // and shows the two stored ones.
  auto listed = scope->container.listen(synonymGroupsProvider(QStringLiteral("zh")), [](const auto&) {});
  // Returns -1 while there is no value, so a list that is still loading cannot be taken for a
  // loaded list with 0 groups.
  const auto shownGroups = [&] {
    const auto value = scope->container.read(synonymGroupsProvider(QStringLiteral("zh")));
    return value.hasValue() ? value.requireValue().size() : -1;
  };
  // The empty first answer has to be used up before the import starts. Otherwise the reload after
  // the import could be the read that gets it, and the two stored groups would not appear.
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return shownGroups() == 0; }));
  // A blank and a tab both separate words. The line with a single word is no group and is skipped
  // rather than refused, so the five lines give four groups.
  const QString synonyms =
      writeFile(QStringLiteral("syn.txt"), "电脑 计算机\t微机\n单独\n手机 移动电话\n笔记本 手提电脑\n平板 平板电脑\n");
  core::async::blockingWait(operations().importDictionary(synonyms, QStringLiteral("zh"), DictionaryType::synonym));
  const auto groups = agent.requests(facadeMethod("UpsertSynonymGroup"));
  // The third request is the one that fails, and the fourth group is not sent after it.
  ASSERT_EQ(groups.size(), 3U);
  const auto first = groups[0].value("body").toObject();
  EXPECT_EQ(first.value("mainWord").toString(), QStringLiteral("电脑"));
  EXPECT_EQ(first.value("synonyms").toArray(), (QJsonArray{"计算机", "微机"}));
  // Without a groupId the request creates a new group; the edit test further down sends one to
  // change an existing group.
  EXPECT_FALSE(first.contains("groupId"));
  ASSERT_TRUE(state().error.has_value());
  EXPECT_TRUE(state().error->contains(QStringLiteral("VT-2000")));
  // Waits for the list to become 2 instead of checking once, since the reload is a request of its
  // own and may end after the import did. The listener above keeps the provider in use, so the new
  // value is one that a page showing the list would get.
  EXPECT_TRUE(core::connection::testing::spinUntil([&] { return shownGroups() == 2; }, 5000));
}

TEST_F(DictionaryWire, AnExportReplacesTheChosenFileOnlyOnceTheWholeDictionaryArrived) {
  const auto chunk = [](const char* text) { return QString::fromLatin1(QByteArray(text).toBase64()); };
  // The rules are chosen by the dictionaryId in the request, so one agent plays four exports:
  // "good" ends with a done message, "broken" reports an error after some text, "cut" stops after
  // some text without done, and "empty" ends without any message.
  start(QJsonObject{
      {facadeMethod("ExportDictionary"),
       QJsonArray{
           QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"dictionaryId", "good"}}}}},
                       {"stream", QJsonArray{QJsonObject{{"message", QJsonObject{{"contentChunk", chunk("alpha\n")}}}},
                                             QJsonObject{{"message", QJsonObject{{"contentChunk", ""}}}},
                                             QJsonObject{{"message", QJsonObject{{"contentChunk", chunk("beta\n")},
                                                                                 {"done", true},
                                                                                 {"exportedCount", 2}}}}}}},
           QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"dictionaryId", "broken"}}}}},
                       {"stream", QJsonArray{QJsonObject{{"message", QJsonObject{{"contentChunk", chunk("half\n")}}}},
                                             QJsonObject{{"message", QJsonObject{{"error", QJsonObject{
                                                                                              {"code", "ERROR_CODE_INTERNAL_ERROR"}}}}}}}}},
           QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"dictionaryId", "cut"}}}}},
                       {"stream", QJsonArray{QJsonObject{{"message", QJsonObject{{"contentChunk", chunk("half\n")}}}}}}},
           QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"dictionaryId", "empty"}}}}},
                       {"stream", QJsonArray{}}}}}});
  // Neither out nor out/sub exists yet, so the export has to create the folders as well.
  const QString target = files.filePath(QStringLiteral("out/sub/terms.txt"));
  core::async::blockingWait(operations().exportDictionary(QStringLiteral("good"), QStringLiteral("zh"), target));
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // The empty chunk between the two texts neither ends the export nor adds anything; only the
  // message with done completes it.
  EXPECT_EQ(written.readAll(), QByteArray("alpha\nbeta\n"));
  written.close();
  EXPECT_EQ(state().message, QStringLiteral("已导出 2 条词条到 ") + target);

  // A failure midway, or an end before the last message (at once or after some of the file), leaves
  // the file the user chose to replace as it was and says the export did not finish.
  for (const char* id : {"broken", "cut", "empty"}) {
    SCOPED_TRACE(id);
    core::async::blockingWait(operations().exportDictionary(QString::fromLatin1(id), QStringLiteral("zh"), target));
    ASSERT_TRUE(state().error.has_value());
    EXPECT_FALSE(state().message.has_value());
    // The "broken" export carries an error from the node agent, which has a text of its own. The
    // other two streams just end, so the wording about an unfinished export is checked for them
    // alone.
    if (QByteArray(id) != "broken") {
      EXPECT_TRUE(state().error->contains(QStringLiteral("导出未完成"))) << state().error->toStdString();
    }
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The content is still that of the "good" export, so the text "half" that did arrive was not
    // written over the chosen file.
    EXPECT_EQ(written.readAll(), QByteArray("alpha\nbeta\n"));
    written.close();
    // The chosen file is the only one listed in the folder: a failed export must also remove its
    // temporary file.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("terms.txt")});
  }
}

// Only an error code above success refuses: an error with code unspecified or success, or with a
// message alone, leaves the operation done, whatever its text says.
TEST_F(DictionaryWire, OnlyAnErrorCodeAboveSuccessRefusesAnOperation) {
  struct Case {
    QJsonValue error;
    bool refused;
  };
  // The null value stands for an answer without an error field; the loop below leaves the key out
  // for it. Only the last row has a code that refuses.
  const Case cases[] = {
      {QJsonValue(), false},
      {QJsonObject{{"code", "ERROR_CODE_UNSPECIFIED"}, {"message", "note"}}, false},
      {QJsonObject{{"code", "ERROR_CODE_SUCCESS"}}, false},
      {QJsonObject{{"message", "only a message"}}, false},
      {QJsonObject{{"code", "ERROR_CODE_CONFLICT"}}, true},
  };
  QJsonArray rules;
  for (const auto& c : cases) {
    // The refused answer carries the count as well, so an operation that looked at addedCount
    // alone would wrongly report success for it.
    QJsonObject response{{"addedCount", 2}};
    if (!c.error.isNull()) response.insert("error", c.error);
    // Each rule answers once, so the rules are used up in the order of the table and the second
    // loop has to make exactly one call for each row to stay in step.
    rules.append(QJsonObject{{"times", 1}, {"response", response}});
  }
  start(QJsonObject{{facadeMethod("AddStopwords"), rules}});
  int row = 0;
  for (const auto& c : cases) {
    // The post-increment gives the row number, counted from 0, to the failure output; the error
    // values have no name to print.
    SCOPED_TRACE(row++);
    core::async::blockingWait(operations().addStopwords(QStringLiteral("zh"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(state().error.has_value(), c.refused);
    EXPECT_EQ(state().message.has_value(), !c.refused);
    if (!c.refused) EXPECT_EQ(state().message, QStringLiteral("已添加 2 个停用词"));
  }
}

TEST_F(DictionaryWire, EditOperationsSendTheNormalisedSpaceAndReportTheAnswersCounts) {
  // The space is nothing but blanks here. After trimming nothing is left, and the requests are
  // expected to fall back to "public".
  start(QJsonObject{{facadeMethod("AddStopwords"), reply(QJsonObject{{"addedCount", 3}})},
                    {facadeMethod("ListDictionaries"),
                     reply(QJsonObject{{"dictionaries", QJsonArray{QJsonObject{{"id", "d1"}, {"name", "Terms"}}}}})},
                    {facadeMethod("UpdateDictionaryEnabled"),
                     reply(QJsonObject{{"success", true}, {"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}})},
                    {facadeMethod("AddDictionaryEntries"), reply(QJsonObject{{"addedCount", 1}, {"updatedCount", 1}})}},
        QStringLiteral("   "));
  core::async::blockingWait(operations().addStopwords(QStringLiteral("zh"), {QStringLiteral("a"), QStringLiteral("b")}));
  // Two words are sent and the answer says 3, so the text can only come from the answer.
  EXPECT_EQ(state().message, QStringLiteral("已添加 3 个停用词"));
  EXPECT_EQ(agent.requests(facadeMethod("AddStopwords"))[0].value("body").toObject().value("spaceId").toString(),
            QStringLiteral("public"));
  // The success flag is not read: the error decides. The switch is built on the list as read.
  core::async::blockingWait(operations().switchDictionary(QStringLiteral("d1"), true, QStringLiteral("zh")));
  ASSERT_TRUE(state().error.has_value());
  // The expected text belongs to switching a dictionary on, as the true in the call asks.
  EXPECT_TRUE(state().error->startsWith(QStringLiteral("启用词典失败"))) << state().error->toStdString();
  EXPECT_FALSE(state().message.has_value());
  EXPECT_EQ(agent.requests(facadeMethod("UpdateDictionaryEnabled"))[0].value("body").toObject().value("spaceId").toString(),
            QStringLiteral("public"));

  // Each line is a word, then an optional part of speech and an optional weight, separated by any
  // run of blanks. Comment lines and empty lines are skipped, so three entries are left.
  core::async::blockingWait(operations().batchAddDictionaryEntries(
      QStringLiteral("# 注释\n\n  深度学习  n  2.5 \n机器学习 n x\n人工智能\n"), QStringLiteral("d1"), QStringLiteral("zh")));
  // Added and updated entries are summed, 1 + 1, although three entries were sent: the text
  // follows the answer and not the request.
  EXPECT_EQ(state().message, QStringLiteral("已处理 2 条词条"));
  const auto entries =
      agent.requests(facadeMethod("AddDictionaryEntries"))[0].value("body").toObject().value("entries").toArray();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].toObject().value("word").toString(), QStringLiteral("深度学习"));
  EXPECT_DOUBLE_EQ(entries[0].toObject().value("weight").toDouble(), 2.5);
  // The third column is "x", which is no number; the line is still taken, with a weight of 1.0.
  EXPECT_DOUBLE_EQ(entries[1].toObject().value("weight").toDouble(), 1.0);
  // A line with only a word sends neither field, which differs from the line before, where a
  // weight was given but could not be read.
  EXPECT_FALSE(entries[2].toObject().contains("pos"));
  EXPECT_FALSE(entries[2].toObject().contains("weight"));

  // Nothing to send: no call.
  core::async::blockingWait(
      operations().batchAddDictionaryEntries(QStringLiteral("# only\n\n"), QStringLiteral("d1"), QStringLiteral("zh")));
  EXPECT_EQ(state().error, QStringLiteral("未能解析出有效词条"));
  // Still the one call of the batch before. The input without entries was turned into an error
  // locally.
  EXPECT_EQ(agent.requests(facadeMethod("AddDictionaryEntries")).size(), 1U);
  // clearMessage() returns the state it leaves behind, and that equals a freshly made one: neither
  // a message nor an error remains.
  EXPECT_EQ(operations().clearMessage(), DictionaryOperationState{});
}

TEST_F(DictionaryWire, EachChangeSendsOneRequestOfItsMethodAndReportsItsText) {
  // An empty response has no error field and therefore counts as success, so these operations need
  // no further data to report their text.
  const QJsonObject none;
  start(QJsonObject{{facadeMethod("UpsertDictionary"), reply(none)},
                    {facadeMethod("DeleteDictionary"), reply(none)},
                    {facadeMethod("UpdateDictionaryEntry"), reply(none)},
                    {facadeMethod("RemoveDictionaryEntries"), reply(none)},
                    {facadeMethod("RemoveStopwords"), reply(QJsonObject{{"removedCount", 2}})},
                    {facadeMethod("UpsertSynonymGroup"), reply(none)},
                    {facadeMethod("DeleteSynonymGroup"), reply(none)},
                    {facadeMethod("UpsertAnalysisAsset"), reply(none)},
                    {facadeMethod("DeleteAnalysisAsset"), reply(none)},
                    {facadeMethod("ImportDictionary"),
                     reply(QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}})}});
  // A value that is easy to recognise, so that the rule asset's payload can be checked for the
  // pattern that was passed in.
  AnalysisExtractionRulePattern pattern;
  pattern.schemaVersion = QStringLiteral("v9");
  struct Case {
    const char* method;
    // The call is stored and made later, when the loop hands it the notifier of the running scope.
    // The lambdas are not coroutines themselves; they only pass on the task of the operation they
    // call.
    std::function<QCoro::Task<>(DictionaryOperationNotifier&)> run;
    // Only the fields named here are compared, so a request may carry others. Each named field is
    // compared as a whole, though: the entry with "word" and "weight" also proves that no "pos" is
    // sent for std::nullopt.
    QJsonObject sent;
    QString text;
  };
  const std::vector<Case> cases{
      {"UpsertDictionary", [](auto& o) { return o.createDictionary("名", "zh", QStringLiteral("说明")); },
       QJsonObject{{"name", "名"}, {"language", "zh"}, {"description", "说明"}}, QStringLiteral("词典创建成功")},
      {"DeleteDictionary", [](auto& o) { return o.deleteDictionary("d1", "zh"); }, QJsonObject{{"dictionaryId", "d1"}},
       QStringLiteral("词典已删除")},
      {"UpdateDictionaryEntry", [](auto& o) { return o.updateDictionaryEntry("d1", "词", std::nullopt, 1.5); },
       QJsonObject{{"dictionaryId", "d1"}, {"entry", QJsonObject{{"word", "词"}, {"weight", 1.5}}}},
       QStringLiteral("词条已更新")},
      {"RemoveDictionaryEntries", [](auto& o) { return o.removeDictionaryEntry("d1", "zh", "词"); },
       QJsonObject{{"dictionaryId", "d1"}, {"words", QJsonArray{"词"}}}, QStringLiteral("词条已删除")},
      {"RemoveStopwords", [](auto& o) { return o.removeStopwords("zh", {"a", "b"}); },
       QJsonObject{{"language", "zh"}, {"words", QJsonArray{"a", "b"}}}, QStringLiteral("已删除 2 个停用词")},
      {"UpsertSynonymGroup",
       [](auto& o) { return o.updateSynonymGroup("g1", "zh", QStringLiteral("主"), QStringList{"甲", "乙"}); },
       QJsonObject{{"groupId", "g1"}, {"mainWord", "主"}, {"synonyms", QJsonArray{"甲", "乙"}}},
       QStringLiteral("同义词组已更新")},
      {"DeleteSynonymGroup", [](auto& o) { return o.deleteSynonymGroup("g1", "zh"); },
       QJsonObject{{"groupId", "g1"}, {"language", "zh"}}, QStringLiteral("同义词组已删除")},
      {"UpsertAnalysisAsset",
       [](auto& o) {
         return o.saveAnalysisTextAsset("aliases", analysis_asset_type::kEntityAliases, "a\nb", "别名", "a.txt", "zh");
       },
       QJsonObject{{"assetId", "aliases"},
                   {"format", "ANALYSIS_ASSET_FORMAT_TEXT_LINES_UTF8"},
                   {"content", "a\nb"},
                   {"enabled", true},
                   {"fileName", "a.txt"}},
       QStringLiteral("别名 已保存")},
      {"UpsertAnalysisAsset",
       [pattern](auto& o) {
         return o.saveAnalysisRuleAsset("rules", analysis_asset_type::kEntityExtractionRules, "规则", "r.bin", "zh",
                                        pattern);
       },
       QJsonObject{{"assetId", "rules"},
                   {"format", "ANALYSIS_ASSET_FORMAT_PROTO_BINARY"},
                   {"payload", QJsonObject{{"extractionRulePattern", QJsonObject{{"schemaVersion", "v9"}}}}}},
       QStringLiteral("规则 已保存")},
      {"DeleteAnalysisAsset",
       [](auto& o) { return o.deleteAnalysisTextAsset("aliases", analysis_asset_type::kEntityAliases, "别名", "zh"); },
       QJsonObject{{"assetId", "aliases"}, {"language", "zh"}}, QStringLiteral("别名 已删除")}};
  // Counts the expected calls of each method, because UpsertAnalysisAsset appears in two rows: its
  // first row expects 1 call in the log and its second expects 2.
  std::map<QString, qsizetype> seen;
  for (const auto& c : cases) {
    core::async::blockingWait(c.run(operations()));
    const auto calls = agent.requests(facadeMethod(c.method));
    // The increment comes first, so the entry that std::map creates with 0 reads 1 on a method's
    // first use. A method that sent two requests would fail here, and one that sent none as well.
    ASSERT_EQ(calls.size(), ++seen[QString::fromLatin1(c.method)]) << c.method;
    const auto body = calls.back().value("body").toObject();
    EXPECT_EQ(body.value("spaceId").toString(), QStringLiteral("team-1")) << c.method;
    for (auto it = c.sent.begin(); it != c.sent.end(); ++it) {
      EXPECT_EQ(body.value(it.key()), it.value()) << c.method << " " << it.key().toStdString();
    }
    EXPECT_EQ(state().message, c.text) << c.method;
  }

  // An import answer that reports a failure shows its public message.
  const QString path = writeFile(QStringLiteral("terms.txt"), "词\n");
  // The transport succeeds and the answer itself holds the error code, so this covers the path
  // where a completed stream still has to be reported as a failure.
  core::async::blockingWait(operations().importDictionary(path, QStringLiteral("zh")));
  ASSERT_TRUE(state().error.has_value());
  EXPECT_TRUE(state().error->contains(QStringLiteral("VT-2000")));
}

TEST(DictionaryTextParsing, ChunksAreExactBlocksWhateverTheInputBlocks) {
  // A block size of 4 makes the blocks easy to follow. "ab" is too short and is held back; with
  // "cdefghij" there are 10 bytes, which give "abcd" and "efgh" and leave "ij" waiting.
  ChunkTransformer chunks(4);
  EXPECT_TRUE(chunks.push("ab").isEmpty());
  EXPECT_EQ(chunks.push("cdefghij"), (QList<QByteArray>{"abcd", "efgh"}));
  EXPECT_EQ(chunks.push(""), QList<QByteArray>{});
  // finish() hands out the shorter rest once. The second call has nothing left and returns no
  // value, so no empty block would be sent at the end of a file that is an exact multiple of the
  // block size.
  EXPECT_EQ(chunks.finish(), QByteArray("ij"));
  EXPECT_FALSE(chunks.finish().has_value());
  // The full-width comma, the ASCII comma and runs of blanks all separate words, and two blanks in
  // a row do not produce an empty word.
  EXPECT_EQ(splitSynonymWords(QStringLiteral("电脑，计算机,微机  笔记本")),
            (QStringList{"电脑", "计算机", "微机", "笔记本"}));
  EXPECT_EQ(splitWhitespaceWords(QStringLiteral("  a   b\tc  ")), (QStringList{"a", "b", "c"}));
}

TEST(DictionaryTextParsing, TheBlockwiseUtf8CheckAgreesWithTheWholeTextWhereverTheBlocksAreCut) {
  const std::vector<QByteArray> samples{
      QStringLiteral("机器学习 n 2.0\n😀 é").toUtf8(),  // one to four bytes a character
      QByteArray("\xef\xbb\xbfword\n"),                 // a byte order mark
      QByteArray("\xc0\xaf"),                             // overlong
      QByteArray("\xe0\x80\xaf"),                         // overlong, three bytes
      QByteArray("\xed\xa0\x80"),                         // a surrogate
      QByteArray("\xf4\x90\x80\x80"),                     // above U+10FFFF
      QByteArray("\xe6\x9c"),                             // ends inside a character
      QByteArray("\x80" "abc"),                            // a stray continuation byte
      QByteArray("ab\xff" "cd"),
  };
  for (const auto& sample : samples) {
    // The check of the whole text is the reference. The test does not list which samples are
    // valid; it requires that the blockwise check gives the same answer.
    const bool whole = strictUtf8(sample).has_value();
    // Runs from 0 to the full size, so each sample is also fed with an empty first or last block.
    // The two bytes E6 9C are cut in three ways, before, between and after them, and the validator
    // has to remember the unfinished character across the cut.
    for (qsizetype cut = 0; cut <= sample.size(); ++cut) {
      Utf8Validator validator;
      validator.feed(sample.left(cut));
      validator.feed(sample.mid(cut));
      // The verdict is asked for only after both blocks, since a character left open at the end of
      // the first one may still be completed by the second. For E6 9C it never is, so finish() has
      // to report the failure.
      EXPECT_EQ(validator.finish(), whole) << sample.toHex().toStdString() << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace features::plugin_manager::analysis
