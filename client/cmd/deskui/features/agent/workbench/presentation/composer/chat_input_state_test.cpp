/*
 * Exercises the composer from key press to started run: which keys act, how files, folders and
 * clipboard pictures become pending attachments, and what a submit sends, refuses or puts back.
 * The composer tests read their results from fakes that record run starts, uploads, guidance and
 * feedback. A submit is asynchronous and has its outcome when its run ends, so ComposerSend pumps
 * events, ends the fake run and then waits for the task, in that order. ComposerSecrets and
 * ComposerVoice build on that fixture, the first with a selected skill that needs a secret, the
 * second with spoken commands.
 */
#include "features/agent/workbench/presentation/composer/chat_input_state.h"

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/i18n/i18n_providers.h"
#include "core/file/local_failure.h"
#include "core/services/state_error.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/workbench/presentation/composer/chat_attachment_panel.h"
#include "features/agent/workbench/presentation/composer/testing/composer_fixture.h"
#include "features/agent/workbench/presentation/skills/skill_picker_dialog.h"
#include "testing/cut_pictures.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPointer>
#include <QToolButton>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::ComposerHarness;
using testing::FakeFailure;

// Describes a file without creating one. The type is text/plain even when image is true, so tests
// that need a decodable picture write a real one and use pendingFileAttachment instead.
PendingChatAttachment file(const QString& name, bool image = false) {
  return PendingChatAttachment{.name = name, .path = "/data/" + name, .size = 10, .mimeType = "text/plain",
                               .isImage = image};
}

// The dereference relies on a non-empty path: pendingFolderAttachment answers nothing for an empty
// one, and the prefix rules that out here.
PendingChatAttachment folder(const QString& name) {
  return *pendingFolderAttachment("/data/" + name);
}

// Turns a failure into text that a test can compare; an empty result means that nothing was
// thrown. An exception with an empty message would look the same, so a test that expects a failure
// needs one with text.
QString errorText(const std::function<void()>& run) {
  try {
    run();
  } catch (const core::services::StateError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// Qt reports the main Enter as Key_Return and the keypad's as Key_Enter. The keypad rows come with
// and without KeypadModifier because the key code alone has to rule the key out. The repeat rows
// keep a held key from sending twice or pasting again.
TEST(ComposerKeys, OnlyTheMainEnterKeyDownSends) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool repeat;
    bool composing;
    ComposerKeyAction action;
  } const cases[] = {
      {"enter", Qt::Key_Return, Qt::NoModifier, false, false, ComposerKeyAction::submit},
      {"shift enter breaks the line", Qt::Key_Return, Qt::ShiftModifier, false, false, ComposerKeyAction::none},
      {"enter finishes a composition", Qt::Key_Return, Qt::NoModifier, false, true, ComposerKeyAction::none},
      {"held enter repeats in the field", Qt::Key_Return, Qt::NoModifier, true, false, ComposerKeyAction::none},
      {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, false, false, ComposerKeyAction::none},
      {"keypad enter without modifier", Qt::Key_Enter, Qt::NoModifier, false, false, ComposerKeyAction::none},
      {"ctrl v", Qt::Key_V, Qt::ControlModifier, false, false, ComposerKeyAction::pasteImage},
      {"meta v", Qt::Key_V, Qt::MetaModifier, false, false, ComposerKeyAction::pasteImage},
      {"plain v", Qt::Key_V, Qt::NoModifier, false, false, ComposerKeyAction::none},
      {"repeated ctrl v", Qt::Key_V, Qt::ControlModifier, true, false, ComposerKeyAction::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(composerKeyAction(c.key, c.modifiers, c.repeat, c.composing), c.action) << c.name;
  }
}

// The part after the last dot decides, whatever its case: backup.tar.gz counts as gz and
// Report.PDF as pdf. No extension, an unknown one, a trailing dot or a dot that sits in a
// directory name falls back to application/octet-stream.
TEST(ComposerAttachments, MimeTypeByLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"Report.PDF", "application/pdf"},
      {"backup.tar.gz", "application/gzip"},
      {"photo.JPE", "image/jpeg"},
      {"notes.markdown", "text/markdown"},
      {"deck.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"Makefile", "application/octet-stream"},
      {"/home/u/v1.2/README", "application/octet-stream"},
      {"archive.unknown", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
  };
  for (const auto& [name, mime] : cases) EXPECT_EQ(guessAttachmentMimeType(name), mime) << name;

  // Being an image is the caller's word and is not derived from the extension: .xyz stays an image
  // here although its type is the generic fallback.
  const auto picked = pendingFileAttachment("/tmp/picture.xyz", /*isImage=*/true);
  EXPECT_TRUE(picked.isImage);
  EXPECT_EQ(picked.mimeType, "application/octet-stream");
  // The name is what follows the last slash, so a path that ends in one gives an attachment with
  // an empty name. An empty path gives no attachment at all.
  EXPECT_EQ(pendingFolderAttachment("/data/docs/")->name, "");
  EXPECT_EQ(pendingFolderAttachment("/data/docs")->mimeType, "inode/directory");
  EXPECT_FALSE(pendingFolderAttachment("").has_value());
}

// The channel's answer needs a path to an existing file; anything less counts as no image. Missing
// fields are filled from that file, so the path alone gives shot.png, 42 bytes and image/png.
// Fields that are present win, and a fractional size is cut, 12.9 becoming 12.
TEST(ComposerAttachments, ClipboardImageAnswers) {
  QTemporaryDir dir;
  const QString path = dir.filePath("shot.png");
  {
    // The enclosing block closes the file, so its 42 bytes are on disk before the reader asks for
    // the size. They are no valid PNG, which shows that readImage goes by name and size without
    // decoding.
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(42, 'x'));
  }
  struct Case {
    const char* name;
    std::optional<QVariantMap> answer;
    std::optional<PendingChatAttachment> expected;
  } const cases[] = {
      {"no image", std::nullopt, std::nullopt},
      {"no path", QVariantMap{{"name", "a.png"}}, std::nullopt},
      {"empty path", QVariantMap{{"path", ""}}, std::nullopt},
      {"missing file", QVariantMap{{"path", dir.filePath("gone.png")}}, std::nullopt},
      {"path only", QVariantMap{{"path", path}},
       PendingChatAttachment{.name = "shot.png", .path = path, .size = 42, .mimeType = "image/png", .isImage = true}},
      {"full answer", QVariantMap{{"path", path}, {"name", "Clip"}, {"size", 12.9}, {"mimeType", "image/webp"}},
       PendingChatAttachment{.name = "Clip", .path = path, .size = 12, .mimeType = "image/webp", .isImage = true}},
  };
  for (const auto& c : cases) {
    const auto answer = c.answer;
    // The lambda captures nothing and takes the answer as a parameter. A coroutine keeps its
    // parameters in its own frame, while captures stay in the lambda object and would dangle if
    // that were destroyed before the coroutine ended.
    PlatformClipboardImageReader reader(core::async::bindFrame(
        [](auto answer) -> QCoro::Task<std::optional<QVariantMap>> { co_return answer; }, answer));
    EXPECT_EQ(core::async::blockingWait(reader.readImage()), c.expected) << c.name;
  }
  // An unavailable clipboard host is treated as an empty clipboard, not as an error. The
  // unreachable co_return is needed: it makes the lambda a coroutine, so the exception comes out
  // when the result is awaited and not when the channel is called.
  PlatformClipboardImageReader noHost([]() -> QCoro::Task<std::optional<QVariantMap>> {
    throw ClipboardHostUnavailable();
    co_return std::nullopt;
  });
  EXPECT_EQ(core::async::blockingWait(noHost.readImage()), std::nullopt);
  // Other exceptions pass through readImage unchanged, which leaves the caller able to report
  // them.
  PlatformClipboardImageReader broken([]() -> QCoro::Task<std::optional<QVariantMap>> {
    throw std::runtime_error("codec");
    co_return std::nullopt;
  });
  EXPECT_THROW(core::async::blockingWait(broken.readImage()), std::runtime_error);
}

// Chips have to be matched by attachment, not by position. A panel that rebuilt its chips on every
// change would destroy the focused button and drop the keyboard focus.
TEST(ComposerAttachments, ThePanelKeepsItsChipsAndTheFocusedRemoveButtonAsTheListChanges) {
  QWidget host;
  host.resize(600, 200);
  QList<int> removed;
  auto* panel = new ChatAttachmentPanel({.onRemove = [&removed](int at) { removed.append(at); }}, &host);
  panel->resize(600, 200);
  const auto file = [](const QString& name) {
    return PendingChatAttachment{.name = name, .path = QStringLiteral("/tmp/") + name, .size = 3, .mimeType = QStringLiteral("text/plain")};
  };
  panel->setAttachments({file("a.txt"), file("b.txt"), file("c.txt")}, false);
  host.show();
  // Focus takes effect in the active window, so without this step the later focusWidget() check
  // could fail for a reason unrelated to the panel.
  QApplication::setActiveWindow(&host);
  QApplication::processEvents();
  // A QPointer turns null when its widget is deleted. The second ASSERT_TRUE on this pair
  // therefore proves that the widgets themselves survived, not that equal ones replaced them.
  QPointer<QWidget> chipC = panel->findChild<QWidget*>(QStringLiteral("llm_chat_attachment_chip_2"));
  QPointer<QToolButton> removeC = panel->findChild<QToolButton*>(QStringLiteral("llm_chat_attachment_remove_2"));
  ASSERT_TRUE(chipC && removeC);
  removeC->setFocus();

  // The first goes and another comes: the third chip is the same, now second, and still focused.
  panel->setAttachments({file("b.txt"), file("c.txt"), file("d.txt")}, true);
  QApplication::processEvents();
  ASSERT_TRUE(chipC && removeC);
  // c.txt moved from place 2 to place 1, and the object name follows the place although the widget
  // is the same.
  EXPECT_EQ(chipC->objectName(), QStringLiteral("llm_chat_attachment_chip_1"));
  EXPECT_EQ(QApplication::focusWidget(), removeC.data());
  removeC->click();
  QApplication::processEvents();
  core::async::drainEvents();
  // The button reports where its attachment is now. An index fixed at creation would give 2, which
  // is d.txt in the new list, and the wrong attachment would go.
  EXPECT_EQ(removed, QList<int>{1});
}

// The gate holds the first read open while the second key press arrives, so the two pastes really
// overlap.
TEST(ComposerPaste, ASecondPasteDuringTheReadIsIgnored) {
  ComposerHarness h;
  ChatInputState state(h.session.container, {});
  QTemporaryDir dir;
  const QString path = dir.filePath("clip.png");
  // An empty file is enough, since this test supplies its own reader and the answer's path is
  // attached without its content being decoded.
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.close();
  auto gate = std::make_shared<core::async::Completer<>>();
  int reads = 0;
  state.setClipboardReader(PlatformClipboardImageReader(core::async::bindFrame(
      [](auto gate, auto path, auto* reads) -> QCoro::Task<std::optional<QVariantMap>> {
        // Counted before the wait, so a second read would show up even while the first is still
        // held.
        ++*reads;
        co_await gate->wait();
        co_return QVariantMap{{"path", path}};
      },
      gate, path, &reads)));
  // A paste key answers false although a paste has started: the field still has to handle the key
  // for clipboard text.
  EXPECT_FALSE(state.handleKey(Qt::Key_V, Qt::ControlModifier, false));
  EXPECT_FALSE(state.handleKey(Qt::Key_V, Qt::ControlModifier, false));
  EXPECT_TRUE(state.isPastingImage());
  gate->complete();
  h.session.settle();
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(state.pendingAttachments().size(), 1);
  // The answer held nothing but a path; a clipboard attachment is marked as an image by where it
  // came from. It also opens the panel, and the pasting flag falls once the read is over.
  EXPECT_TRUE(state.pendingAttachments()[0].isImage);
  EXPECT_TRUE(state.showAttachments());
  EXPECT_FALSE(state.isPastingImage());
}

// A picture the clipboard offers encoded is checked as a file is, before Qt's decode (which paints
// a cut JPEG's missing rows grey) is written out as a whole PNG.
TEST(ComposerPaste, AnEncodedPictureIsCheckedWholeBeforeItIsAttached) {
  using namespace deskui_testing;
  const QByteArray whole = encodedPicture(noisePicture(64, 48), "JPEG");
  // The cut data is offered in two ways below, as raw bytes and as a file's URL, because both have
  // to be refused.
  const QByteArray cut = cutShort(whole, true);
  QTemporaryDir dir;
  const QString cutFile = dir.filePath("cut.jpg");
  {
    QFile out(cutFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(cut);
  }
  // Offers the decoded image and the encoded bytes together. With the decoded image alone nothing
  // would tell the cut picture from a whole one, as the decoder fills the gap.
  const auto bytes = [](const QByteArray& jpeg) {
    auto* data = new QMimeData;
    data->setImageData(QImage::fromData(jpeg));  // what a platform decodes from the bytes
    data->setData("image/jpeg", jpeg);
    return data;
  };
  // Offers a file's URL with no image data, so the picture has to be checked by reading the file.
  const auto url = [](const QString& path) {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
  };
  // A refusal names its source as the user knows it: bytes have no file name and are called the
  // picture in the clipboard, while a URL is named by its path.
  const struct {
    const char* name;
    std::function<QMimeData*()> clipboard;
    bool attached;
    QString named;  // in the failure
  } cases[] = {
      {"whole bytes", [&] { return bytes(whole); }, true, {}},
      {"cut bytes", [&] { return bytes(cut); }, false, "剪贴板中的图片"},
      {"a cut file's URL", [&] { return url(cutFile); }, false, cutFile},
  };
  for (const auto& c : cases) {
    // A new harness for each case keeps feedback from an earlier case out of lastFeedback().
    ComposerHarness h;
    ChatInputState state(h.session.container, {});
    // The clipboard takes ownership of the QMimeData, which is why the cases hold factories and
    // not ready objects. No reader is set on the state, so this paste goes through its default
    // one.
    QGuiApplication::clipboard()->setMimeData(c.clipboard());
    core::async::blockingWait(state.pasteClipboardImage());
    ASSERT_EQ(state.pendingAttachments().size(), c.attached ? 1 : 0) << c.name;
    if (c.attached) {
      const QString path = state.pendingAttachments()[0].path;
      EXPECT_EQ(QImage(path).size(), QSize(64, 48)) << c.name;
      // Cancelling also deletes the file that the paste wrote, so the test leaves none behind.
      state.cancelAttachments();
      continue;
    }
    const auto shown = h.lastFeedback();
    ASSERT_TRUE(shown.has_value()) << c.name;
    EXPECT_EQ(shown->severity, core::feedback::AppFeedbackSeverity::error) << c.name;
    EXPECT_TRUE(shown->message.contains("图片数据不完整")) << shown->message.toStdString();
    EXPECT_TRUE(shown->message.contains(c.named)) << shown->message.toStdString();
  }
  // The clipboard is shared by the whole process; a picture left in it could reach later tests.
  QGuiApplication::clipboard()->clear();
}

// The copy a paste keeps cannot be written (a full disk, a folder the program may not write): the
// failure is the paste's, named as such, and its step asks for no folder, which a paste never offers.
TEST(ComposerPaste, APictureThatCannotBeKeptIsNamedAsThePaste) {
  using Cause = core::file::LocalFailureCause;
  // Both channels fail inside the coroutine, so the error reaches the paste through its await, as
  // a failed write of the copy would.
  const ClipboardImageChannel full = []() -> QCoro::Task<std::optional<QVariantMap>> {
    throw core::file::LocalFileError(Cause::diskFull, QStringLiteral("/data/clipboard_images/clipboard-1.png"), "full");
    co_return std::nullopt;
  };
  const ClipboardImageChannel locked = []() -> QCoro::Task<std::optional<QVariantMap>> {
    throw core::file::LocalFileError(Cause::folderNotWritable, QStringLiteral("/data/clipboard_images"), "locked");
    co_return std::nullopt;
  };
  for (const auto& channel : {full, locked}) {
    ComposerHarness h;
    ChatInputState state(h.session.container, {});
    state.setClipboardReader(PlatformClipboardImageReader(channel));
    core::async::blockingWait(state.pasteClipboardImage());
    EXPECT_TRUE(state.pendingAttachments().isEmpty());
    const auto shown = h.lastFeedback();
    ASSERT_TRUE(shown && shown->errorGuidance);
    EXPECT_TRUE(shown->message.contains("剪贴板中的图片")) << shown->message.toStdString();
    // The folder is the program's own storage and means nothing to the user, so its path must stay
    // out of the message even though the exception carries it.
    EXPECT_FALSE(shown->message.contains("clipboard_images")) << shown->message.toStdString();
    EXPECT_EQ(shown->errorGuidance->localNextStep, core::feedback::LocalNextStep::pasteAgain);
    // The guidance is checked line by line for the Chinese word for folder: even a folder that
    // cannot be written must lead to the advice to paste again, not to choosing another place.
    for (const auto& line : core::feedback::errorGuidanceLines(*shown->errorGuidance, std::nullopt)) {
      EXPECT_FALSE(line.contains("文件夹")) << line.toStdString();
    }
  }
}

// The fixture for tests that submit. SetUp opens a thread first, so that a submit has a project
// and a thread to send to.
class ComposerSend : public ::testing::Test {
 protected:
  void SetUp() override { h.openThread(); }
  // Submits and lets a started run end, so that the send has its outcome.
  void submit(ChatInputState& state) {
    // Remembered because a test may submit several times; a start beyond this count belongs to the
    // current submit.
    const auto started = h.session.fakes.runs->starts.size();
    auto task = state.submitComposer();
    // Attached files are checked off the Qt thread before a run starts.
    QElapsedTimer waited;
    // The loop ends when the task is done without a run, when a run has started, or after five
    // seconds. A single settle() is not enough, as the attachment check works on another thread
    // and may not have posted its result yet.
    waited.start();
    do {
      h.session.settle();
    } while (!task.isReady() && h.session.fakes.runs->starts.size() == started && waited.elapsed() < 5000);
    // Must come before the wait: a started send waits for its run, and blocking first would leave
    // nobody to end it. If no run started, this merely finishes and replaces an unused fake.
    endRun();
    core::async::blockingWait(std::move(task));
  }
  // Completes the fake run, lets the events be handled and then puts a new fake in its place for
  // the next start. Replacing it before settle() could take the run away before its completion was
  // seen.
  void endRun() {
    h.session.fakes.runs->nextRun.push(testing::eventOf(StreamPhase::completed));
    h.session.fakes.runs->nextRun.end();
    h.session.settle();
    h.session.fakes.runs->nextRun = testing::FakeRun{.runId = QStringLiteral("run-%1").arg(++runs_)};
  }
  // Incremented before use, so the first replacement is run-2, the next run-3. The new id keeps
  // successive runs in one test apart.
  int runs_ = 1;
  ComposerHarness h;
};

// Whitespace counts as blank. Submitting it is no mistake worth a message, so both the run starts
// and the feedback stay empty. Shift+Enter answers false, which leaves the line break to the
// field.
TEST_F(ComposerSend, ABlankDraftSendsNothingAndSaysNothing) {
  ChatInputState state(h.session.container, {});
  state.setDraft("  \n ");
  EXPECT_FALSE(state.canSubmit());
  EXPECT_FALSE(state.handleKey(Qt::Key_Return, Qt::ShiftModifier, false));
  submit(state);
  EXPECT_TRUE(h.session.fakes.runs->starts.isEmpty());
  EXPECT_FALSE(h.lastFeedback().has_value());
}

TEST_F(ComposerSend, TheTrimmedDraftIsSentAndTheComposerCleared) {
  ChatInputState state(h.session.container, {});
  QStringList replaced;
  QObject::connect(&state, &ChatInputState::draftReplaced, [&](const QString& t) { replaced.append(t); });
  state.setDraft("  hello  ");
  EXPECT_TRUE(state.canSubmit());
  submit(state);
  ASSERT_EQ(h.session.fakes.runs->starts.size(), 1);
  EXPECT_EQ(h.session.fakes.runs->starts[0].userMessage, "hello");
  EXPECT_EQ(state.draft(), "");
  // One signal, for the clearing. setDraft() emits none, because its text comes from the field and
  // sending it back would move the caret to the end while the user types.
  EXPECT_EQ(replaced, QStringList{""});
}

// When the node agent shares the machine, files and folders go as local: followed by their path
// and nothing is uploaded. Attachments alone are enough to submit.
TEST_F(ComposerSend, AttachmentsOnTheSameMachineTravelByPath) {
  ChatInputState state(h.session.container, {});
  state.appendAttachments({file("a.txt"), file("b.png", true), folder("src")});
  EXPECT_TRUE(state.canSubmit());
  submit(state);
  ASSERT_EQ(h.session.fakes.runs->starts.size(), 1);
  const auto& start = h.session.fakes.runs->starts[0];
  EXPECT_EQ(start.userMessage, core::i18n::tr(&h.session.container, "chat.input.attachment_only"));
  // The comparison above would also hold if the translation were missing on both sides; this line
  // makes sure that the turn carries some text.
  EXPECT_FALSE(start.userMessage.isEmpty());
  ASSERT_TRUE(start.attachments.has_value());
  ASSERT_EQ(start.attachments->size(), 3);
  EXPECT_EQ(start.attachments->at(2).encoded, QByteArray("local:/data/src"));
  EXPECT_TRUE(h.services.uploaded.isEmpty());
  EXPECT_TRUE(state.pendingAttachments().isEmpty());
  // Appending had opened the panel, so it disappears only if the send both empties the list and
  // closes it.
  EXPECT_FALSE(state.attachmentPanelVisible());
}

// A pasted image becomes a file of its own; the file goes once its attachment is sent or dropped,
// and a file the user picked is never touched.
TEST_F(ComposerSend, PastedImageFilesGoWhenSentOrDropped) {
  QGuiApplication::clipboard()->setImage(QImage(64, 48, QImage::Format_RGB32));
  // The outer call gives the channel, the second one reads the clipboard and writes the file. An
  // empty string stands for no image.
  const auto paste = [] {
    const auto answer = core::async::blockingWait(applicationClipboardImageChannel()());
    return answer ? answer->value("path").toString() : QString();
  };
  // Three pastes of one picture have to give three files; with a shared file, dropping one
  // attachment would delete the picture of the others.
  const QString sent = paste();
  const QString removed = paste();
  const QString cancelled = paste();
  for (const QString& path : {sent, removed, cancelled}) {
    ASSERT_TRUE(isClipboardImageFile(path)) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), QSize(64, 48));
  }
  QTemporaryDir dir;
  // The name resembles that of a pasted file but the folder is the user's. The name alone must not
  // qualify, or removing the attachment would delete a file that the user owns.
  const QString picked = dir.filePath("clipboard-mine.png");
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picked));
  EXPECT_FALSE(isClipboardImageFile(picked));
  const auto image = [](const QString& path) { return pendingFileAttachment(path, true); };

  ChatInputState state(h.session.container, {});
  state.appendAttachments({image(removed), image(picked)});
  state.removeAttachment(0);
  // Index 0 again, because the picked file moved up when the pasted one was removed.
  state.removeAttachment(0);
  EXPECT_FALSE(QFile::exists(removed));
  EXPECT_TRUE(QFile::exists(picked));

  state.appendAttachments({image(cancelled)});
  state.cancelAttachments();
  EXPECT_FALSE(QFile::exists(cancelled));

  // The picked file is attached a second time, so it goes through both ways out, dropping and
  // sending, and has to survive them both.
  state.appendAttachments({image(sent), image(picked)});
  submit(state);
  ASSERT_EQ(h.session.fakes.runs->starts.size(), 1);
  EXPECT_FALSE(QFile::exists(sent));
  EXPECT_TRUE(QFile::exists(picked));
}

// A stored selection is what the next run sends; a refused one is shown and changes nothing.
TEST_F(ComposerSend, ASavedSkillSelectionGoesWithTheNextRun) {
  // Listed skills without dependencies: the send asks for no secret.
  h.skills.skills = {SkillInfo{.skillId = "skill-a"}, SkillInfo{.skillId = "skill-b"}};
  ChatInputState state(h.session.container, {});
  // The refusal comes first, while the project's selection is still empty. A selection applied
  // before the store accepted it would show up in the check below.
  h.selection.refuse = true;
  core::async::blockingWait(saveSkillSelection(h.session.container, "p1", {.ticked = {"skill-a"}}));
  ASSERT_TRUE(h.lastFeedback().has_value());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_TRUE(currentProjectValue(h.session.container.read(currentProjectProvider))->selectedSkillIds.isEmpty());

  h.selection.refuse = false;
  core::async::blockingWait(saveSkillSelection(h.session.container, "p1", {.ticked = {"skill-a", "skill-b"}}));
  EXPECT_EQ(h.selection.saved, (QStringList{"skill-a", "skill-b"}));
  state.setDraft("go");
  submit(state);
  ASSERT_EQ(h.session.fakes.runs->starts.size(), 1);
  // Nothing is passed to the submit itself: the send takes the ids from the current project, which
  // the accepted save has updated.
  EXPECT_EQ(h.session.fakes.runs->starts[0].selectedSkillIds, (QStringList{"skill-a", "skill-b"}));
}

// A picture cut short (here given its end marker back, so only the decoder tells) is named and
// sent to no model: the draft and the attachments stay.
TEST_F(ComposerSend, APictureCutShortIsNamedAndNothingIsSent) {
  QTemporaryDir dir;
  const QString whole = dir.filePath("whole.jpg");
  ASSERT_TRUE(deskui_testing::noisePicture(96, 72).save(whole, "JPEG", 90));
  QFile in(whole);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QString cut = dir.filePath("cut.jpg");
  QFile out(cut);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(deskui_testing::cutShort(in.readAll(), true));
  out.close();
  ChatInputState state(h.session.container, {});
  state.setDraft("what is in these?");
  // A whole picture goes along with the cut one to show that one bad attachment holds back the
  // entire send and that the message names the right file.
  state.appendAttachments({pendingFileAttachment(whole, true), pendingFileAttachment(cut, true)});
  submit(state);
  EXPECT_TRUE(h.session.fakes.runs->starts.isEmpty());
  ASSERT_TRUE(h.lastFeedback().has_value());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_TRUE(h.lastFeedback()->message.contains(QStringLiteral("cut.jpg"))) << h.lastFeedback()->message.toStdString();
  // The cause lies in the user's own file and is told by the message, so no diagnostic id is
  // shown.
  EXPECT_FALSE(h.lastFeedback()->diagnosticId);
  EXPECT_EQ(state.draft(), "what is in these?");
  EXPECT_EQ(state.pendingAttachments().size(), 2);

  // Index 1 is the cut picture. The kept draft and the whole picture then go out from the same
  // state, so the refusal leaves nothing behind that blocks another try.
  state.removeAttachment(1);
  submit(state);
  EXPECT_EQ(h.session.fakes.runs->starts.size(), 1);
}

// A remote node agent cannot read local paths, so files are uploaded first and a folder fails the
// send.
TEST_F(ComposerSend, ARemoteNodeAgentGetsUploadsAndNoFolders) {
  h.services.sameMachine = false;
  ChatInputState state(h.session.container, {});
  state.setDraft("look");
  state.appendAttachments({file("a.txt"), folder("src")});
  submit(state);
  EXPECT_TRUE(h.session.fakes.runs->starts.isEmpty());
  ASSERT_TRUE(h.lastFeedback().has_value());
  EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(state.draft(), "look");
  EXPECT_EQ(state.pendingAttachments().size(), 2);
  // a.txt stands before the folder in the list and still was not uploaded: the folder is refused
  // before the first upload, so no stray copy remains on the node agent.
  EXPECT_TRUE(h.services.uploaded.isEmpty());

  state.removeAttachment(1);
  submit(state);
  ASSERT_EQ(h.session.fakes.runs->starts.size(), 1);
  ASSERT_EQ(h.services.uploaded.size(), 1);
  EXPECT_EQ(h.session.fakes.runs->starts[0].attachments->at(0).encoded, QByteArray("uploaded:a.txt"));
}

// An upload to a remote node agent that fails, from the node agent or from the user's file, ends
// the preparation: nothing stays uploading, the draft and the attachments stay, and the cause is
// said. A second submit during the upload uploads nothing again.
TEST_F(ComposerSend, AnUploadThatFailsLeavesNothingUploadingAndKeepsTheDraft) {
  h.services.sameMachine = false;
  struct Case {
    const char* name;
    std::function<void()> failure;
    QString said;
  } const cases[] = {
      {"node agent", [] { throw FakeFailure("unavailable"); }, "public failure"},
      {"file gone",
       [] {
         throw core::file::LocalFileError(core::file::LocalFailureCause::fileNotFound, "/data/a.txt", "gone");
       },
       "/data/a.txt"},
  };
  for (const auto& c : cases) {
    ChatInputState state(h.session.container, {});
    h.session.settle();
    // Both cases share one harness, so the uploads of the first would otherwise end the wait below
    // at once.
    h.services.uploaded.clear();
    // Holds the upload open, which gives the test time to look at the state in the middle of it
    // and to press Enter again.
    h.services.uploadGate.hold();
    h.services.uploadFailure = c.failure;
    state.setDraft("look");
    state.appendAttachments({file("a.txt")});
    // Called directly, not through submit(), since the test needs to act while the task is still
    // running.
    auto first = state.submitComposer();
    // The pictures are checked off the Qt thread before the upload.
    QElapsedTimer waited;
    waited.start();
    while (h.services.uploaded.isEmpty() && waited.elapsed() < 5000) h.session.settle();
    // The fake records an upload before it waits at the gate, so one entry means that the upload
    // is under way and unfinished.
    ASSERT_EQ(h.services.uploaded.size(), 1) << c.name;
    EXPECT_TRUE(state.isPreparingAttachments()) << c.name;
    // The key is taken although nothing is sent. Answering false would hand Enter to the field,
    // which would put a line break into the draft.
    EXPECT_TRUE(state.handleKey(Qt::Key_Return, Qt::NoModifier, false));
    h.session.settle();
    EXPECT_EQ(h.services.uploaded.size(), 1) << c.name;

    h.services.uploadGate.release();
    core::async::blockingWait(std::move(first));
    EXPECT_FALSE(state.isPreparingAttachments()) << c.name;
    EXPECT_EQ(state.draft(), "look") << c.name;
    EXPECT_EQ(state.pendingAttachments().size(), 1) << c.name;
    EXPECT_TRUE(h.session.fakes.runs->starts.isEmpty()) << c.name;
    ASSERT_TRUE(h.lastFeedback().has_value()) << c.name;
    EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error) << c.name;
    // The node agent's failure is told by its public text, not by the word it was thrown with; the
    // file's failure names the path, so the user knows which file is gone.
    EXPECT_TRUE(h.lastFeedback()->message.contains(c.said)) << h.lastFeedback()->message.toStdString();
  }
}

// A not-found failure means that the turn did not start and gives a warning; another refusal of
// the start gives an error. Either way the composer gets its content back.
TEST_F(ComposerSend, ASendThatDidNotStartOrFailedRestoresTheDraft) {
  ChatProject listed;
  listed.id = "p1";
  h.session.fakes.projects->pages = {ProjectPage{.projects = {ProjectSnapshot{listed, "p1"}}}};
  h.session.fakes.threads->userThreads.insert(
      "p1", {ChatThread{.threadId = "t1", .projectId = "p1", .isUserThread = true, .lifecycle = ThreadLifecycle::active}});
  struct Case {
    const char* name;
    std::function<void()> failure;
    core::feedback::AppFeedbackSeverity severity;
  } const cases[] = {
      {"not started", [] { throw FakeFailure("gone", /*notFound=*/true); }, core::feedback::AppFeedbackSeverity::warning},
      {"refused", [] { throw FakeFailure("refused"); }, core::feedback::AppFeedbackSeverity::error},
  };
  for (const auto& c : cases) {
    ChatInputState state(h.session.container, {});
    h.session.fakes.runs->startFailure = c.failure;
    state.setDraft("  keep me \n");
    state.appendAttachments({file("a.txt")});
    submit(state);
    // The draft comes back with its spaces and line break. The sent text is trimmed, so restoring
    // from that would change what the user typed.
    EXPECT_EQ(state.draft(), "  keep me \n") << c.name;
    EXPECT_EQ(state.pendingAttachments().size(), 1) << c.name;
    ASSERT_TRUE(h.lastFeedback().has_value()) << c.name;
    EXPECT_EQ(h.lastFeedback()->severity, c.severity) << c.name;
  }
}

// Generating without a known run id is a short in-between state: there is no run to steer and a
// new turn must not start, so the submit does nothing and keeps the draft.
TEST_F(ComposerSend, WhileGeneratingEnterSteersTheActiveRun) {
  ChatInputState state(h.session.container, {});
  h.session.container.read(isGeneratingProvider.notifier()).setState(true);
  state.setDraft(" faster ");
  // No run id yet: nothing is sent, nothing is shown.
  EXPECT_FALSE(state.canSubmit());
  EXPECT_TRUE(state.handleKey(Qt::Key_Return, Qt::NoModifier, false));
  h.session.settle();
  EXPECT_TRUE(h.guidance.isEmpty());
  EXPECT_EQ(state.draft(), " faster ");

  h.session.container.read(activeExecutionRunIdProvider.notifier()).setState(QString("run-9"));
  EXPECT_TRUE(state.canSubmit());
  // No run starts here, so the loop in submit() ends because the task is done.
  submit(state);
  ASSERT_EQ(h.guidance.size(), 1);
  EXPECT_EQ(h.guidance[0].runId, "run-9");
  EXPECT_EQ(h.guidance[0].content, "faster");
  EXPECT_EQ(h.guidance[0].mode, RunGuidanceRuntimeMode::nextSafeBoundary);
  // Without pending attachments the field stays unset; an empty list would be a different value.
  EXPECT_FALSE(h.guidance[0].attachments.has_value());
  EXPECT_TRUE(h.session.fakes.runs->starts.isEmpty());
  EXPECT_EQ(state.draft(), "");
  EXPECT_FALSE(state.isSendingGuidance());
}

// The constructor takes its text as it is, spaces included, while updateInitialText() trims: "
// second " becomes "second". Text typed in between wins over a later initial text.
TEST_F(ComposerSend, NewInitialTextNeverOverwritesADraft) {
  ChatInputState state(h.session.container, "  first ");
  EXPECT_EQ(state.draft(), "  first ");
  state.setDraft("");
  state.updateInitialText(" second ");
  EXPECT_EQ(state.draft(), "second");
  state.setDraft("typed");
  state.updateInitialText("third");
  EXPECT_EQ(state.draft(), "typed");
}

// A selected skill whose script needs one secret.
SkillInfo secretSkill() {
  SkillInfo skill;
  skill.skillId = "mailer";
  skill.title = "Mailer";
  skill.category = SkillCategory::workflow;
  skill.dependencies = {SkillDependency{.dependencyId = "smtp",
                                        .requirement = SkillSecretDependency{"SMTP", "SMTP_PASSWORD", "send.py"}}};
  return skill;
}

// The status that makes the composer ask: the dependency waits for the user's input because its
// secret is not there. The zeroing test answers with the same 32 digest bytes.
SkillDependencyInspection secretInspection() {
  SkillDependencyStatus status{.dependency = secretSkill().dependencies[0],
                               .state = SkillDependencyState::userInputRequired,
                               .reason = SkillDependencyReason::secretRequired,
                               .resolvedConsumerSha256 = QByteArray(32, '\x11')};
  return SkillDependencyInspection{.skillId = "mailer", .readyForSelection = false, .statuses = {status}};
}

// Selects a skill with an open secret, so a submit in these tests has to ask before it can start a
// run.
class ComposerSecrets : public ComposerSend {
 protected:
  void SetUp() override {
    ComposerSend::SetUp();
    h.skills.skills = {secretSkill()};
    h.skills.inspections.insert("mailer", secretInspection());
    // Loaded after the fake has its skill and inspection; loading earlier would leave the provider
    // without the skill that the project selects.
    core::async::blockingWait(h.session.container.read(availableSkillsProvider.notifier()).load());
    // A copy is changed and set back through the notifier, so that those who watch the project
    // learn of the new selection.
    auto project = *currentProjectValue(h.session.container.read(currentProjectProvider));
    project.selectedSkillIds = {"mailer"};
    h.session.container.read(currentProjectProvider.notifier()).setProject(project);
    h.session.settle();
  }
};

// The four cases leave the send at different points: after success, at a refused start, while
// building attachments (a folder for a remote node agent) and at a start that was not found. The
// secret must be wiped on each path.
TEST_F(ComposerSecrets, ValuesAreZeroedOnEveryWayOut) {
  ChatProject listed;
  listed.id = "p1";
  h.session.fakes.projects->pages = {ProjectPage{.projects = {ProjectSnapshot{listed, "p1"}}}};
  struct Case {
    const char* name;
    std::function<void()> startFailure;
    bool sameMachine;
    bool withFolder;
  } const cases[] = {
      {"sent", nullptr, true, false},
      {"refused", [] { throw FakeFailure("refused"); }, true, false},
      {"attachment build failed", nullptr, false, true},
      {"not started", [] { throw FakeFailure("gone", true); }, true, false},
  };
  for (const auto& c : cases) {
    // An empty function means that the start succeeds. This and sameMachine are set in every round
    // because the harness is shared by the cases.
    h.session.fakes.runs->startFailure = c.startFailure;
    h.services.sameMachine = c.sameMachine;
    ChatInputState state(h.session.container, {});
    QList<QByteArray> handedOut;
    QList<SkillSecretInputRequirement> asked;
    // The coroutine writes through pointers to locals of this round. That holds because submit()
    // waits for the task before they go out of scope.
    state.setSecretRequest(core::async::bindFrame(
        [](auto* handedOut, auto* asked,
           QList<SkillSecretInputRequirement> requirements) -> QCoro::Task<std::optional<QList<RunSkillSecretInput>>> {
          *asked = requirements;
          QList<RunSkillSecretInput> inputs{{"mailer", "smtp", QByteArray(32, '\x11'), QByteArray("hunter2")}};
          // Copies of a QByteArray share one buffer, so this copy shows what becomes of the bytes
          // that were handed out. Zeroing through a detaching write would clear a private copy and
          // leave the characters readable here.
          handedOut->append(inputs[0].value);
          co_return inputs;
        },
        &handedOut, &asked));
    state.setDraft("mail it");
    if (c.withFolder) state.appendAttachments({folder("src")});
    submit(state);
    // The request was made in the attachment failure case too, so secrets are collected before
    // attachments are built and that way out has a value to wipe.
    ASSERT_EQ(asked.size(), 1) << c.name;
    EXPECT_EQ(asked[0].environmentName, "SMTP_PASSWORD") << c.name;
    ASSERT_EQ(handedOut.size(), 1) << c.name;
    // Seven characters become seven zero bytes: the buffer is overwritten in place. Clearing or
    // releasing the array would leave the old bytes in memory.
    EXPECT_EQ(handedOut[0], QByteArray(7, '\0')) << c.name;
  }
}

// No value from the dialog means that the user declined. For a typed submit that is a quiet end
// with the draft kept; a voice command has a caller waiting for a result, so requireCompletion
// turns the same end into an exception.
TEST_F(ComposerSecrets, ADeclinedDialogSendsNothingAndFailsAVoiceCommand) {
  ChatInputState state(h.session.container, {});
  state.setSecretRequest([](QList<SkillSecretInputRequirement>) -> QCoro::Task<std::optional<QList<RunSkillSecretInput>>> {
    co_return std::nullopt;
  });
  state.setDraft("mail it");
  submit(state);
  EXPECT_TRUE(h.session.fakes.runs->starts.isEmpty());
  EXPECT_EQ(state.draft(), "mail it");

  const RunInputBinding voice{RunInputOrigin::voice, "session-1", "1", "turn-1"};
  auto task = state.submitComposer(voice, true);
  h.session.settle();
  // No run is expected, but if one did start, ending it lets the test fail on the checks below
  // instead of hanging in the wait.
  endRun();
  EXPECT_FALSE(errorText([&] { core::async::blockingWait(std::move(task)); }).isEmpty());
  EXPECT_TRUE(h.session.fakes.runs->starts.isEmpty());
}

class ComposerVoice : public ComposerSend {
 protected:
  // The defaults fit the project, thread and account generation that the fixture opens; a test
  // changes one part to get a mismatch.
  voice::SpeechWorkbenchCommand command(const QString& threadId = "t1") {
    return voice::SpeechWorkbenchCommand{.text = "read my mail",
                                         .runInput = {"session-1", "1", "turn-1"},
                                         .target = {"space-1", "p1", threadId},
                                         .profile = {"profile", 1}};
  }
  // Gives the failure's text, or an empty string when the command went through. One settle() is
  // enough, unlike in submit(), because a voice turn leaves the pending attachments out and no
  // file check has to be waited for.
  QString run(ChatInputState& state, voice::SpeechWorkbenchCommand c) {
    auto task = state.handleSpeechCommand(std::move(c));
    h.session.settle();
    endRun();
    return errorText([&] { core::async::blockingWait(std::move(task)); });
  }
};

// The target and the account are checked before the command's text replaces the draft, so a
// refused command costs the user nothing. The two reasons have their own messages.
TEST_F(ComposerVoice, ACommandForAnotherTargetLeavesTheDraftAlone) {
  ChatInputState state(h.session.container, {});
  state.setDraft("my draft");
  EXPECT_EQ(run(state, command("t2")), "语音命令目标与当前 AI 工作台不一致");
  auto other = command();
  // The target fits again here; the profile id is unchanged and only its generation differs, which
  // is enough to count as another account.
  other.profile.generation = 2;
  EXPECT_EQ(run(state, other), "语音命令所属账户已切换");
  EXPECT_EQ(state.draft(), "my draft");
  EXPECT_TRUE(h.session.fakes.runs->starts.isEmpty());
}

// The user did not mention the pending files when speaking, so they are neither sent nor uploaded
// and stay for the next typed turn.
TEST_F(ComposerVoice, ACommandIsAVoiceTurnAndKeepsThePendingAttachments) {
  ChatInputState state(h.session.container, {});
  state.appendAttachments({file("a.txt")});
  EXPECT_EQ(run(state, command()), "");
  ASSERT_EQ(h.session.fakes.runs->starts.size(), 1);
  const auto& start = h.session.fakes.runs->starts[0];
  EXPECT_EQ(start.userMessage, "read my mail");
  // The command's runInput carries no origin; handleSpeechCommand() marks the turn as voice and
  // passes the turn id on unchanged.
  EXPECT_EQ(start.inputBinding.origin, RunInputOrigin::voice);
  EXPECT_EQ(start.inputBinding.inputTurnId, "turn-1");
  EXPECT_FALSE(start.attachments.has_value());
  EXPECT_EQ(state.pendingAttachments().size(), 1);
  EXPECT_TRUE(h.services.uploaded.isEmpty());
}

}  // namespace
}  // namespace features::agent
