// Outside Markdown in every view that shows it: the Qt thread's longest stall (the worst gap between
// two ticks of a 1 ms timer) and the time until the whole text shows, for a short answer (in the
// chat: the time from its arrival to its paint, readers warm), a 2,000-row table, 8,000
// list items, 2,000 lines quoted 60 deep, a 5,000-row table and 2 MB of paragraphs (past the limits
// of outside Markdown: shown plain), and for the largest of each kind within the limits (800 table
// rows, 1,500 items, 2,000 lines quoted 24 deep in one paragraph, 190,000 characters).
// Then what the limits count beyond those shapes: a paragraph of 20,000 and of 199,000 characters
// of emphasis pairs, 180,000 characters of nested emphasis, a 2 MB line without a break (and, in the
// editor alone, lines of 8, 32 and 60 MB), and
// paragraphs of 3,900 characters of emphasis (a streaming tail), and the most emphasis within the
// limits.
// Views: a chat bubble given the whole text, the same text streamed into it in fiftieths every
// 33 ms, and 40 characters every 33 ms (a model writing), the artifact preview opening the text as
// a Markdown file and as a log, the meeting minutes streamed in pieces of 2,000 characters every
// 10 ms (far faster than a model writes), and the Markdown editor opening the text as a file (its
// own taking in counts too). Beside them the plain baseline: Qt's Markdown reader and layout on the
// Qt thread, as the views read before (its time is the stall).
// Then the shapes an audit found past the mark model: a first line that only looks like a code
// fence (a backtick in its info string, indented four spaces, ended by a carriage return) before
// 10,000 and 45,000 emphasis pairs; a 797-row table of 4 cells with 30 marks each; nine paragraphs
// of bare autolinks. Then the reader's own pathological shapes ("cm_"), each near the size limit, and
// the two slowest of them in one run just within the bound on runs ("_at_bound"). Then tables that
// cmark-gfm pads to a 495-column header (a delimiter row ended by a vertical tab or a form feed, or
// followed by an NBSP or vertical-tab line) of 4, 20 and 40 kB, and "a\n-|-\v\n" in one run of
// 39,900 characters. Then the shapes that were laid out whole: a 1.2-kB answer of a 100-column table
// padded to 398 rows, a numbered list of 37 kB and a table row of 9,900 cells. Each cell also
// reports the CPU of App and its readers in the two seconds from a tenth of a second past the read's
// budget (what a read given up still costs) and from its start,
// the growth of App's peak memory and the largest peak of a reader. "editor_typing" types on at the
// end of the text opened in the editor, a key every 150 ms for 3 s.
// The target: no stall over 50 ms for any input and every text shown within 2 s of its completion,
// where the reads on the Qt thread took seconds (a 5,000-row table in the browser over a minute).
//
// `bench_outside_markdown [view] [input]` runs the cells whose names match (regular expressions);
// without arguments, all.
#include "common/family_usage.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/state/consumer.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/outside_markdown.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/agent/workbench/presentation/conversation/artifacts/document_preview_page.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"
#include "features/meeting/presentation/providers/meeting_providers.h"
#include "features/meeting/presentation/widgets/meeting_summary_panel.h"
#include "features/meeting/testing/fake_meeting_gateway.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "testing/large_markdown.h"
#include "testing/loop_stall.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace conv = features::agent::conversation;
namespace mt = features::meeting;
namespace dt = features::document_tools;

using deskui_testing::kLargeMarkdownEnd;

struct Input {
  QString name;
  std::function<QString()> make;
  // Taken in by the Markdown editor alone (one line of tens of megabytes, within its file cap).
  bool editorOnly = false;
};

// Characters of each of the reader's pathological shapes: near the size limit.
constexpr qsizetype kPathologicalChars = 190'000;

std::vector<Input> inputs() {
  std::vector<Input> out = {
      // A short answer as a model writes one: its time to show in the chat is the reader's round trip.
      {"short_answer",
       [] {
         return QStringLiteral(
             "## Steps\n\nThe loader keeps **each** module mapped once; to check it:\n\n"
             "1. Open the *settings* page.\n2. Run `corvane --check` and read the `status` line.\n3. Restart.\n\n"
             "```sh\ncorvane --check\nstatus: ok\n```\n\n| part | state |\n|---|---|\n| loader | ok |\n| cache | warm |\n\n"
             "See [the guide](https://example.com/guide) for more.");
       }},
      {"table_800", [] { return deskui_testing::markdownTable(798); }},
      {"list_1500", [] { return deskui_testing::markdownList(1495); }},
      {"quoted_24", [] { return deskui_testing::markdownQuoted(2000, 24); }},
      {"text_200k", [] { return deskui_testing::markdownParagraphs(190'000); }},
      {"table_2000", [] { return deskui_testing::markdownTable(2000); }},
      {"list_8000", [] { return deskui_testing::markdownList(8000); }},
      {"quoted_60", [] { return deskui_testing::markdownQuoted(2000, 60); }},
      {"table_5000", [] { return deskui_testing::markdownTable(5000); }},
      {"text_2mb", [] { return deskui_testing::markdownParagraphs(2'000'000); }},
      {"em_20k", [] { return deskui_testing::markdownEmphasisPairs(20'000); }},
      {"em_199k", [] { return deskui_testing::markdownEmphasisPairs(199'000); }},
      {"nested_180k", [] { return deskui_testing::markdownNestedEmphasis(180'000); }},
      {"line_2mb", [] { return deskui_testing::markdownSingleLine(2'000'000); }},
      {"paras_3900", [] { return deskui_testing::markdownEmphasisParagraphs(3, 3'900); }},
      // The most emphasis a paragraph could hold under the limits of the mark model: 2,400 marks in
      // 18,000 characters, twice.
      {"em_within", [] { return (QStringLiteral("*em* word word ").repeated(1200) + QStringLiteral("\n\n")).repeated(2); }},
  };
  // Lines that only look like a code fence's opening, then 10,000 (40 kB) and 45,000 emphasis pairs.
  for (const auto& [name, fence] : {std::pair{"fence_tick", QStringLiteral("```a`\n")},
                                    std::pair{"fence_indented", QStringLiteral("    ```\n")},
                                    std::pair{"fence_cr", QStringLiteral("```\r")}}) {
    for (const int pairs : {10'000, 45'000}) {
      out.push_back({QStringLiteral("%1_%2k").arg(QLatin1String(name)).arg(pairs / 1000),
                     [fence, pairs] { return deskui_testing::markdownAfterFakeFence(fence, pairs); }});
    }
  }
  out.push_back({"table_797x4x30", [] { return deskui_testing::markdownMarkedTable(797, 4, 30); }});
  for (const auto& [name, link] : {std::pair{"bare_email", QStringLiteral("a@b.c ")}, std::pair{"bare_http", QStringLiteral("http://a.b ")},
                                   std::pair{"bare_www", QStringLiteral("www.a.b ")}}) {
    out.push_back({QLatin1String(name), [link] { return deskui_testing::markdownBareLinkParagraphs(link, 9, 19'990); }});
  }
  for (auto& [name, text] : deskui_testing::markdownPathologicalTexts(kPathologicalChars)) {
    out.push_back({QStringLiteral("cm_") + QLatin1String(name), [text] { return text; }});
  }
  // One line of 8, 32 and 60 MB: files the editor opens (its cap is 64 MB), which it once laid out as
  // one block.
  for (const int megabytes : {8, 32, 60}) {
    out.push_back({QStringLiteral("line_%1mb").arg(megabytes),
                   [megabytes] { return deskui_testing::markdownSingleLine(qsizetype(megabytes) * 1'000'000); }, true});
  }
  // The two shapes the reader parses in time that grows with the square of a run's length, in one
  // run just within the bound on runs: the slowest reads still shown as Markdown.
  for (auto& [name, text] : deskui_testing::markdownPathologicalTexts(39'900)) {
    if (qstrcmp(name, "image_brackets") == 0 || qstrcmp(name, "autolink_underscores") == 0) {
      out.push_back({QStringLiteral("cm_%1_at_bound").arg(QLatin1String(name)), [text] { return text; }});
    }
  }
  // Tables that cmark-gfm pads to a header of 495 columns: a delimiter row ended by a vertical tab
  // or a form feed, or followed by a line of an NBSP or a vertical tab, in 4, 20 and 40 kB.
  const QString nbsp(QChar(0x00A0));
  for (const auto& [name, end, after] : {std::tuple{"vt_table", QStringLiteral("\v"), QString()},
                                         std::tuple{"ff_table", QStringLiteral("\f"), QString()},
                                         std::tuple{"nbsp_line_table", QString(), nbsp + QLatin1Char('\n')},
                                         std::tuple{"vt_line_table", QString(), QStringLiteral("\v\n")}}) {
    // 4 kB with the end line: a change the chat read on the Qt thread at once.
    for (const auto& [size, rows] : {std::pair{4, 985}, std::pair{20, 9000}, std::pair{40, 19000}}) {
      out.push_back({QStringLiteral("%1_%2k").arg(QLatin1String(name)).arg(size),
                     [end, after, rows] { return deskui_testing::markdownPaddedTable(495, rows, end, after); }});
    }
  }
  // "a\n-|-\v\n" in one run of 39,900 characters.
  out.push_back({"delimiter_run_40k", [] { return deskui_testing::markdownDelimiterRun(39'900); }});
  // A 1.2-kB answer: a 100-column table whose delimiter row ends in a vertical tab, and 398 rows of
  // one cell that cmark-gfm pads to the header.
  out.push_back({"vt_table_100_cols", [] { return deskui_testing::markdownPaddedTable(100, 398, QStringLiteral("\v")); }});
  // A numbered list of 37 kB (each item its own paragraph), and a table whose one row holds 9,900 cells.
  out.push_back({"numbered_37k", [] { return deskui_testing::markdownNumberedList(4600, QStringLiteral("a\n")); }});
  out.push_back({"row_9900_cells", [] { return deskui_testing::markdownPaddedTable(9900, 0, QString()); }});
  return out;
}

struct Outcome {
  qint64 stallMs = -1;
  // From the text's completion (a streaming view's last piece) until the whole text shows.
  qint64 shownMs = -1;
  bool whole = false;
  // CPU of App and its readers together in the two seconds from a tenth of a second past the read
  // budget after the text's completion (or from when it showed, when later): work given up that
  // goes on.
  double cpuAfterMs = -1;
  // Growth of App's peak resident memory, and the largest peak of a reader, while the view took it in.
  double appGrowthMb = 0;
  double readerPeakMb = 0;
  // CPU of App and its readers from the start to the end of the two seconds above.
  double cpuTotalMs = -1;
};

// Lets the loop run for ms, waiting for events rather than spinning: an idle view costs nothing here.
void turnLoop(qint64 ms) {
  QEventLoop loop;
  QTimer::singleShot(std::max<qint64>(ms, 0), &loop, &QEventLoop::quit);
  loop.exec();
}

// The probe watches from start() until settled() holds or the time runs out, and a few turns
// more; then shows() says whether the whole text is on show. settled() is asked every turn and
// must be cheap: reading a long text out of a view in the loop would be a stall of its own.
// completedMs, when given, says when after start() the text was complete (a streaming view's last
// piece); else it is complete at start().
Outcome watch(const std::function<void()>& start, const std::function<bool()>& settled,
              const std::function<bool()>& shows, const std::function<qint64()>& completedMs = {}) {
  // BENCH_LIMIT_MS shortens a run of the inputs that took minutes before.
  const qint64 limitMs = qEnvironmentVariableIsSet("BENCH_LIMIT_MS") ? qEnvironmentVariableIntValue("BENCH_LIMIT_MS") : 120'000;
  corvane_bench::PeakMemory memory;
  const double atStart = corvane_bench::familyCpuMs();
  QElapsedTimer sinceStart;
  const auto stall = deskui_testing::longestStallUntil(
      [&] {
        sinceStart.start();
        start();
      },
      settled, limitMs, 300);
  const qint64 completed = completedMs ? completedMs() : 0;
  Outcome out{stall.longestMs, stall.settledMs < 0 ? -1 : stall.settledMs - completed, shows()};
  const qint64 pastBudget = completed + core::widgets::kOutsideMarkdownReadBudget.count() + 100;
  if (sinceStart.elapsed() < pastBudget) turnLoop(pastBudget - sinceStart.elapsed());
  const double before = corvane_bench::familyCpuMs();
  turnLoop(2000);
  const double atEnd = corvane_bench::familyCpuMs();
  out.cpuAfterMs = atEnd - before;
  out.cpuTotalMs = atEnd - atStart;
  memory.stop();
  out.appGrowthMb = memory.ownGrowthMb();
  out.readerPeakMb = memory.childPeakMb();
  return out;
}

std::shared_ptr<const core::theme::ThemeData> theme() {
  static const auto data = std::make_shared<const core::theme::ThemeData>(
      core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor));
  return data;
}

std::unique_ptr<QWidget> window() {
  auto host = std::make_unique<QWidget>();
  core::theme::ThemeScope::set(host.get(), theme());
  host->resize(1100, 800);
  new QVBoxLayout(host.get());
  return host;
}

// Turns the loop a while: the window's first paint (fonts, style) is not the Markdown's.
void settle() {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 300) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

bool showsEnd(const QString& shown) { return shown.contains(kLargeMarkdownEnd); }

Outcome baseline(const QString& text) {
  return watch(
      [&] {
        QTextDocument document;
        document.setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                   QTextDocument::MarkdownNoHTML));
        document.setTextWidth(900);
        (void)document.size();
      },
      [] { return true; }, [] { return true; });
}

// A chat bubble in a shown window, its first paint done.
conv::MarkdownView* shownChatView(QWidget& host) {
  auto* view = new conv::MarkdownView(&host);
  host.layout()->addWidget(view);
  view->setStyleSheetOf(conv::buildChatMarkdownStyleSheet(*theme(), false));
  host.show();
  settle();
  return view;
}

Outcome chatWhole(const QString& text) {
  auto host = window();
  auto* view = shownChatView(*host);
  return watch([&] { view->setMarkdown(text); }, [&] { return !view->isReading(); },
               [&] { return showsEnd(view->shownText()); });
}

// Publications every 33 ms, each step characters more (cut at a line's end when atLines), then the
// whole.
Outcome chatPublished(const QString& text, qsizetype step, bool atLines) {
  auto host = window();
  auto* view = shownChatView(*host);
  QTimer publisher;
  publisher.setInterval(33);
  qsizetype shown = 0;
  QElapsedTimer sinceStart;
  qint64 completed = 0;
  QObject::connect(&publisher, &QTimer::timeout, [&] {
    shown = std::min(text.size(), shown + step);
    const qsizetype cut = shown == text.size() || !atLines ? shown : text.lastIndexOf(QLatin1Char('\n'), shown) + 1;
    view->setMarkdown(text.left(std::max<qsizetype>(cut, 1)));
    if (shown == text.size()) {
      completed = sinceStart.elapsed();
      publisher.stop();
    }
  });
  return watch([&] { sinceStart.start(); publisher.start(); }, [&] { return shown == text.size() && !view->isReading(); },
               [&] { return showsEnd(view->shownText()); }, [&] { return completed; });
}

// A fiftieth of the text a publication (at least 20 lines).
Outcome chatStreaming(const QString& text) { return chatPublished(text, std::max<qsizetype>(text.size() / 50, 1), true); }
// 40 characters a publication: a model writing its answer.
Outcome chatTail(const QString& text) { return chatPublished(text, 40, false); }

Outcome artifactFile(const QString& text, const QString& name) {
  QTemporaryDir dir;
  const QString path = dir.filePath(name);
  QFile file(path);
  (void)file.open(QIODevice::WriteOnly);
  file.write(text.toUtf8());
  file.close();
  auto host = window();
  host->show();
  settle();
  conv::DocumentArtifactPreviewPage* page = nullptr;
  features::agent::ArtifactInfo artifact;
  artifact.absPath = path;
  return watch(
      [&] {
        page = new conv::DocumentArtifactPreviewPage(artifact, host.get());
        host->layout()->addWidget(page);
      },
      [&] { return page != nullptr && page->loaded(); },
      [&] {
        auto* body = page->findChild<QTextBrowser*>(QStringLiteral("document_preview_body"));
        if (auto* plain = page->findChild<QPlainTextEdit*>(QStringLiteral("document_preview_body"))) {
          return showsEnd(plain->toPlainText());
        }
        return body != nullptr && showsEnd(body->toPlainText());
      });
}

Outcome artifactPreview(const QString& text) { return artifactFile(text, QStringLiteral("answer.md")); }
Outcome artifactLog(const QString& text) { return artifactFile(text, QStringLiteral("answer.log")); }

// The minutes streamed in pieces of 2,000 characters, one every 10 ms, then the last event.
Outcome minutesStreaming(const QString& text) {
  auto gateway = std::make_shared<mt::testing::FakeMeetingGateway>();
  gateway->capabilities.supportsSummaryGeneration = true;
  mt::MeetingInfo meeting;
  meeting.id = QStringLiteral("m1");
  meeting.title = QStringLiteral("Weekly");
  meeting.status = mt::MeetingStatus::finalized;
  gateway->meetingPages.push_back({std::nullopt, {meeting}, QString()});
  mt::UtterancePage lines;
  mt::UtteranceItem line;
  line.utteranceId = QStringLiteral("u1");
  line.meetingId = QStringLiteral("m1");
  line.sequence = 1;
  line.text = QStringLiteral("hello");
  lines.utterances.push_back(line);
  gateway->utterancePages.push_back(lines);
  // Signed in: the minutes of a session leave with its sign-out.
  core::state::ProviderContainer container{
      {mt::meetingGatewayProvider.overrideWithValue(std::static_pointer_cast<mt::MeetingGateway>(gateway)),
       features::auth::isLoggedInProvider.overrideWithValue(true)}};
  auto host = window();
  core::state::attachScope(*host, container);
  (void)core::async::blockingWait(container.read(mt::meetingListProvider.future()));
  (void)core::async::blockingWait(container.read(mt::meetingCapabilitiesProvider.future()));
  container.read(mt::selectedMeetingIdProvider.notifier()).setState(QStringLiteral("m1"));
  (void)core::async::blockingWait(container.read(mt::utteranceListProvider.future()));
  auto* panel = new mt::MeetingSummaryPanel(false, host.get());
  host->layout()->addWidget(panel);
  host->show();
  settle();
  core::async::blockingWait(panel->generate());
  QTimer feeder;
  feeder.setInterval(10);
  qsizetype sent = 0;
  QElapsedTimer sinceStart;
  qint64 completed = 0;
  QObject::connect(&feeder, &QTimer::timeout, [&] {
    mt::SummaryEvent event;
    event.textDelta = text.mid(sent, 2000);
    sent += event.textDelta.size();
    gateway->summaryEvents->add(event);
    if (sent >= text.size()) {
      mt::SummaryEvent last;
      last.isLast = true;
      gateway->summaryEvents->add(last);
      completed = sinceStart.elapsed();
      feeder.stop();
    }
  });
  auto* view = panel->findChild<core::widgets::OutsideMarkdownBrowser*>(QStringLiteral("meeting_summary_view"));
  return watch([&] { sinceStart.start(); feeder.start(); },
               [&] { return sent >= text.size() && !panel->isGenerating() && !view->isReading(); },
               [&] { return showsEnd(view->toPlainText()); }, [&] { return completed; });
}

// The Markdown editor opening the text as a file, through its own Open.
Outcome editor(const QString& text) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("notes.md"));
  QFile file(path);
  (void)file.open(QIODevice::WriteOnly);
  file.write(text.toUtf8());
  file.close();
  auto dialogs = std::make_shared<dt::testing::ScriptedFileDialogs>();
  dialogs->openAnswers = {{path}};
  core::state::ProviderContainer container{
      {dt::documentFileDialogsProvider.overrideWithValue(std::shared_ptr<dt::DocumentFileDialogs>(dialogs))}};
  auto host = window();
  core::state::attachScope(*host, container);
  auto* page = new dt::MarkdownEditorPage(host.get());
  host->layout()->addWidget(page);
  host->show();
  settle();
  while (page->isPreviewBuilding()) settle();
  return watch([&] { page->openFile(); },
               [&] {
                 return page->currentPath().has_value() && !page->isPreviewBuilding() &&
                        (page->previewRefusal().has_value() || page->preview()->markdown().size() == text.size());
               },
               [&] { return page->previewRefusal().has_value() || showsEnd(page->preview()->toPlainText()); });
}

// The text opened in the editor, then typed on at its end a character every 150 ms for 3 s (each
// pause longer than the preview's interval), the way a person edits a long document: what the
// preview's reads cost while they type, and the time to show after the last key.
Outcome editorTyping(const QString& text) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("notes.md"));
  QFile file(path);
  (void)file.open(QIODevice::WriteOnly);
  file.write(text.toUtf8());
  file.close();
  auto dialogs = std::make_shared<dt::testing::ScriptedFileDialogs>();
  dialogs->openAnswers = {{path}};
  core::state::ProviderContainer container{
      {dt::documentFileDialogsProvider.overrideWithValue(std::shared_ptr<dt::DocumentFileDialogs>(dialogs))}};
  auto host = window();
  core::state::attachScope(*host, container);
  auto* page = new dt::MarkdownEditorPage(host.get());
  host->layout()->addWidget(page);
  host->show();
  settle();
  while (page->isPreviewBuilding()) settle();
  page->openFile();
  while (page->isLoading() || !page->currentPath()) settle();
  QTimer typist;
  typist.setInterval(150);
  int typed = 0;
  QElapsedTimer sinceStart;
  qint64 completed = 0;
  QObject::connect(&typist, &QTimer::timeout, [&] {
    QTextCursor end = page->editor()->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("x"));
    if (++typed == 20) {
      completed = sinceStart.elapsed();
      typist.stop();
    }
  });
  return watch([&] { sinceStart.start(); typist.start(); },
               [&] {
                 return typed == 20 && !page->isPreviewBuilding() &&
                        (page->previewRefusal().has_value() || page->preview()->markdown().size() == text.size() + typed);
               },
               [&] { return page->previewRefusal().has_value() || showsEnd(page->preview()->toPlainText()); },
               [&] { return completed; });
}

struct View {
  const char* name;
  Outcome (*run)(const QString&);
};

// With BENCH_SLOW_EVENTS_MS set, every event that holds the Qt thread longer is printed with its
// type and receiver: where a stall comes from.
class Application final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (slowMs_ <= 0) return QApplication::notify(receiver, event);
    QElapsedTimer timer;
    timer.start();
    const int type = event->type();
    const QByteArray name = receiver->metaObject()->className() + QByteArray(" ") + receiver->objectName().toUtf8();
    const bool out = QApplication::notify(receiver, event);
    if (timer.elapsed() >= slowMs_) std::printf("    %lld ms: event %d to %s\n", timer.elapsed(), type, name.constData());
    return out;
  }

 private:
  const int slowMs_ = qEnvironmentVariableIntValue("BENCH_SLOW_EVENTS_MS");
};

const View kViews[] = {
    {"baseline", baseline},           {"chat", chatWhole},     {"chat_streaming", chatStreaming},
    {"chat_tail", chatTail},          {"artifact", artifactPreview}, {"artifact_log", artifactLog},
    {"minutes", minutesStreaming},    {"editor", editor},          {"editor_typing", editorTyping},
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  const QString onlyView = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
  const QString onlyInput = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
  std::printf("%-16s %-22s %12s %12s %6s %14s %14s %14s %14s\n", "view", "input", "stall (ms)", "shown (ms)", "whole",
              "cpu after (ms)", "cpu all (ms)", "App grew (MB)", "reader (MB)");
  for (const View& view : kViews) {
    if (!onlyView.isEmpty() && !QRegularExpression(QStringLiteral("^(?:%1)$").arg(onlyView)).match(QLatin1String(view.name)).hasMatch()) continue;
    for (const Input& input : inputs()) {
      if (!onlyInput.isEmpty() && !QRegularExpression(QStringLiteral("^(?:%1)$").arg(onlyInput)).match(input.name).hasMatch()) continue;
      if (input.editorOnly && qstrcmp(view.name, "editor") != 0) continue;
      const QString text = deskui_testing::withEnd(input.make());
      const Outcome out = view.run(text);
      std::printf("%-16s %-22s %12lld %12lld %6s %14.0f %14.0f %14.0f %14.0f\n", view.name, qPrintable(input.name), out.stallMs,
                  out.shownMs, out.whole ? "yes" : "NO", out.cpuAfterMs, out.cpuTotalMs, out.appGrowthMb, out.readerPeakMb);
      std::fflush(stdout);
    }
  }
  return 0;
}
