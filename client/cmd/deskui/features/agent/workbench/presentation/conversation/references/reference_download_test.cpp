/*
 * Drives one download controller through a fake gateway whose streams are fed by hand, and checks
 * the helpers that clean names, compare names and judge destinations. Pressing start runs the
 * fixture's picker and declaration callbacks and then opens a stream; the test adds events to the
 * newest source and compares what the callbacks recorded with what the controller reports. The
 * sources deliver synchronously, so most expectations follow an event directly, while the approval
 * test drains the event loop first. The tests on real files work in temporary folders and use
 * symbolic and hard links, so they need a file system that has both.
 */
#include "features/agent/workbench/presentation/conversation/references/reference_download.h"

#include "core/async/frame.h"
#include "core/async/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unicode/uchar.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

// Each download opens a source the test drives; every request is kept.
class FakeDownloads final : public ReferenceDownloadGateway {
 public:
  // Grows in step with sources: the request at an index opened the source at the same index. A
  // refused request enters neither list.
  QList<DownloadRequest> requests;
  QList<std::shared_ptr<core::async::BroadcastStream<DownloadProgress>>> sources;
  QList<TransferApprovalChoice> decisions;
  bool refuse = false;
  bool failDecision = false;

  // The refusal is thrown from the call itself, before a stream exists, which is a different path
  // through the controller than an error sent on an open stream.
  core::async::Stream<DownloadProgress> download(const DownloadRequest& request) override {
    if (refuse) throw std::invalid_argument("spaceId");
    requests.append(request);
    // With synchronous delivery the controller has handled an event by the time add returns, which
    // lets the tests read its state on the next line.
    sources.append(std::make_shared<core::async::BroadcastStream<DownloadProgress>>(core::async::Delivery::Sync));
    return sources.last()->stream();
  }
  QCoro::Task<> decideApproval(TransferApprovalChoice choice, TransferApprovalRequest, QString) override {
    // Recorded before the failure is thrown, so a submission that fails still counts as one
    // decision. As this is a coroutine, the exception reaches the controller when it awaits the
    // task.
    decisions.append(choice);
    if (failDecision) throw std::runtime_error("refused");
    co_return;
  }
};

DownloadProgress at(DownloadPhase phase) {
  DownloadProgress p;
  p.phase = phase;
  return p;
}

// The callbacks write into these fields through the fixture's address. The controller is declared
// last and so destroyed first, while the fields its callbacks refer to still exist.
struct Download : ::testing::Test {
  std::shared_ptr<FakeDownloads> gateway = std::make_shared<FakeDownloads>();
  // Paths the picker hands out, one taken for each dialog. The single default serves one dialog; a
  // test that expects a second must refill the list, and an empty list or a null string acts as a
  // cancelled dialog.
  QStringList picks{QStringLiteral("/tmp/a.pdf")};
  bool declare = true;
  int pickCount = 0;
  int declarations = 0;
  int ids = 0;
  QStringList failures;
  QStringList completions;
  QStringList openable;
  QList<int> notices;
  TransferApprovalChoice choice{true, false};
  std::unique_ptr<ReferenceDownloadController> controller;

  Download() {
    // The name holds a colon, a slash and a question mark, so the picker callback can check that
    // the controller suggests the cleaned form, a_b_c_.pdf.
    ReferenceFile file{.spaceId = QStringLiteral("space-1"), .fileName = QStringLiteral("a:b/c?.pdf"),
                       .providerPeerIds = {QStringLiteral("peer-1")}};
    ReferenceDownloadUi ui;
    // The lambdas that are coroutines take the fixture as a parameter instead of capturing it. A
    // parameter is kept in the coroutine's frame, while a capture lives in the lambda object,
    // which may be gone when the coroutine resumes.
    ui.pickSavePath = core::async::bindFrame(
        [](auto* self, QString suggested) -> QCoro::Task<QString> {
          EXPECT_EQ(suggested, QStringLiteral("a_b_c_.pdf"));
          ++self->pickCount;
          const QString path = self->picks.isEmpty() ? QString() : self->picks.takeFirst();
          co_return path;
        },
        this);
    ui.confirmTransfer = core::async::bindFrame(
        [](auto* self, QString) -> QCoro::Task<std::optional<LawfulUseDeclaration>> {
          ++self->declarations;
          if (!self->declare) co_return std::nullopt;
          // The counter makes declarations differ: the first ends in 1001, the second in 1002. Two
          // requests with equal declarations therefore prove that consent was reused and not
          // merely asked for again with the same answer.
          co_return LawfulUseDeclaration{LawfulUseBasis::licensed, QStringLiteral("en-US"), 1000 + self->declarations};
        },
        this);
    ui.approve = core::async::bindFrame(
        [](auto* self, QString, TransferApprovalRequest) -> QCoro::Task<TransferApprovalChoice> {
          co_return self->choice;
        },
        this);
    ui.billingNotice = [this](const P2PFileBillingNotice& n) { notices.append(n.kind); };
    ui.completed = [this](const CompletedDownload& done) {
      completions.append(done.destinationPath);
      openable.append(done.openablePath);
    };
    ui.failed = [this](const QString& m) { failures.append(m); };
    ui.approvalFailed = [this](const QString& m) { failures.append(QStringLiteral("approval:") + m); };
    // Numbered ids show whether a press went on with a transfer or began one: transfer-1 again is
    // a resume, transfer-2 a fresh start.
    ui.newTransferId = [this] { return QStringLiteral("transfer-%1").arg(++ids); };
    // A fixed text, unlike that of any exception thrown here, so a failure list holding it shows
    // that the error went through describe and its raw text did not reach the user.
    ui.describe = [](const std::exception_ptr&) { return QStringLiteral("public message"); };
    controller = std::make_unique<ReferenceDownloadController>(file, gateway, ui);
  }
  // Waits for start to finish, which happens while the stream is still open; the tests send their
  // events afterwards.
  void press() { core::async::blockingWait(controller->start()); }
  // The size reported is that of the file at the destination unless given.
  void complete(const QString& destination, std::optional<qint64> sizeBytes = std::nullopt) {
    // The completion goes in before the stream closes, because an end with no outcome before it
    // counts as a failure. A destination that does not exist has size 0 in QFileInfo, so that is
    // what gets reported for it by default.
    DownloadProgress done = at(DownloadPhase::completed);
    done.destinationPath = destination;
    done.sizeBytes = sizeBytes.value_or(QFileInfo(destination).size());
    gateway->sources.last()->add(done);
    gateway->sources.last()->close();
  }
};

// Leaves an empty file, emptying one that was there. A failed ASSERT returns from this helper
// alone: the calling test is marked as failed but carries on.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(DownloadNames, SafeFileNames) {
  // The outer spaces are trimmed, and the forbidden characters become one underscore apiece
  // instead of being merged. In the next case the five characters between y and z give five
  // underscores.
  EXPECT_EQ(safeDownloadFileName(QStringLiteral(" a:b/c?.pdf ")), QStringLiteral("a_b_c_.pdf"));
  EXPECT_EQ(safeDownloadFileName(QStringLiteral("x\\y*\"<>|z")), QStringLiteral("x_y_____z"));
  // Nothing is left after trimming, so a fixed name stands in; an empty suggestion would leave the
  // save dialog without a file name.
  EXPECT_EQ(safeDownloadFileName(QStringLiteral("   ")), QStringLiteral("download"));
  ReferenceFile file;
  file.fileContentRouteId = P2PRouteId{1, 2, QByteArray::fromHex("0aff")};
  EXPECT_EQ(downloadDebugIdentity(file), QStringLiteral("1-2-0aff"));
}

// The pick list holds one path, so a second dialog would both raise the count and come back as
// cancelled. A resume must get by with the path, id and declaration kept from the first press.
TEST_F(Download, PauseAndResumeKeepTheTransferAndConsentWithoutDialogs) {
  press();
  ASSERT_EQ(gateway->requests.size(), 1);
  EXPECT_TRUE(controller->downloading());
  controller->pause();
  EXPECT_TRUE(controller->resumable());
  EXPECT_FALSE(controller->downloading());
  press();
  ASSERT_EQ(gateway->requests.size(), 2);
  EXPECT_EQ(pickCount, 1);
  EXPECT_EQ(declarations, 1);
  EXPECT_EQ(gateway->requests[1].transferId, gateway->requests[0].transferId);
  // Both are the declaration ending in 1001; had the user been asked again, the second would end
  // in 1002.
  EXPECT_EQ(gateway->requests[1].declaration, gateway->requests[0].declaration);
  EXPECT_EQ(gateway->requests[1].destinationPath, QStringLiteral("/tmp/a.pdf"));

  // A broken stream also leaves the transfer resumable.
  gateway->sources.last()->addError(std::make_exception_ptr(std::runtime_error("reset")));
  EXPECT_TRUE(controller->resumable());
  // The list holds the text from describe and not "reset", the exception's own text.
  EXPECT_EQ(failures, QStringList{QStringLiteral("public message")});
  press();
  EXPECT_EQ(gateway->requests.last().transferId, QStringLiteral("transfer-1"));
  EXPECT_EQ(declarations, 1);
}

TEST_F(Download, NonRetryableFailureForgetsTheTransfer) {
  press();
  // Apart from the phase and message the event keeps its defaults, and the controller must take
  // such a failure as final: id, path and consent go, unlike after a broken stream.
  DownloadProgress failed = at(DownloadPhase::failed);
  failed.errorMessage = QStringLiteral("denied");
  gateway->sources.last()->add(failed);
  EXPECT_FALSE(controller->resumable());
  EXPECT_TRUE(controller->transferId().isEmpty());
  // The first press used up the only path, and this time the picker is expected to open again.
  picks = {QStringLiteral("/tmp/a.pdf")};
  press();
  EXPECT_EQ(pickCount, 2);
  EXPECT_EQ(declarations, 2);
  EXPECT_EQ(gateway->requests.last().transferId, QStringLiteral("transfer-2"));
}

// A stream that ends before an outcome, at once or after progress, is a failure the user can resume;
// after the first completion nothing the stream sends is read.
TEST_F(Download, AnEndWithoutAnOutcomeFailsResumablyAndTheFirstOutcomeStands) {
  press();
  // The stream ends without having sent a single event. The transfer must leave the busy state by
  // itself, or the button would show a running download for good.
  gateway->sources.last()->close();
  EXPECT_FALSE(controller->busy());
  EXPECT_TRUE(controller->resumable());
  EXPECT_EQ(failures.size(), 1);

  press();
  ASSERT_EQ(gateway->requests.size(), 2);
  EXPECT_EQ(gateway->requests[1].transferId, gateway->requests[0].transferId);
  // Progress alone is no outcome, so an end after it is handled like an end at once, and the
  // failure count goes from 1 to 2.
  gateway->sources.last()->add(at(DownloadPhase::other));
  gateway->sources.last()->close();
  EXPECT_FALSE(controller->busy());
  EXPECT_TRUE(controller->resumable());
  EXPECT_EQ(failures.size(), 2);

  press();
  DownloadProgress done = at(DownloadPhase::completed);
  done.destinationPath = QStringLiteral("/tmp/a.pdf");
  gateway->sources.last()->add(done);
  DownloadProgress failed = at(DownloadPhase::failed);
  failed.errorMessage = QStringLiteral("late");
  // Sent after the completion, as is the second completion below. Neither may change the result:
  // the completions stay at one, and the failures stay at the two from the earlier ends.
  gateway->sources.last()->add(failed);
  gateway->sources.last()->add(done);
  gateway->sources.last()->close();
  EXPECT_EQ(completions, QStringList{QStringLiteral("/tmp/a.pdf")});
  EXPECT_EQ(failures.size(), 2);
  EXPECT_FALSE(controller->busy());
  EXPECT_FALSE(controller->resumable());
  EXPECT_EQ(controller->progress()->phase, DownloadPhase::completed);
}

TEST_F(Download, DecliningOrCancellingLeavesNothing) {
  // A null path is a cancelled picker. The picker comes before the declaration, so the declaration
  // count stays at 0 here.
  picks = {QString()};
  press();
  EXPECT_TRUE(gateway->requests.isEmpty());
  EXPECT_EQ(declarations, 0);
  // Now a path is chosen but the declaration is declined. The path just picked must be dropped as
  // well, or the next press would look like a resume of a transfer that was never consented to.
  declare = false;
  picks = {QStringLiteral("/tmp/a.pdf")};
  press();
  EXPECT_TRUE(gateway->requests.isEmpty());
  EXPECT_TRUE(controller->transferId().isEmpty());
  EXPECT_TRUE(controller->savePath().isEmpty());
  EXPECT_FALSE(controller->declaration().has_value());
  EXPECT_FALSE(controller->busy());
}

TEST_F(Download, CompletionOffersTheFileAndANewTransferFollows) {
  press();
  DownloadProgress reserved = at(DownloadPhase::other);
  reserved.billingNotice = P2PFileBillingNotice{.kind = 1, .reservedAmount = 5};
  // The same notice comes three times, as it would with repeated progress events, and is announced
  // once. The change of kind below is announced again, which gives 1 and 3 instead of 1, 1, 1 and
  // 3.
  for (int i = 0; i < 3; ++i) gateway->sources.last()->add(reserved);
  DownloadProgress charged = reserved;
  charged.billingNotice->kind = 3;
  gateway->sources.last()->add(charged);
  EXPECT_EQ(notices, (QList<int>{1, 3}));
  DownloadProgress done = at(DownloadPhase::completed);
  done.destinationPath = QStringLiteral("/tmp/a.pdf");
  gateway->sources.last()->add(done);
  gateway->sources.last()->close();
  EXPECT_EQ(completions, QStringList{QStringLiteral("/tmp/a.pdf")});
  // The finished transfer's id outlives the completion here, because a report about the file has
  // to name the transfer that brought it.
  EXPECT_EQ(controller->reportTransferId(), QStringLiteral("transfer-1"));
  EXPECT_TRUE(controller->reportPeerIds().isEmpty());  // the event listed no reportable peers
  EXPECT_FALSE(controller->busy());
  // The same path after a completion is a new transfer with a new declaration.
  picks = {QStringLiteral("/tmp/a.pdf")};
  press();
  EXPECT_EQ(gateway->requests.last().transferId, QStringLiteral("transfer-2"));
  EXPECT_EQ(declarations, 2);
}

TEST_F(Download, ApprovalIsAskedAndRetriedAfterAFailedSubmission) {
  press();
  DownloadProgress waiting = at(DownloadPhase::waitingForApproval);
  waiting.approval = TransferApprovalRequest{.requiresManualAcknowledgement = true};
  // Set before the event is sent, since the event itself starts the approval: it asks the user and
  // submits the choice without a press.
  gateway->failDecision = true;
  gateway->sources.last()->add(waiting);
  // Lets the approval started by the event run through to its failed submission before the results
  // are read.
  core::async::drainEvents();
  EXPECT_EQ(gateway->decisions.size(), 1);
  // The request stays pending after the failure. That is what allows the second try below, which
  // goes through handleApproval as the approval button does.
  EXPECT_TRUE(controller->pendingApproval().has_value());
  EXPECT_EQ(failures, QStringList{QStringLiteral("approval:public message")});
  gateway->failDecision = false;
  core::async::blockingWait(controller->handleApproval());
  EXPECT_FALSE(controller->pendingApproval().has_value());
  EXPECT_EQ(gateway->decisions.last(), (TransferApprovalChoice{true, false}));
}

TEST_F(Download, ARefusedRequestIsShownAndForgotten) {
  // The gateway throws after the picker and the declaration have been answered. No stream was
  // opened, so there is nothing to resume and the id is cleared.
  gateway->refuse = true;
  press();
  EXPECT_EQ(failures, QStringList{QStringLiteral("public message")});
  EXPECT_TRUE(controller->transferId().isEmpty());
  EXPECT_FALSE(controller->busy());
}

// Names read alike once the characters nobody sees are dropped, after case and compatibility
// forms; what a person can see still tells names apart.
TEST(DownloadNames, InvisibleCharactersDoNotTellNamesApart) {
  const QString plain = QStringLiteral("report.pdf");
  const struct {
    const char* name;
    char32_t inserted;
  } invisible[] = {
      {"soft hyphen", 0x00AD},         {"zero-width space", 0x200B},   {"zero-width non-joiner", 0x200C},
      {"zero-width joiner", 0x200D},   {"word joiner", 0x2060},        {"byte order mark", 0xFEFF},
      {"combining grapheme joiner", 0x034F}, {"Mongolian vowel separator", 0x180E}, {"variation selector", 0xFE0F},
      {"right-to-left override", 0x202E}, {"Arabic letter mark", 0x061C}, {"Hangul filler", 0x3164},
      {"tag letter", 0xE0041},         {"variation selector supplement", 0xE0100},
  };
  for (const auto& c : invisible) {
    // Inserted in the middle of the word, so trimming the ends could not make the names equal. The
    // conversion from UCS-4 is needed for values such as 0xE0041, which take two UTF-16 units in a
    // QString.
    const QString twin = QStringLiteral("rep") + QString::fromUcs4(&c.inserted, 1) + QStringLiteral("ort.pdf");
    EXPECT_EQ(nameAsRead(twin), nameAsRead(plain)) << c.name;
  }
  // The whole set as ICU knows it, one code point at a time.
  int checked = 0;
  // The table above covers well-known characters with readable names for a failure message; this
  // loop asks ICU about the whole code point range, so a hand-written list in the helper with a
  // gap would show up.
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    if (!u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
    const char32_t u = static_cast<char32_t>(cp);
    const QString twin = QStringLiteral("rep") + QString::fromUcs4(&u, 1) + QStringLiteral("ort.pdf");
    EXPECT_EQ(nameAsRead(twin), nameAsRead(plain)) << std::hex << cp;
    ++checked;
  }
  // Guards the loop itself: if the property lookup answered no throughout, nothing would be
  // compared and the test would pass empty.
  EXPECT_GT(checked, 4000);
  // Case, compatibility forms and normalisation as before; a base and its mark around an
  // invisible character read as the composed one.
  EXPECT_EQ(nameAsRead(QStringLiteral("REPORT.PDF")), nameAsRead(plain));
  // Full-width letters, which compatibility normalisation turns into the plain ASCII ones.
  EXPECT_EQ(nameAsRead(QString::fromUtf8("ｒｅｐｏｒｔ.pdf")), nameAsRead(plain));
  // The zero-width space stands between the e and its accent and keeps them from composing. The
  // names match only if it is dropped before the final composition.
  EXPECT_EQ(nameAsRead(QString::fromUtf8("cafe\u200b\u0301.pdf")), nameAsRead(QString::fromUtf8("caf\u00e9.pdf")));
  // The counter-check: an inner space, a zero for an o, a missing letter, an accent and an
  // underscore can all be seen, so folding must not hide them.
  const QString visible[] = {QStringLiteral("report .pdf"), QStringLiteral("rep0rt.pdf"), QStringLiteral("report.pd"),
                             QString::fromUtf8("r\u00e9port.pdf"), QStringLiteral("report_.pdf")};
  for (const QString& other : visible) EXPECT_NE(nameAsRead(other), nameAsRead(plain)) << other.toStdString();
}

TEST(DownloadPlaces, OnlyAPlainFileRightInTheChosenFolderIsOpenable) {
  QTemporaryDir root;
  const QDir dir(root.path());
  // The second folder's name begins with the first one's, which would catch a check that compares
  // paths as plain text prefixes.
  ASSERT_TRUE(dir.mkpath(QStringLiteral("dl/sub")) && dir.mkpath(QStringLiteral("dl-other")));
  const QString folder = root.filePath(QStringLiteral("dl"));
  touch(folder + QStringLiteral("/a (1).pdf"));
  touch(folder + QStringLiteral("/sub/b.pdf"));
  touch(root.filePath(QStringLiteral("dl-other/c.pdf")));
  touch(root.filePath(QStringLiteral("outside.pdf")));
  touch(root.filePath(QStringLiteral("outside2.pdf")));
  ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside.pdf")), folder + QStringLiteral("/link-out.pdf")));
  ASSERT_TRUE(QFile::link(folder + QStringLiteral("/a (1).pdf"), folder + QStringLiteral("/link-in.pdf")));
  // A hard link is an ordinary directory entry and not a symbolic link, so QFileInfo does not show
  // it as one; the file's link count of 2 gives it away.
  ASSERT_EQ(::link(QFile::encodeName(root.filePath(QStringLiteral("outside2.pdf"))).constData(),
                   QFile::encodeName(folder + QStringLiteral("/hard.pdf")).constData()),
            0);
  ASSERT_TRUE(QFile::link(folder, root.filePath(QStringLiteral("alias"))));
  // The temporary folder may itself lie behind a link, so the expected path is built from the
  // resolved folder.
  const QString canonical = QDir(folder).canonicalPath();
  const QString inside = canonical + QStringLiteral("/a (1).pdf");

  const struct {
    const char* destination;
    bool opens;
  } cases[] = {
      {"dl/a (1).pdf", true},           // a free name beside the chosen one
      {"dl/sub/../a (1).pdf", true},    // the same file through ".."
      {"alias/a (1).pdf", true},        // the same folder through a link
      {"dl/link-in.pdf", false},        // a link, even to a file in the folder
      {"dl/link-out.pdf", false},       // a link out of the folder
      {"dl/hard.pdf", false},           // a second name of a file outside
      {"dl/sub/b.pdf", false},          // below the folder
      {"dl/../outside.pdf", false},     // out through ".."
      {"dl-other/c.pdf", false},        // a folder whose name starts with the chosen one's
      {"dl/a (1).pdf/", false},         // a trailing slash makes no file
      {"dl/sub", false},                // a folder in the folder
      {"dl/sub/", false},
      {"dl/missing.pdf", false},
  };
  for (const auto& c : cases) {
    // Joined as plain text without cleaning, so the ".." parts and trailing slashes reach the
    // function as written in the table.
    const QString path = root.path() + QLatin1Char('/') + QString::fromUtf8(c.destination);
    const auto opened = fileInChosenFolder(canonical, path);
    EXPECT_EQ(opened.has_value(), c.opens) << c.destination;
    // The three accepted spellings must come back as one resolved path, the one that is later
    // opened, and not as the text that was passed in.
    if (c.opens && opened) EXPECT_EQ(opened->path, inside) << c.destination;
  }
  EXPECT_FALSE(fileInChosenFolder(canonical, QStringLiteral("a (1).pdf")));  // relative
  // The file is real and its path absolute, but with no chosen folder there is nothing it could be
  // inside.
  EXPECT_FALSE(fileInChosenFolder(QString(), inside));
}

// "打开" offers only the file this transfer wrote in the chosen folder, of the size the transfer
// reported, with no other entry there that reads the same, and only while it is still that file.
TEST_F(Download, OnlyTheFileThisTransferWroteIsOpenable) {
  // What happens at the named place between the start of the transfer and its completion event.
  enum class During { nothing, write, replace, hardLink, symlink };
  // The same visible name in two encodings: one character for the accented e here, an e followed
  // by a combining accent below. A file system that keeps names as given can hold both side by
  // side.
  const QString composed = QString::fromUtf8("caf\u00e9.pdf");
  const QString decomposed = QString::fromUtf8("cafe\u0301.pdf");
  const struct {
    const char* name;
    QString before;     // a file in the folder before the transfer (empty: none)
    QString completes;  // what the completion names, in the folder ("../" leaves it)
    During during;
    QString alsoMade;   // a file another program makes in the folder meanwhile (empty: none)
    // With 1 the event reports 9 bytes for a file holding the 8 of "received", so the size alone
    // is what makes the difference.
    qint64 sizeOff;     // the reported size less the file's own
    bool opens;
  } cases[] = {
      {"the chosen name, written", {}, "a.pdf", During::write, {}, 0, true},
      {"a free name, written", "a.pdf", "a (1).pdf", During::write, {}, 0, true},
      {"the chosen name over an old file, replaced", "a.pdf", "a.pdf", During::replace, {}, 0, true},
      {"the chosen name over an old file, untouched", "a.pdf", "a.pdf", During::nothing, {}, 0, false},
      {"a file there before", "run.desktop", "run.desktop", During::nothing, {}, 0, false},
      {"a hard link to a file outside", {}, "a (1).pdf", During::hardLink, {}, 0, false},
      {"a link made meanwhile", {}, "a (1).pdf", During::symlink, {}, 0, false},
      {"a place elsewhere", {}, "../elsewhere.desktop", During::write, {}, 0, false},
      {"nothing there", {}, "a.pdf", During::nothing, {}, 0, false},
      {"a new file of another size than reported", {}, "a (1).pdf", During::write, {}, 1, false},
      {"a new file of the size reported, another program's beside it", {}, "a (1).pdf", During::write, "b.pdf", 0, true},
      {"beside a name that differs by case only", "A.PDF", "a.pdf", During::write, {}, 0, false},
      {"a name differing from the chosen one by case, the chosen made meanwhile", {}, "A.pdf", During::write, "a.pdf", 0,
       false},
      {"beside a name that differs by normalisation only", {}, composed, During::write, decomposed, 0, false},
      {"a composed name alone", {}, composed, During::write, {}, 0, true},
      {"beside a name that differs by a soft hyphen only", "report.pdf", QString::fromUtf8("re\u00adport.pdf"),
       During::write, {}, 0, false},
      {"a name with a zero-width space made beside it meanwhile", {}, "report.pdf", During::write,
       QString::fromUtf8("report\u200b.pdf"), 0, false},
      {"beside a name that differs by a visible mark", "report.pdf", "re-port.pdf", During::write, {}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("chosen")));
    // Resolved up front, because the openable path is compared with this one as text.
    const QString chosen = QDir(root.filePath(QStringLiteral("chosen"))).canonicalPath();
    // For "../elsewhere.desktop" this gives a path in the root, beside the chosen folder, so the
    // completion names a place the user did not pick.
    const QString named = QDir::cleanPath(chosen + QLatin1Char('/') + c.completes);
    // Made before the press, so the file is already in the folder when the transfer starts.
    if (!c.before.isEmpty()) {
      QFile old(chosen + QLatin1Char('/') + c.before);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    touch(root.filePath(QStringLiteral("outside.pdf")));
    // The user picks a.pdf in all cases, whatever name the completion gives. The previous case
    // ended in a completion, so this press opens the picker again and takes the new path.
    picks = {chosen + QStringLiteral("/a.pdf")};
    press();
    switch (c.during) {
      case During::nothing: break;
      case During::write:
      case During::replace: {
        // Removing first makes the result a new file and not the old one with new content. Where
        // nothing is there, the removal does nothing, so both values can share this code.
        QFile::remove(named);
        QFile file(named);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("received");
        break;
      }
      case During::hardLink:
        ASSERT_EQ(::link(QFile::encodeName(root.filePath(QStringLiteral("outside.pdf"))).constData(),
                         QFile::encodeName(named).constData()),
                  0);
        break;
      case During::symlink: ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside.pdf")), named)); break;
    }
    if (!c.alsoMade.isEmpty()) {
      QFile other(chosen + QLatin1Char('/') + c.alsoMade);
      ASSERT_TRUE(other.open(QIODevice::WriteOnly));
      other.write("another program's");
    }
    // The files written above were closed at the end of their blocks, so their full size is read
    // here. For the symbolic link it is the target's size, so the link is not refused merely for a
    // wrong number.
    complete(named, QFileInfo(named).size() + c.sizeOff);
    // The completion names the destination in refused cases too; what is withheld is the path to
    // open.
    EXPECT_EQ(completions.last(), named);
    EXPECT_EQ(!openable.last().isEmpty(), c.opens);
    EXPECT_EQ(controller->openableDestination(), c.opens ? named : QString());
    if (!c.opens) continue;
    // Put another file in its place after the completion: the click finds it changed.
    QFile::remove(named);
    QFile swapped(named);
    ASSERT_TRUE(swapped.open(QIODevice::WriteOnly));
    swapped.write("another");
    // Closing flushes the 7 bytes of "another" to disk before the controller looks again.
    swapped.close();
    EXPECT_TRUE(controller->openableDestination().isEmpty());
  }
}

}  // namespace
}  // namespace features::agent::conversation
