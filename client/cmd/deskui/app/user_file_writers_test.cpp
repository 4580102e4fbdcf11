// Every writer of a user's file under a file-size limit, as a full disk would refuse its bytes:
// the old file stays byte for byte, no new file is left, the failure is shown with its plain cause
// in the user's language (English here) and no success is shown.

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/agent/data/services/conversation_export_service.h"
#include "features/agent/domain/session/llm_chat_controller.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/presentation/composer/testing/composer_fixture.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/testing/plugin_settings_test_scope.h"
#include "features/settings/domain/node_agent_diagnostics.h"
#include "features/settings/presentation/pages/node_agent_diagnostics_page.h"
#include "features/settings/presentation/widgets/os_trust_status_tile.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_ocr_tool.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/services/document_advanced_grpc_service.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "features/translation/data/services/translation_facade_grpc_service.h"
#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_pickers.h"
#include "testing/file_size_limit.h"
#include "testing/scripted_node_agent.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using core::connection::testing::spinUntil;
using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;
using core::state::ProviderContainer;

// Far below every content written here, so each write is refused partway.
constexpr rlim_t kLimit = 8;
// 25 bytes (7 + 11 + 7), more than `kLimit`: a writer that truncated the file and got 8 bytes in
// would leave content that the final comparison tells apart from this.
const QByteArray kOld = "# note\nfirst line\nsecond\n";

// A file that can't be opened gives a marker instead of empty bytes, so a deleted file and an
// emptied one read differently when a check fails.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lays down a row's input, so it has to run before the row takes its limit. The file is closed
// when `file` goes out of scope. A failed ASSERT returns from this helper only; the caller carries
// on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Hidden files and subfolders are included, so a temporary file with a dot name next to the target
// is found too. Sorting makes the result independent of the directory's own order.
QStringList filesUnder(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(it.next());
  files.sort();
  return files;
}

// Turns both queues several times, because work finished in one can post to the other. It waits
// for no condition, so where a row has a state to wait for it uses `spinUntil` instead.
void spin() {
  for (int i = 0; i < 6; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// What the user was shown while a writer ran.
struct Shown {
  // Whatever was not marked as a success, errors included; the cause of the refused write is
  // looked for here.
  QStringList texts;
  // Must be empty at the end. Some rows also put paths here, of a file attached or revealed,
  // because those steps happen only when the write is taken to have worked.
  QStringList successes;
};

// Everything the app-wide feedback of a container shows, successes apart.
class FeedbackRecorder final {
 public:
  // Keeps a reference to `shown` and listens for as long as it lives. Rows declare it after the
  // container, so the subscription ends before the container does.
  FeedbackRecorder(ProviderContainer& container, Shown& shown)
      : subscription_(container.listen(core::feedback::appFeedbackProvider,
                                       [&shown](const std::optional<AppFeedbackEvent>& e) {
                                         // The provider can hold no event, which is nothing shown
                                         // to the user.
                                         if (!e) return;
                                         (e->severity == AppFeedbackSeverity::success ? shown.successes : shown.texts)
                                             .append(e->message);
                                       })) {}

 private:
  core::state::ProviderSubscription subscription_;
};

// One writer and how to drive it. `run` does the set-up, takes the limit and collects what was
// shown; the checks common to all writers stay in the test's loop. A null `successKey` means the
// writer has no success text to look for. A fatal failure inside `run` leaves only that function,
// so the loop still checks the files afterwards.
struct Row {
  const char* writer;
  // The success text the writer shows, in the English table.
  const char* successKey;
  // Writes `kNew`-like content over `old` (or into a new file in its folder) under the limit.
  std::function<void(const QString& old, Shown& shown)> run;
};

class UserFileWriters : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  void SetUp() override {
    // One message of a streamed export. The content is base64, the form that bytes fields take in
    // protobuf's JSON mapping; `fields` adds flags such as `done` to the last message.
    const auto chunk = [](const char* text, QJsonObject fields = {}) {
      fields.insert("contentChunk", QString::fromLatin1(QByteArray(text).toBase64()));
      return QJsonObject{{"message", fields}};
    };
    // One event of the OCR stream, told apart by its `type`.
    const auto ocr = [](const char* type, QJsonObject fields = {}) {
      fields.insert("type", type);
      return QJsonObject{{"message", fields}};
    };
    // The answers are keyed by full gRPC method path. The agent always succeeds, so the refused
    // write is the only thing that can go wrong. The first dictionary chunk alone is 17 bytes and
    // each OCR page has more than 8, so the limit is hit early. The macro stops the set-up if
    // `startAgent` failed, since its own fatal failures would only return from it.
    ASSERT_NO_FATAL_FAILURE(startAgent(
        {{"/vantrel.facade.translation.TranslationFacadeService/TranslateBatch",
          QJsonArray{QJsonObject{{"live", "translation"}, {"options", QJsonObject{}}}}},
         {"/vantrel.facade.analysis.AnalysisDictionaryFacadeService/ExportDictionary",
          QJsonArray{QJsonObject{{"stream", QJsonArray{chunk("alpha beta gamma\n"),
                                                        chunk("delta epsilon\n", {{"done", true}, {"exportedCount", 4}})}}}}},
         {"/vantrel.facade.document.PDFAdvancedService/StreamPDFOCR",
          QJsonArray{QJsonObject{
              {"stream", QJsonArray{ocr("PDF_OCR_EVENT_TYPE_PAGE_COMPLETED", {{"pageIndex", 0}, {"pageText", "first page text"}}),
                                    ocr("PDF_OCR_EVENT_TYPE_PAGE_COMPLETED", {{"pageIndex", 1}, {"pageText", "second page"}}),
                                    ocr("PDF_OCR_EVENT_TYPE_COMPLETED")}}}}}}));
    english = core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_EN_US));
  }

  // Goes into every row's container, so the texts shown come from the same table as the ones the
  // loop compares them with. Usable only after SetUp has loaded it.
  core::state::Override inEnglish() const { return core::i18n::effectiveI18nProvider.overrideWithValue(english); }

  std::optional<core::i18n::I18nService> english;
};

// Each row gets a fresh folder holding one old file, runs its writer under the limit and then
// meets the same four checks: old content, files left, cause shown, no success shown. A row's
// limit has to end with the row, because the next one begins by writing 25 bytes.
TEST_F(UserFileWriters, ARefusedWriteKeepsTheFileAndSaysWhyInTheUsersLanguage) {
  using deskui_testing::FileSizeLimit;
  const std::vector<Row> rows{
      {"markdown editor, Save over the open file", "document_tools.saved_to",
       [this](const QString& old, Shown& shown) {
         auto dialogs = std::make_shared<features::document_tools::testing::ScriptedFileDialogs>();
         ProviderContainer container{{inEnglish(), features::document_tools::documentFileDialogsProvider.overrideWithValue(
                                                       std::shared_ptr<features::document_tools::DocumentFileDialogs>(dialogs))}};
         FeedbackRecorder recorder(container, shown);
         QWidget window;
         core::state::attachScope(window, container);
         auto* page = new features::document_tools::MarkdownEditorPage(&window);
         window.show();
         // The open dialog answers with the old file, which makes it the target of the later save.
         dialogs->openAnswers = {{old}};
         page->openFile();
         // `openFile` only starts the work. Editing before the page has taken over the path would
         // let the load race with the new text.
         ASSERT_TRUE(spinUntil([&] { return page->currentPath() == old; }));
         // 15 bytes, over the limit, and different from the old content, so the page has a change
         // to save.
         page->editor()->setPlainText(QStringLiteral("line\nmore text\n"));
         const FileSizeLimit limit(kLimit);
         EXPECT_FALSE(core::async::blockingWait(page->saveFile()));
         // After a refused save the edits exist only in the editor. Were the page marked
         // unmodified, they could be lost without a question.
         EXPECT_TRUE(page->isModified());
       }},
      {"dictionary export", "plugin_manager.dictionary.export_done",
       [this](const QString& old, Shown& shown) {
         namespace analysis = features::plugin_manager::analysis;
         features::plugin_manager::testing::PluginSettingsTestScope scope({
             inEnglish(),
             core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get()),
             features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("team-1")),
         });
         {
           // The inner block ends the limit before the outcome is read, so it covers the export
           // alone.
           const FileSizeLimit limit(kLimit);
           core::async::blockingWait(scope.container.read(analysis::dictionaryOperationProvider.notifier())
                                         .exportDictionary(QStringLiteral("d-1"), QStringLiteral("zh"), old));
         }
         // This writer leaves its outcome in the notifier's state, so the row copies both fields
         // by hand instead of using a `FeedbackRecorder`.
         const auto state = scope.container.read(analysis::dictionaryOperationProvider);
         if (state.error) shown.texts.append(*state.error);
         if (state.message) shown.successes.append(*state.message);
       }},
      {"translated subtitle export", "translation.exported_to",
       [this](const QString& old, Shown& shown) {
         namespace tr = features::translation;
         tr::TranslationPickers pickers;
         // Stands in for the save dialog and picks the existing file, which turns the export into
         // an overwrite.
         pickers.pickSaveFile = [old](QWidget*, const QString&, const QString&) -> std::optional<QString> { return old; };
         ProviderContainer container{
             {inEnglish(), tr::translationPickersProvider.overrideWithValue(pickers),
              tr::translationFacadeServiceProvider.overrideWithValue(
                  std::shared_ptr<tr::TranslationFacadeGateway>(std::make_shared<tr::TranslationFacadeGrpcService>(*connector))),
              core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())}};
         FeedbackRecorder recorder(container, shown);
         QWidget window;
         core::state::attachScope(window, container);
         auto* tab = new tr::SubtitleTranslationTab(&window);
         window.show();
         // The source has to lie beside the old file in the watched folder; the loop takes it off
         // the list of leftovers by this name.
         const QString srt = QFileInfo(old).dir().filePath(QStringLiteral("talk.srt"));
         writeFile(srt, "1\n00:00:01,000 --> 00:00:02,000\nhello\n\n");
         tab->loadFile(srt);
         ASSERT_TRUE(spinUntil([&] { return container.read(tr::subtitleTranslationProvider).hasEntries(); }));
         // Only cues that all came back translated are exported.
         core::async::blockingWait(container.read(tr::subtitleTranslationProvider.notifier()).translateAll());
         ASSERT_TRUE(container.read(tr::subtitleTranslationProvider).isAllTranslated());
         // Drops whatever loading and translating showed, so that only the export's own messages
         // are judged.
         shown = {};
         const FileSizeLimit limit(kLimit);
         core::async::blockingWait(tab->exportSrt());
       }},
      {"pasted chat image", nullptr,
       [this](const QString& old, Shown& shown) {
         namespace agent = features::agent;
         // The overrides below hold plain pointers to these fakes, so they are declared before the
         // session and outlive it.
         agent::testing::FakeComposerServices services;
         agent::testing::FakeSkillGateway skills;
         agent::testing::FakeSkillSelection selection;
         agent::testing::ChatSession session(
             {inEnglish(), agent::composerServicesProvider.overrideWithValue(services.services()),
              agent::skillGatewayProvider.overrideWithValue(static_cast<agent::SkillGateway*>(&skills)),
              agent::projectSelectionGatewayProvider.overrideWithValue(
                  static_cast<agent::ProjectSelectionGateway*>(&selection))});
         FeedbackRecorder recorder(session.container, shown);
         agent::ChatInputState state(session.container, {});
         // Random pixels hardly compress, so the encoded image stays far above the limit.
         QImage noise(64, 64, QImage::Format_RGB32);
         for (int y = 0; y < noise.height(); ++y) {
           for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, QRandomGenerator::global()->generate());
         }
         QGuiApplication::clipboard()->setImage(noise);
         // Points the temporary directory at the watched folder, so that a partial image file left
         // there is found by `filesUnder`.
         const QByteArray tmp = qgetenv("TMPDIR");
         qputenv("TMPDIR", QFileInfo(old).absolutePath().toUtf8());
         {
           // The limit spans the wait as well, because the key press only starts the paste and the
           // write may come later.
           const FileSizeLimit limit(kLimit);
           state.handleKey(Qt::Key_V, Qt::ControlModifier, false);
           // The session needs its own turns to make progress, so each poll settles it before
           // looking at the state.
           EXPECT_TRUE(spinUntil([&] {
             session.settle();
             return !state.isPastingImage();
           }));
         }
         // The environment belongs to the whole process: it is put back before the next row
         // creates its temporary folder.
         qputenv("TMPDIR", tmp);
         // An image that made it into the composer is this writer's sign of success, since it has
         // no success text.
         for (const auto& attachment : state.pendingAttachments()) shown.successes.append(attachment.path);
       }},
      {"conversation export", "llm.export.succeeded",
       [this](const QString& old, Shown& shown) {
         namespace agent = features::agent;
         // The service takes its save dialog as a function, here one that always chooses the old
         // file.
         auto exporter = std::make_shared<agent::FileConversationExportService>(
             [old](const QString&, const QString&) -> std::optional<QString> { return old; });
         agent::testing::ChatSession session(
             {inEnglish(), agent::conversationExportServiceProvider.overrideWithValue(
                               std::shared_ptr<agent::ConversationExportService>(exporter))});
         FeedbackRecorder recorder(session.container, shown);
         agent::StoredMessagePage page;
         page.messages = {agent::testing::stored(agent::testing::question("u", "question")),
                          agent::testing::stored(agent::testing::answer("a", "a complete answer"))};
         // The stored messages have to be in place before the thread is opened, or there would be
         // no conversation to export.
         session.fakes.threads->pages.insert("t1", {page});
         session.open("p1", "t1");
         const FileSizeLimit limit(kLimit);
         // A path was chosen, so the refused write has to come back as `failed`.
         EXPECT_EQ(core::async::blockingWait(session.container.read(agent::llmChatControllerProvider)->exportConversation()),
                   agent::ConversationExportActionOutcome::failed);
       }},
      {"trust certificate export", "settings.os_trust.export_success",
       [this](const QString& old, Shown& shown) {
         auto gateway = std::make_shared<features::auth::testing::FakeAuthGateway>();
         gateway->status = features::auth::AuthStatus{.loggedIn = true};
         // The gateway hands over a certificate, which leaves the file write as the only step that
         // can fail.
         gateway->exportResult = {.success = true, .certificatePem = "-----BEGIN CERTIFICATE-----\nMIIB\n"};
         ProviderContainer container{{inEnglish(),
                                      features::auth::authGatewayProvider.overrideWithValue(
                                          std::shared_ptr<features::auth::AuthGateway>(gateway)),
                                      features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1"))}};
         FeedbackRecorder recorder(container, shown);
         QStringList revealed;
         features::settings::OsTrustExportServices services;
         // The lambda captures nothing and gets the path as an argument. Coroutine parameters live
         // in the coroutine's frame, while captures live in the closure, which can be gone by the
         // time the coroutine resumes.
         services.chooseSavePath = core::async::bindFrame(
             [](auto old, QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
               co_return std::optional<QString>(old);
             },
             old);
         // Records the path instead of opening a file manager. The list is declared before the
         // window, so it outlives the tile that writes to it through the pointer.
         services.reveal = core::async::bindFrame(
             [](auto* revealed, QString path) -> QCoro::Task<bool> {
               revealed->append(path);
               co_return true;
             },
             &revealed);
         QWidget window;
         core::state::attachScope(window, container);
         auto* tile = new features::settings::OsTrustStatusTile(std::move(services), &window);
         window.show();
         spin();
         {
           const FileSizeLimit limit(kLimit);
           core::async::blockingWait(tile->exportCa(QStringLiteral("s1")));
         }
         // Showing the user the exported file claims that it was written, so a reveal counts as a
         // success.
         shown.successes.append(revealed);
       }},
      {"diagnostic bundle over the file chosen in the save dialog", "settings.diagnostics.bundle.success",
       [this](const QString& old, Shown& shown) {
         namespace settings = features::settings;
         struct Bundles final : settings::NodeAgentDiagnosticBundleGateway {
           QCoro::Task<settings::DiagnosticBundle> generate(bool, bool) override {
             // 24 bytes, three times the limit. The space after `\x04` matters: a hex escape takes
             // in every hex digit that follows, so an `a` directly behind it would change the
             // byte.
             co_return settings::DiagnosticBundle{QByteArray("PK\x03\x04 a diagnostic bundle"), QDateTime::currentDateTimeUtc()};
           }
         };
         ProviderContainer container{{inEnglish(), settings::nodeAgentDiagnosticBundleGatewayProvider.overrideWithValue(
                                                       std::shared_ptr<settings::NodeAgentDiagnosticBundleGateway>(
                                                           std::make_shared<Bundles>()))}};
         FeedbackRecorder recorder(container, shown);
         QWidget window;
         core::state::attachScope(window, container);
         // The save dialog is passed in as a coroutine bound to the old path, as in the
         // certificate row.
         auto* card = new settings::DiagnosticBundleCard(
             core::async::bindFrame(
                 [](auto old, QWidget*, QString, QString, QString) -> QCoro::Task<std::optional<QString>> {
                   co_return std::optional<QString>(old);
                 },
                 old),
             &window);
         window.show();
         spin();
         const FileSizeLimit limit(kLimit);
         core::async::blockingWait(card->exportBundle());
       }},
      {"PDF OCR page texts", "document_tools.processing_complete",
       [this](const QString& old, Shown& shown) {
         namespace docs = features::document_tools;
         ProviderContainer container{{inEnglish()}};
         FeedbackRecorder recorder(container, shown);
         // The processing callback holds this by reference, so it is declared before the window
         // that owns the page.
         docs::DocumentAdvancedGrpcService gateway(*connector);
         QWidget window;
         core::state::attachScope(window, container);
         // The callback needs the page, but it is an argument of the page's own constructor. The
         // shared cell is filled right after construction, and the QPointer in it turns null if
         // the page is deleted.
         auto cell = std::make_shared<QPointer<QWidget>>();
         auto* page = new docs::SingleFileToolPage(
             {.title = QStringLiteral("PDF OCR"),
              .acceptedExtensions = {QStringLiteral("pdf")},
              .outputExtension = QStringLiteral("txt"),
              .onProcessWithProgress =
                  [&gateway, cell](QString input, QString output, std::function<void(double)> progress) {
                    // The `pages` mode is the one under test, with two page texts streamed by the
                    // scripted agent.
                    return docs::runPdfOcr(cell->data(), gateway, {.outputMode = docs::PDFOCROutputMode::pages},
                                           QStringLiteral("team"), std::move(input), std::move(output),
                                           std::move(progress));
                  }},
             &window);
         *cell = page;
         window.show();
         const QString input = QFileInfo(old).dir().filePath(QStringLiteral("scan.pdf"));
         // Only has to exist and look like a PDF, since the agent's answer is scripted. At 15
         // bytes it has to be written before the limit is set.
         writeFile(input, "%PDF-1.4\n%%EOF\n");
         page->selectFile(input);
         spin();
         {
           const FileSizeLimit limit(kLimit);
           core::async::blockingWait(page->process());
         }
         EXPECT_EQ(page->status(), docs::ProcessStatus::failed);
         // The page shows its result in its own status line, so that text is added to what the
         // recorder caught.
         if (page->statusMessage()) shown.texts.append(*page->statusMessage());
       }},
  };

  for (const auto& row : rows) {
    // Names the writer in each failure message, since all rows share the checks below.
    SCOPED_TRACE(row.writer);
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("note.md"));
    writeFile(old, kOld);
    Shown shown;
    row.run(old, shown);
    // Lets deferred work run out first, so a file removed or created late is counted correctly.
    spin();
    // Takes the rows' own inputs off the list; removing a name that a row never created does
    // nothing.
    const QStringList left = [&] {
      QStringList files = filesUnder(dir.path());
      files.removeAll(dir.filePath(QStringLiteral("talk.srt")));
      files.removeAll(dir.filePath(QStringLiteral("scan.pdf")));
      return files;
    }();

    EXPECT_EQ(contentOf(old), kOld);
    // Comparing the whole list catches both an extra file and a missing old one.
    EXPECT_EQ(left, QStringList{old}) << "a file was left: " << left.join(u' ').toStdString();
    // The path is left empty, so the cause is looked for by its wording and not by a file name.
    const QString cause = english->tr(QStringLiteral("common.local_failure.too_large"), std::nullopt, {{"path", QString()}});
    EXPECT_TRUE(std::any_of(shown.texts.begin(), shown.texts.end(), [&](const QString& t) { return t.contains(cause); }))
        << "shown: " << shown.texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown.successes.isEmpty()) << shown.successes.join(QStringLiteral(" | ")).toStdString();
    if (row.successKey != nullptr) {
      // The longest fixed part of the success text, its placeholders aside.
      QString success;
      // A text like "Saved to {path}." splits into "Saved to " and ".", and the longer part is
      // kept. The full text can't be searched for, because the shown one has its placeholders
      // filled in.
      for (const QString& part : english->tr(QString::fromLatin1(row.successKey)).split(QRegularExpression("\\{\\w+\\}"))) {
        if (part.size() > success.size()) success = part;
      }
      // Every string contains the empty string, so a text made only of placeholders would make the
      // next check meaningless.
      ASSERT_FALSE(success.trimmed().isEmpty());
      // Catches success wording that was shown under another severity, which the check on
      // `successes` would miss.
      for (const QString& text : shown.texts) EXPECT_FALSE(text.contains(success)) << text.toStdString();
    }
  }
}

}  // namespace
