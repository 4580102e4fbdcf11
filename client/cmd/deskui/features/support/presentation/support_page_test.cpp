/*
 * Drives a real SupportPage in a real window and checks what reaches a scripted repository and
 * what the widgets then show. The fixture replaces the repository, the texts and the completed
 * downloads through provider overrides, and a fake clock stands in for time, so reloads happen
 * when a test asks for them. A test scripts the fake, mounts the page, acts through its widgets
 * and lets the event loop settle before it looks at recorded calls or rows. Smaller tests cover
 * the labels and a single list row without the page. The render tests reuse the fixture to write
 * pictures of the tabs and dialogs for each look.
 */
#include "features/support/presentation/support_page.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/support/domain/completed_download_sources.h"
#include "features/support/domain/support_inbox.h"
#include "features/support/presentation/file_report_dialog.h"
#include "features/support/presentation/support_labels.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/outside_text.h"
#include "features/support/presentation/support_list.h"
#include "features/support/testing/fake_support_repository.h"
#include "testing/default_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::support {
namespace {

using testing::FakeSupportRepository;

// Texts are read as UTF-8 because the render test passes Chinese subjects.
SupportCase supportCase(const char* id, const char* subject, SupportCaseStatus status, bool acknowledged,
                        SupportCaseDeliveryRole role = SupportCaseDeliveryRole::reporter) {
  SupportCase c;
  c.caseId = QString::fromUtf8(id);
  c.subject = QString::fromUtf8(subject);
  c.status = status;
  c.acknowledged = acknowledged;
  c.deliveryRole = role;
  // The acknowledgement test expects this same 4 back as the revision it sends.
  c.statusRevision = 4;
  c.contentPreview = QStringLiteral("preview");
  return c;
}

// Starts without a table, so most tests run without translated texts. The fixture's i18n override
// watches it: setting a service here gives the mounted page its texts or changes their language in
// the middle of a test.
inline const core::state::StateProvider<std::optional<core::i18n::I18nService>> pageTable(
    [](core::state::Ref&) { return std::optional<core::i18n::I18nService>(); });

// The order of the members matters: they are built top down and destroyed bottom up, each relying
// on those above it.
class SupportPageTest : public ::testing::Test {
 protected:
  SupportPageTest() {
    // The scope goes on the window before any page exists, so a page put into the window finds
    // this container and its overrides.
    core::state::attachScope(window_, container_);
    window_.resize(1100, 760);
  }
  // Dialogs that a test left open are rejected and the loop is drained here because the members
  // still exist in the destructor's body. A coroutine resumed by its dialog closing can thus still
  // reach the window, the container and the fake.
  ~SupportPageTest() override {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
      }
    }
    core::async::drainEvents();
  }
  // Separate from the constructor so that a test can first script cases, set a language or resize
  // the window. Call it once per test, since a widget takes only one layout.
  SupportPage* mount() {
    auto* column = new QVBoxLayout(&window_);
    column->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the window's layout hands it to window_, which
    // deletes it. The 30 seconds are the interval the timer test advances the clock by.
    page_ = new SupportPage(std::chrono::seconds(30));
    column->addWidget(page_);
    window_.show();
    settle();
    return page_;
  }
  // One round can resume a coroutine that queues work for the next, as when a submit leads to a
  // tab change and then a load. Four rounds are run whatever is pending; a longer chain of steps
  // needs more.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      core::async::drainEvents();
    }
  }
  // Asks the page every time, because the page may build its form again when the language changes.
  // Don't keep the pointer across such a change.
  SupportFeedbackForm* form() { return page_->feedbackForm(); }
  void fill(const QString& subject, const QString& content) {
    form()->subjectField()->lineEdit()->setText(subject);
    form()->contentField()->setPlainText(content);
  }
  // Goes through the button as a user would. A disabled button ignores click(), so the tests of
  // refused forms hold whether the button is disabled or the page turns the submission down.
  void submit() {
    form()->submitButton()->click();
    settle();
  }
  void selectTab(int index) {
    page_->tabs()->setCurrentIndex(index);
    settle();
  }

  core::async::FakeClock clock_;
  // Declared after the clock it refers to and before the container and window, so the override is
  // in place before the page is created and outlasts it.
  core::async::ScopedClockOverride useClock_{clock_};
  // The container holds the same object, so a test can change its pages or failures after the page
  // is mounted and the next call sees them.
  std::shared_ptr<FakeSupportRepository> fake_ = std::make_shared<FakeSupportRepository>();
  core::state::ProviderContainer container_{{
      supportRepositoryProvider.overrideWithValue(std::shared_ptr<SupportRepository>(fake_)),
      core::i18n::effectiveI18nProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(pageTable); }),
      completedDownloadSourcesProvider.overrideWithValue(CompletedDownloadSources{
          []() -> QCoro::Task<QList<P2PCompletedDownload>> {
            // The lambda captures nothing, so the coroutine doesn't depend on its closure staying
            // alive: captures live in the closure, not in the coroutine's frame.
            co_return QList<P2PCompletedDownload>{
                {"p2p-tr-5521", "installer.dmg", 187695104, 1765789200000, {"peer-7c1e", "peer-a902"}}};
          },
          []() -> QCoro::Task<QList<LanDeliveryReceipt>> {
            co_return QList<LanDeliveryReceipt>{{"dlv-01", "spec-v2.pdf", 455210, 1765792800000, QByteArray()}};
          }}),
  }};
  // Below the container so that it is destroyed first, taking the page with it while the providers
  // still exist.
  QWidget window_;
  SupportPage* page_ = nullptr;
};

// Three forms are refused one after another, then the last is mended by clearing the operation id
// alone and goes through. The fields carry over between the steps.
TEST_F(SupportPageTest, FeedbackIsSentOnlyWhenTheFormHoldsTogether) {
  mount();
  ASSERT_NE(form(), nullptr);
  EXPECT_TRUE(fake_->listCalls.isEmpty());  // nothing loads on the Submit tab
  struct Case {
    const char* name;
    QString subject, content;
    bool diagnostics;
    int kindIndex;  // 0 none, 1 knowledge import
    QString operationId;
    bool sent;
  };
  for (const auto& c : {
           Case{"blank subject", "  ", "text", false, 0, "", false},
           Case{"content of spaces only", "Crash", "   ", false, 0, "", false},
           Case{"an operation id without its kind", "Crash", "text", true, 0, "op-1", false},
       }) {
    fill(c.subject, c.content);
    // A click toggles, so it is made only when the box differs from the case. The first two cases
    // leave it unchecked and the third checks it, which is the consent the final submit relies on.
    if (c.diagnostics != form()->diagnosticsField()->isChecked()) {
      form()->diagnosticsField()->click();
    }
    form()->operationKindField()->setCurrentIndex(c.kindIndex);
    form()->operationIdField()->lineEdit()->setText(c.operationId);
    submit();
    // The record is never cleared, so zero here covers the earlier cases too.
    EXPECT_EQ(fake_->feedbackCalls.size(), 0) << c.name;
  }
  // Consent without an id: sent authorised, without a reference.
  form()->operationIdField()->lineEdit()->clear();
  submit();
  ASSERT_EQ(fake_->feedbackCalls.size(), 1);
  EXPECT_TRUE(fake_->feedbackCalls[0].diagnosticsAuthorized);
  EXPECT_FALSE(fake_->feedbackCalls[0].diagnosticOperation.has_value());
  // No category was picked in this test: this is the one the form starts with.
  EXPECT_EQ(fake_->feedbackCalls[0].category, AppFeedbackCategory::bug);
}

// The form is built before the page is in its window: once the page has its texts, the form
// shows them (never the table's keys), follows a change of language and keeps what was typed.
TEST_F(SupportPageTest, TheFormShowsItsTextsAndFollowsTheLanguage) {
  // Set before mounting, so the texts are available as soon as the page is in its window.
  container_.read(pageTable.notifier()).setState(core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_EN_US)));
  mount();
  ASSERT_NE(form(), nullptr);
  // Gathers the labels and the category entries, and calls form() on each run so that it reads the
  // form shown after the language change.
  const auto shownTexts = [this] {
    QStringList texts;
    for (auto* label : form()->findChildren<QLabel*>()) texts << label->text();
    for (int i = 0; i < form()->categoryField()->count(); ++i) texts << form()->categoryField()->itemText(i);
    return texts;
  };
  for (const QString& text : shownTexts()) {
    EXPECT_FALSE(text.startsWith(QLatin1String("support."))) << text.toStdString();
  }
  // The loop above would also pass on a form with no texts at all; this requires a real English
  // one.
  EXPECT_TRUE(shownTexts().contains(QStringLiteral("Bug")));
  form()->subjectField()->lineEdit()->setText(QStringLiteral("Slow start"));
  container_.read(pageTable.notifier()).setState(core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_ZH_CN)));
  settle();
  ASSERT_NE(form(), nullptr);
  EXPECT_TRUE(shownTexts().contains(QString::fromUtf8("问题反馈")));
  EXPECT_EQ(form()->subjectField()->text(), QStringLiteral("Slow start"));
}

// Puts ten characters more than the limit into each field and expects exactly the limit back: a
// subject of 170 is read as 160.
TEST_F(SupportPageTest, FieldsKeepTheirLimits) {
  mount();
  // The operation id goes with the consent, so the box is checked before that field is filled.
  form()->diagnosticsField()->click();
  struct Case {
    const char* name;
    // Sets the text and returns what the field kept, which hides the difference between line edits
    // and the multi-line content field.
    std::function<QString(const QString&)> type;
    int limit;
  };
  for (const auto& c : {
           Case{"subject", [&](const QString& t) { form()->subjectField()->lineEdit()->setText(t); return form()->subjectField()->text(); }, 160},
           Case{"content", [&](const QString& t) { form()->contentField()->setPlainText(t); return form()->contentField()->toPlainText(); }, 4000},
           Case{"e-mail", [&](const QString& t) { form()->emailField()->lineEdit()->setText(t); return form()->emailField()->text(); }, 254},
           Case{"operation id", [&](const QString& t) { form()->operationIdField()->lineEdit()->setText(t); return form()->operationIdField()->text(); }, 64},
       }) {
    // With a plain 'x' one character is one UTF-16 unit, so size() is the number of characters
    // typed.
    EXPECT_EQ(c.type(QString(c.limit + 10, QChar('x'))).size(), c.limit) << c.name;
  }
}

TEST_F(SupportPageTest, UncheckingConsentDropsTheOperationAndASuccessShowsTheNewCaseUnderMine) {
  mount();
  form()->categoryField()->setCurrentIndex(2);  // performance
  // The outer spaces are there to be trimmed; those inside "Takes 30 s" have to survive.
  fill(" Slow start ", "  Takes 30 s  ");
  form()->emailField()->lineEdit()->setText(" me@example.com ");
  form()->diagnosticsField()->click();
  form()->operationKindField()->setCurrentIndex(2);
  form()->operationIdField()->lineEdit()->setText("task-9");
  // The second click withdraws the consent after a kind and an id were given. The id must be
  // emptied at once, and neither may be sent later.
  form()->diagnosticsField()->click();
  EXPECT_TRUE(form()->operationIdField()->text().isEmpty());
  // Scripted before the submit because the page lists the cases right after it succeeds. The fake
  // answers the submission with a case called "created", so finding "case-new" shows that the row
  // comes from the new listing and not from the answer.
  fake_->setCases(SupportCaseDeliveryRole::reporter,
                  {supportCase("case-new", "Slow start", SupportCaseStatus::submitted, false)});
  submit();
  ASSERT_EQ(fake_->feedbackCalls.size(), 1);
  const auto& call = fake_->feedbackCalls[0];
  EXPECT_EQ(call.subject, "Slow start");
  EXPECT_EQ(call.content, "Takes 30 s");
  EXPECT_EQ(call.contactEmail, "me@example.com");
  EXPECT_EQ(call.category, AppFeedbackCategory::performance);
  EXPECT_FALSE(call.diagnosticsAuthorized);
  EXPECT_FALSE(call.diagnosticOperation.has_value());
  EXPECT_EQ(page_->tabs()->currentIndex(), SupportPage::mineTab);
  ASSERT_NE(page_->caseList(), nullptr);
  ASSERT_EQ(page_->caseList()->rows().size(), 1);
  // The id's hyphen becomes an underscore in the object name: "case-new" ends up as
  // "support_case_case_new".
  EXPECT_EQ(page_->caseList()->rows()[0]->objectName(), "support_case_case_new");
  // The one unacknowledged case filed by the user; nothing is scripted for the received role.
  EXPECT_EQ(container_.read(supportInboxProvider).total(), 1);
  // Back on the form: emptied, the category kept.
  selectTab(SupportPage::submitTab);
  EXPECT_TRUE(form()->subjectField()->text().isEmpty());
  EXPECT_EQ(form()->categoryField()->currentData().toInt(), static_cast<int>(AppFeedbackCategory::performance));
}

// One failure is met three ways: by the timer, which reports nothing; by the refresh button, which
// sets the error but leaves the listed case; and on a tab with no cases, where the retry button
// takes the list's place.
TEST_F(SupportPageTest, AFailedLoadShowsOnlyWhereNothingIsListedAndTheTimerReloadsSilently) {
  mount();
  fake_->setCases(SupportCaseDeliveryRole::reporter,
                  {supportCase("c1", "One", SupportCaseStatus::triaged, true)});
  selectTab(SupportPage::mineTab);
  ASSERT_EQ(page_->mine().size(), 1);
  // Later counts are compared with this one, so the test doesn't depend on how many listings a
  // load takes.
  const auto calls = fake_->listCalls.size();

  // The fake now fails for both roles and stays that way until the end of the test.
  fake_->listFailure = std::make_exception_ptr(std::runtime_error("down"));
  // Exactly the interval given in mount(), so the reload timer comes due without any real waiting.
  clock_.advance(std::chrono::seconds(30));
  settle();
  EXPECT_GT(fake_->listCalls.size(), calls);
  EXPECT_TRUE(page_->error().isEmpty());  // silent

  page_->refreshButton()->click();
  settle();
  EXPECT_FALSE(page_->error().isEmpty());
  ASSERT_NE(page_->caseList(), nullptr);  // Mine keeps its case
  // Received never had a case, so there is nothing to keep on show and the failure is visible
  // there.
  selectTab(SupportPage::receivedTab);
  EXPECT_EQ(page_->caseList(), nullptr);
  EXPECT_NE(page_->tabs()->currentContent()->findChild<QPushButton*>("support_retry"), nullptr);
}

// The read case goes first and must cause no acknowledgement and no reload; the unread one must
// cause both, but only after its dialog closes.
TEST_F(SupportPageTest, ACaseIsAcknowledgedAfterItsDialogClosesAndOnlyWhenItWasUnread) {
  mount();
  auto unread = supportCase("c-unread", "Unread", SupportCaseStatus::actionTaken, false);
  auto read = supportCase("c-read", "Read", SupportCaseStatus::closed, true);
  fake_->setCases(SupportCaseDeliveryRole::reporter, {unread, read});
  for (const auto& c : {unread, read}) {
    fake_->cases[c.caseId] = SupportCaseDetail{true, c, QStringLiteral("full text"), QString()};
  }
  selectTab(SupportPage::mineTab);
  const auto loads = fake_->listCalls.size();

  // Rows follow the scripted order: 1 is the read case, 0 the unread one.
  page_->caseList()->rows()[1]->activate();
  settle();
  // Takes the active modal widget if there is one, else looks the dialog up by name under the
  // window. A modal widget of another type gives null and fails the assertion below.
  auto* dialog = QApplication::activeModalWidget() ? qobject_cast<core::widgets::ResponsiveDialog*>(QApplication::activeModalWidget())
                                                   : window_.findChild<core::widgets::ResponsiveDialog*>("support_case_dialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QPushButton*>("support_case_close")->click();
  settle();
  EXPECT_TRUE(fake_->ackCalls.isEmpty());
  EXPECT_EQ(fake_->listCalls.size(), loads);

  page_->caseList()->rows()[0]->activate();
  settle();
  EXPECT_TRUE(fake_->ackCalls.isEmpty());  // not while it is shown
  // Looked up again, as the earlier pointer belongs to the dialog that was closed.
  dialog = window_.findChild<core::widgets::ResponsiveDialog*>("support_case_dialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QPushButton*>("support_case_close")->click();
  settle();
  ASSERT_EQ(fake_->ackCalls.size(), 1);
  EXPECT_EQ(fake_->ackCalls[0].caseId, "c-unread");
  EXPECT_EQ(fake_->ackCalls[0].revision, 4u);
  // The acknowledgement is followed by a new listing, which lets the row and the unread count
  // catch up.
  EXPECT_GT(fake_->listCalls.size(), loads);
}

// A subject too long for the title shows its start and offers the whole of it.
TEST_F(SupportPageTest, ALongSubjectOffersAllOfItInTheCaseDialog) {
  mount();
  // 1203 characters with a marker at the very end: the label must not contain "END", while text()
  // must still return the whole subject.
  const QByteArray subject = QByteArray(1200, 'a') + "END";
  auto c = supportCase("c-long", subject.constData(), SupportCaseStatus::closed, true);
  fake_->setCases(SupportCaseDeliveryRole::reporter, {c});
  fake_->cases[c.caseId] = SupportCaseDetail{true, c, QStringLiteral("full text"), QString()};
  selectTab(SupportPage::mineTab);
  page_->caseList()->rows()[0]->activate();
  settle();
  auto* dialog = window_.findChild<core::widgets::ResponsiveDialog*>("support_case_dialog");
  ASSERT_NE(dialog, nullptr);
  auto* title = dialog->findChild<core::widgets::OutsideTextLabel*>("support_case_subject");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->isCut());
  EXPECT_FALSE(title->label()->text().contains(QStringLiteral("END")));
  // isHidden() tells whether the button itself was hidden, whatever the state of its parents.
  EXPECT_FALSE(title->showAllButton()->isHidden());
  EXPECT_EQ(title->text(), QString::fromLatin1(subject));
  dialog->findChild<QPushButton*>("support_case_close")->click();
  settle();
}

// A reload of a long list while the user is down in it: the rows stay the same widgets, the
// changed one shows its new state, and the focus and the scroll position stay.
TEST_F(SupportPageTest, AReloadUpdatesTheRowsInPlace) {
  // Low enough that 24 rows don't fit, so there is a scroll position to keep.
  window_.resize(1100, 420);
  mount();
  QList<SupportCase> cases;
  QList<std::string> ids;
  for (int i = 0; i < 24; ++i) ids.push_back("c" + std::to_string(i));
  for (const auto& id : ids) cases.append(supportCase(id.c_str(), id.c_str(), SupportCaseStatus::submitted, false));
  fake_->setCases(SupportCaseDeliveryRole::reporter, cases);
  selectTab(SupportPage::mineTab);
  ASSERT_NE(page_->caseList(), nullptr);
  // Guarded pointers, here and for the focused row, turn null if the reload deletes the widget, so
  // the checks below fail cleanly instead of touching freed memory.
  QPointer<SupportListView> list = page_->caseList();
  const auto before = list->rows();
  ASSERT_EQ(before.size(), 24);
  QPointer<SupportListRow> focused = before[20];
  list->ensureWidgetVisible(focused);
  focused->setFocus();
  settle();
  const int position = list->verticalScrollBar()->value();
  // At the top, the later comparison would hold even if the reload reset the scroll position.
  ASSERT_GT(position, 0);

  // Changed before the removal, while c20 is still at index 20. Removing index 3 then moves it up
  // to 19, which is where the same widget is expected among the 23 rows.
  cases[20].status = SupportCaseStatus::closed;
  cases[20].acknowledged = true;
  cases.removeAt(3);
  fake_->setCases(SupportCaseDeliveryRole::reporter, cases);
  page_->refreshButton()->click();
  settle();
  ASSERT_EQ(page_->caseList(), list.data());
  ASSERT_TRUE(focused);
  const auto after = list->rows();
  ASSERT_EQ(after.size(), 23);
  EXPECT_EQ(after[19], focused.data());
  EXPECT_EQ(after[0], before[0]);
  // The subtitle begins with the status, followed by a middle dot; only that first part is
  // compared.
  EXPECT_EQ(focused->subtitle().section(QStringLiteral(" \u00B7 "), 0, 0), supportStatusLabel(page_, SupportCaseStatus::closed));
  EXPECT_TRUE(focused->hasFocus());
  EXPECT_EQ(list->verticalScrollBar()->value(), position);
  // The row opens the case it now shows.
  focused->activate();
  settle();
  ASSERT_FALSE(fake_->getCalls.isEmpty());
  EXPECT_EQ(fake_->getCalls.last(), "c20");
}

// The bare widget has no scope and no table, so the labels come back as their keys and can be
// compared directly. The value 42 stands for a status that a newer server might send.
TEST(SupportLabels, StatusesTheClientDoesNotKnowReadUnknown) {
  QWidget context;
  EXPECT_EQ(supportStatusLabel(&context, SupportCaseStatus::unspecified), "support.status.unknown");
  EXPECT_EQ(supportStatusLabel(&context, static_cast<SupportCaseStatus>(42)), "support.status.unknown");
  EXPECT_EQ(supportStatusLabel(&context, SupportCaseStatus::actionTaken), "support.status.action_taken");
  EXPECT_EQ(supportCategoryLabel(&context, AppFeedbackCategory::unspecified), "support.category.other");
}

// A QLabel left at its default format guesses, and would render such strings as rich text. Every
// label with a text must therefore be set to plain text, and title() must return the string as
// given, unescaped.
TEST(SupportListRow, TextsFromOthersAreNeverReadAsMarkup) {
  SupportListRow row("mail", "<img src=\"http://x/\"><b>Hi</b>", "<a href=\"file:///etc\">open</a>", nullptr, {});
  for (auto* label : row.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
  }
  EXPECT_EQ(row.title(), "<img src=\"http://x/\"><b>Hi</b>");
}

// A subject of any length stays on one line cut with an ellipsis, the preview on two: the row keeps to
// the list's width and its chevron stays in view.
TEST(SupportListRow, ALongSubjectIsCutAndNeverWidensTheRow) {
  // Neither text has a space to break at, so wrapping at words alone could not fit them to the
  // row.
  SupportListRow row("mail", QString(400, QChar(0x957F)), QString(3000, QLatin1Char('x')), nullptr, [] {});
  // The minimum width must not follow the text, or a long subject would push the list wider than
  // its view.
  EXPECT_LT(row.minimumSizeHint().width(), 200);
  row.resize(360, 120);
  row.show();
  // Lets the layout give the children their geometry, which the checks below read.
  QCoreApplication::processEvents();
  // In order of creation: the subject first, then the preview.
  const auto texts = row.findChildren<core::widgets::ElidedText*>();
  ASSERT_EQ(texts.size(), 2);
  for (auto* text : texts) {
    EXPECT_TRUE(text->isElided());
    EXPECT_LE(text->geometry().right(), row.width());
  }
  EXPECT_EQ(texts[0]->lineCountForWidth(texts[0]->width()), 1);
  EXPECT_EQ(texts[1]->lineCountForWidth(texts[1]->width()), 2);
  EXPECT_EQ(row.title(), QString(400, QChar(0x957F)));
}

// Renders of the page's tabs and dialogs in Chinese and English, light and dark.
struct Look {
  bool dark;
  core::i18n::Language language;
  // Part of both the file name and the test name. Test names take only letters, digits and
  // underscores, hence "zh_CN" and not "zh-CN".
  const char* tag;
};

class SupportRenderTest : public SupportPageTest, public ::testing::WithParamInterface<Look> {
 protected:
  // Runs after the base constructor, so the window and container exist, but before mount(), so the
  // page is built with its theme and language in place.
  SupportRenderTest() {
    const auto look = GetParam();
    theme_ = deskui_testing::defaultTheme(look.dark);
    core::theme::ThemeScope::set(&window_, theme_);
    container_.read(pageTable.notifier()).setState(core::async::blockingWait(core::i18n::I18nService::load(look.language)));
    window_.setAutoFillBackground(true);
    QPalette palette = window_.palette();
    palette.setColor(QPalette::Window, core::theme::toQColor(core::theme::ThemeContextX::visual(&window_).contentPanelFill));
    window_.setPalette(palette);
  }
  // Draws at twice the size: the 1100 by 760 window gives an image of 2200 by 1520 pixels, and the
  // device pixel ratio of 2 keeps the painter in the widget's own coordinates. It returns void
  // because ASSERT_TRUE needs that; a failed write ends this function, not the test.
  void save(QWidget* top, const QString& name) {
    settle();
    QImage image(top->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn over it.
    image.fill(core::theme::toQColor(core::theme::ThemeContextX::visual(&window_).contentPanelFill));
    QPainter painter(&image);
    top->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Painting has to be finished before the image is written.
    painter.end();
    const QString dir = QStringLiteral(SUPPORT_RENDER_DIR);
    QDir().mkpath(dir);
    const auto look = GetParam();
    ASSERT_TRUE(image.save(dir + "/" + name + "_" + look.tag + (look.dark ? "_dark.png" : "_light.png")));
  }
  std::shared_ptr<const core::theme::ThemeData> theme_;
};

// Compares no pixels. It fails when a dialog doesn't open, an image can't be written or the
// cancelled report doesn't return false; the look itself is for a person to judge.
TEST_P(SupportRenderTest, TabsAndDialogs) {
  auto filed = supportCase("case-1042", "知识库导入在 80% 处停住", SupportCaseStatus::investigating, false);
  filed.contentPreview = QString::fromUtf8("导入 2,300 个 PDF 时进度停在 80%，日志里没有报错。");
  filed.diagnosticOperation = DiagnosticOperationReference{DiagnosticOperationKind::knowledgeImport, "kb-import-7f3a21"};
  auto closed = supportCase("case-1017", "希望支持批量导出会议纪要", SupportCaseStatus::closed, true);
  auto report = supportCase("case-0998", "举报：安装包.dmg", SupportCaseStatus::actionTaken, true);
  report.kind = SupportCaseKind::fileReport;
  report.fileReportTarget = FileReportTarget{"user-4410", QString()};
  fake_->setCases(SupportCaseDeliveryRole::reporter, {filed, closed, report});
  // Only this case gets a detail because it is the only one opened below; the key has to match its
  // id.
  fake_->cases["case-1042"] = SupportCaseDetail{
      true, filed, QString::fromUtf8("我在导入一个有 2,300 个 PDF 的文件夹时，进度停在 80% 已经两个小时了。"),
      QString::fromUtf8("我们已经定位到一个损坏的 PDF 导致解析卡住，修复会在下个版本提供。")};

  mount();
  fill("启动很慢", "冷启动需要 30 秒。");
  form()->diagnosticsField()->click();
  save(&window_, "support_submit");
  selectTab(SupportPage::mineTab);
  save(&window_, "support_mine");
  // No cases were scripted for this role, so the picture shows the empty state.
  selectTab(SupportPage::receivedTab);
  save(&window_, "support_received_empty");
  selectTab(SupportPage::downloadsTab);
  save(&window_, "support_downloads");

  selectTab(SupportPage::mineTab);
  page_->caseList()->rows()[0]->activate();
  settle();
  auto* dialog = window_.findChild<core::widgets::ResponsiveDialog*>("support_case_dialog");
  ASSERT_NE(dialog, nullptr);
  save(dialog, "support_case_dialog");
  dialog->reject();
  settle();

  // A QCoro task starts running when it is called, so the dialog opens without a co_await. The
  // task is kept to read its result once the dialog is closed.
  auto pending = showFileReportDialog(&window_, {"peer-7c1e", "peer-a902"}, "p2p-tr-5521", fake_);
  settle();
  auto* reportDialog = window_.findChild<FileReportDialog*>();
  ASSERT_NE(reportDialog, nullptr);
  reportDialog->detailsField()->setPlainText("下载后被系统标记为恶意软件。");
  save(reportDialog, "file_report_dialog");
  reportDialog->cancelButton()->click();
  // Waiting is possible only after the cancel click: with the dialog still open the task would not
  // finish. Cancelling yields false.
  EXPECT_FALSE(core::async::blockingWait(std::move(pending)));
}

// Two languages, each light and dark. The last argument names each run, as in "zh_CN_dark", and
// the names must be unique.
INSTANTIATE_TEST_SUITE_P(Looks, SupportRenderTest,
                         ::testing::Values(Look{false, core::i18n::LANGUAGE_ZH_CN, "zh_CN"},
                                           Look{true, core::i18n::LANGUAGE_ZH_CN, "zh_CN"},
                                           Look{false, core::i18n::LANGUAGE_EN_US, "en_US"},
                                           Look{true, core::i18n::LANGUAGE_EN_US, "en_US"}),
                         [](const auto& info) { return std::string(info.param.tag) + (info.param.dark ? "_dark" : "_light"); });

}  // namespace
}  // namespace features::support
