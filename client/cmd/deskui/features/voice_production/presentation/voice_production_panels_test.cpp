// What the controls of the project tabs, the project card and the role editors do: the requests
// they send, the state they change and the texts they show, against the in-memory gateway.

#include "core/async/completer.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/voice_production/presentation/pages/chapter_editor_page.h"
#include "features/voice_production/presentation/pages/voice_production_page.h"
#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/chapter_list_panel.h"
#include "features/voice_production/presentation/widgets/dialogs/create_project_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/import_chapter_text_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/role_dialogs.h"
#include "features/voice_production/presentation/widgets/editor/line_editor_tile.h"
#include "features/voice_production/presentation/widgets/editor/quick_insert_bar.h"
#include "features/voice_production/presentation/widgets/editor/selectable_line_tile.h"
#include "features/voice_production/presentation/widgets/line_tts_panel.h"
#include "features/voice_production/presentation/widgets/project_card.h"
#include "features/voice_production/presentation/widgets/role_manager_panel.h"
#include "features/voice_production/presentation/widgets/role_profile_sheet.h"
#include "features/voice_production/presentation/widgets/synthesis_panel.h"
#include "features/voice_production/testing/vp_page_host.h"
#include "testing/dialog_hold.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace features::voice_production {
namespace {

using testing::vpSpin;
using testing::vpTop;
using testing::VpPages;

// Drives the widgets of the voice production screens against an in-memory gateway and checks three
// things: the calls recorded there, the feedback messages, and the texts and widgets on screen. A
// test first fills the gateway's projects, roles, lines or voices, then places a widget and spins
// the event loop so that the reads and their answers land. Later changes to the gateway become
// visible through a provider's load or invalidation. A failure is armed by name just before the
// step that should hit it, and an armed 1 is used up by one call, so the next attempt succeeds.
// The small builders at the top supply the data, and drawnTexts reads back what a widget shows.
// Two tables near the end feed the lifetime tests, which park a call half way and remove the
// screen or its owner meanwhile.
RoleInfo panelRole(const QString& name, int lines, const QString& voice = {}, const QString& description = {},
                   const QString& accent = {}) {
  RoleInfo r;
  r.role = name;
  r.lineCount = lines;
  r.voiceId = voice;
  r.description = description;
  r.accent = accent;
  return r;
}

// The texts a widget draws, top to bottom and left to right (one row: left to right only).
QStringList drawnTexts(const QWidget* root, Qt::Orientations order = Qt::Vertical | Qt::Horizontal) {
  // Visibility is asked relative to root, so the result is the same whether or not root itself is
  // on screen. Labels without text are left out, since icons and spacers would otherwise appear as
  // empty entries in the compared lists.
  QList<const QWidget*> parts;
  for (auto* text : root->findChildren<core::widgets::ElidedText*>()) {
    if (text->isVisibleTo(root)) parts << text;
  }
  for (auto* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root) && !label->text().isEmpty()) parts << label;
  }
  // Positions are mapped to root because the parts sit in different parents. The heights are
  // compared exactly: a small label at y 8 sorts after a larger number at y 4 even when both
  // belong to one row. A caller reading such a row passes Qt::Horizontal alone, and then x
  // decides.
  std::sort(parts.begin(), parts.end(), [root, order](const QWidget* a, const QWidget* b) {
    const QPoint pa = a->mapTo(root, QPoint(0, 0));
    const QPoint pb = b->mapTo(root, QPoint(0, 0));
    if ((order & Qt::Vertical) && pa.y() != pb.y()) return pa.y() < pb.y();
    return pa.x() < pb.x();
  });
  QStringList out;
  for (const auto* w : parts) {
    if (auto* text = qobject_cast<const core::widgets::ElidedText*>(w)) {
      out << text->text();
    } else {
      // The list holds just the two kinds gathered above, so whatever is no ElidedText is a QLabel
      // and the unchecked cast is correct. A third kind added to the list would need its own
      // branch here.
      out << static_cast<const QLabel*>(w)->text();
    }
  }
  return out;
}

// The name is decoded as UTF-8 because tests pass Chinese names; read as Latin-1, each byte of
// such a name would become a character of its own. The id and the gender are plain ASCII in the
// calls here, so Latin-1 is enough for them.
TTSVoiceInfo voice(const char* id, const char* name, const char* gender, QStringList languages = {}) {
  TTSVoiceInfo v;
  v.voiceId = QString::fromLatin1(id);
  v.name = QString::fromUtf8(name);
  v.gender = QString::fromLatin1(gender);
  v.supportedLanguages = std::move(languages);
  return v;
}

// Taps the picker's row of that name.
bool pickVoiceRow(const QString& name) {
  // Finds the open picker among the top-level widgets and presses Return on the first row whose
  // accessible name matches. The result is false when no picker is open or no row matches, so a
  // caller that asserts on it stops at the missing row and not at a later, less telling check.
  auto* dialog = vpTop(QStringLiteral("voice_picker_dialog"));
  if (dialog == nullptr) return false;
  for (auto* row : dialog->findChildren<VpTapRow*>(QStringLiteral("voice_picker_voice"))) {
    if (row->accessibleName() == name) {
      QTest::keyClick(row, Qt::Key_Return);
      return true;
    }
  }
  return false;
}

// Places a panel over project p1 with three roles whose order the tests rely on, as card(i)
// addresses them by position. The gateway is filled before the panel is placed, because the
// panel's first read follows from the placing.
class RoleManagerPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each role covers one case. The first has a voice and a description of 31 characters, one
    // more than a chip shows; the second has no name, voice or lines; the third has just an
    // accent.
    s.gateway.roles[QStringLiteral("p1")] = {
        panelRole(QStringLiteral("林黛玉"), 12, QStringLiteral("zh-female-warm"), QString(31, QChar(u'说'))),
        panelRole(QString(), 0), panelRole(QStringLiteral("贾母"), 5, {}, {}, QStringLiteral("京腔"))};
    s.gateway.capabilities.available = true;
    // The one voice on offer is not the one the first role is bound to, so that role's card is
    // expected to show the bare id it holds.
    s.gateway.capabilities.voices = {voice("v-soft", "温柔女声", "female")};
    panel = s.place(new RoleManagerPanel(QStringLiteral("p1")));
    vpSpin(30);
  }
  [[nodiscard]] QList<QFrame*> cards() const { return panel->findChildren<QFrame*>(QStringLiteral("voice_role_card")); }
  // Cards are looked up again on each call, since a reload may change them, and sorted by height
  // because findChildren follows the object tree and not the layout. An index past the end gives a
  // null pointer through value(), not an out-of-range access.
  [[nodiscard]] QFrame* card(int i) const {
    auto list = cards();
    std::sort(list.begin(), list.end(), [](QFrame* a, QFrame* b) { return a->y() < b->y(); });
    return list.value(i);
  }
  VpPages s;
  RoleManagerPanel* panel = nullptr;
};

TEST_F(RoleManagerPanelTest, FiguresAndCardsShowWhatTheRolesHold) {
  auto* stats = panel->findChild<QWidget*>(QStringLiteral("voice_role_stats"));
  ASSERT_NE(stats, nullptr);
  // The figures follow from the fixture: three roles, 12 + 0 + 5 = 17 lines, and one role with a
  // voice. Numbers and labels share one row, so they are read from left to right without regard to
  // their heights.
  EXPECT_EQ(drawnTexts(stats, Qt::Horizontal), (QStringList{"3", "角色", "17", "台词", "1", "已配音"}));
  // Each number stands right before its label.
  for (auto* text : stats->findChildren<core::widgets::ElidedText*>()) {
    // A text wider than its size hint has been stretched by the layout, which would open a gap
    // between a number and the label that follows it.
    EXPECT_LE(text->width(), text->sizeHint().width()) << text->text().toStdString();
  }
  ASSERT_EQ(cards().size(), 3);
  // A description of 31 characters shows its first 30 and an ellipsis.
  const auto chips = [](QFrame* c) {
    // A card can hold chips it does not show, so the hidden ones are skipped before the texts are
    // compared.
    QStringList out;
    for (auto* chip : c->findChildren<QWidget*>(QStringLiteral("voice_role_chip"))) {
      if (chip->isVisibleTo(c)) out << drawnTexts(chip);
    }
    return out;
  };
  EXPECT_EQ(chips(card(0)), (QStringList{QString(30, QChar(u'说')) + QChar(0x2026)}));
  EXPECT_EQ(card(0)->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_role_voice"))->text(), QStringLiteral("zh-female-warm"));
  EXPECT_EQ(card(0)->findChild<QPushButton*>(QStringLiteral("voice_role_bind"))->text(), QStringLiteral("更换"));
  // An empty name reads "?"; without a voice it says so and offers to bind one.
  EXPECT_TRUE(drawnTexts(card(1)).contains(QStringLiteral("?")));
  EXPECT_TRUE(chips(card(1)).isEmpty());
  EXPECT_EQ(card(1)->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_role_voice"))->text(), QStringLiteral("未绑定音色"));
  EXPECT_EQ(card(1)->findChild<QPushButton*>(QStringLiteral("voice_role_bind"))->text(), QStringLiteral("绑定"));
  // An accent alone is a profile: one chip.
  EXPECT_EQ(chips(card(2)), (QStringList{"京腔"}));
}

TEST_F(RoleManagerPanelTest, BindingAVoiceSendsOnlyTheVoiceAndEveryChangeReadsTheRolesAgain) {
  // The fixture's own load has already been counted, so the later checks are relative to this
  // number.
  const int reads = s.gateway.count(QStringLiteral("listRoles"));
  card(1)->findChild<QPushButton*>(QStringLiteral("voice_role_bind"))->click();
  vpSpin(30);
  ASSERT_TRUE(pickVoiceRow(QStringLiteral("温柔女声")));
  vpSpin(30);
  // The entry ends in a space because the role on the second card has an empty name.
  // QStringList::contains compares whole entries, so the trailing space has to be there.
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("upsertRole p1 ")));
  EXPECT_EQ(s.gateway.lastRoleChanges.voiceId, QStringLiteral("v-soft"));
  // These fields are optionals, and the check is that they are unset. An empty text would count as
  // sent and would wipe the description or accent the role already has, which a change of voice
  // must not do.
  EXPECT_FALSE(s.gateway.lastRoleChanges.description || s.gateway.lastRoleChanges.accent ||
               s.gateway.lastRoleChanges.ttsSpeed || s.gateway.lastRoleChanges.defaultEmotion);
  EXPECT_EQ(s.gateway.count(QStringLiteral("listRoles")), reads + 1);

  // A picker closed without a choice sends nothing.
  card(0)->findChild<QPushButton*>(QStringLiteral("voice_role_bind"))->click();
  vpSpin(30);
  vpTop<QPushButton>(QStringLiteral("voice_picker_close"))->click();
  vpSpin(30);
  // The one call counted is the binding made before; the closed picker added none.
  EXPECT_EQ(s.gateway.count(QStringLiteral("upsertRole")), 1);

  // A failed bind reads the roles back (it may have been taken past its deadline) and names the
  // role whose voice the node agent does not hold.
  s.gateway.failing[QStringLiteral("upsertRole")] = 1;
  card(0)->findChild<QPushButton*>(QStringLiteral("voice_role_bind"))->click();
  vpSpin(30);
  ASSERT_TRUE(pickVoiceRow(QStringLiteral("温柔女声")));
  vpSpin(30);
  // One read came from the successful binding and one from the failed one. The picker that was
  // closed without a choice caused no read, so the sum is reads + 2.
  EXPECT_EQ(s.gateway.count(QStringLiteral("listRoles")), reads + 2);
  EXPECT_TRUE(s.lastFeedback().startsWith(QStringLiteral("角色「"))) << s.lastFeedback().toStdString();
  EXPECT_TRUE(s.lastFeedback().contains(QStringLiteral("」的音色未保存"))) << s.lastFeedback().toStdString();
}

TEST_F(RoleManagerPanelTest, DeletionAsksFirstAndACancelSendsNothing) {
  // Clicks the delete button of the card at that position and returns the confirm button of the
  // dialog that opens, or null if none came up. The spin in between lets the dialog appear before
  // it is looked for.
  const auto askToDelete = [&](int i) {
    card(i)->findChild<QToolButton*>(QStringLiteral("voice_role_delete"))->click();
    vpSpin();
    return vpTop<QPushButton>(QStringLiteral("voice_role_delete_confirm"));
  };
  ASSERT_NE(askToDelete(2), nullptr);
  // Rejecting the dialog is what Escape does in Qt, so this takes the path of a user who backs
  // out. The dialog is found by being a visible QDialog, which means no other dialog may be open
  // at this point.
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible()) d->reject();
  }
  vpSpin();
  EXPECT_EQ(s.gateway.count(QStringLiteral("deleteRole")), 0);

  const int reads = s.gateway.count(QStringLiteral("listRoles"));
  askToDelete(2)->click();
  vpSpin(30);
  // The third card belongs to 贾母 by the fixture's order. A role has no id of its own in the call:
  // the project id and the role's name identify it.
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("deleteRole p1 贾母")));
  EXPECT_EQ(s.gateway.count(QStringLiteral("listRoles")), reads + 1);

  s.gateway.failing[QStringLiteral("deleteRole")] = 1;
  askToDelete(0)->click();
  vpSpin(30);
  EXPECT_TRUE(s.lastFeedback().startsWith(QStringLiteral("删除失败: "))) << s.lastFeedback().toStdString();
}

TEST(RoleManagerPanel, AFailedLoadShowsItsErrorAndTheRetryReadsAgain) {
  VpPages s;
  // Armed before the panel is placed, because the first read happens as a result of placing it.
  // The single failure is then used up, so the retry below gets an answer.
  s.gateway.failing[QStringLiteral("listRoles")] = 1;
  auto* panel = s.place(new RoleManagerPanel(QStringLiteral("p1")));
  vpSpin(30);
  auto* error = panel->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_roles_error"));
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->text().startsWith(QStringLiteral("加载角色失败: ")));
  EXPECT_FALSE(panel->findChild<QPushButton*>(QStringLiteral("voice_role_add"))->isVisible());
  panel->findChild<QPushButton*>(QStringLiteral("voice_roles_retry"))->click();
  vpSpin(30);
  // One failed read and one from the retry button. A higher count would mean that the panel had
  // also read again on its own.
  EXPECT_EQ(s.gateway.count(QStringLiteral("listRoles")), 2);
  EXPECT_NE(panel->findChild<QPushButton*>(QStringLiteral("voice_roles_import")), nullptr);
}

TEST(RoleProfileSheet, DefaultsResetsAVoiceChoiceAndOneUpsertOfEverything) {
  VpPages s;
  s.gateway.capabilities.available = true;
  s.gateway.capabilities.voices = {voice("v-bright", "明亮女声", "female")};
  // The role comes with a voice, a description, an instruction, a pitch and an emotion, while
  // speed and volume are left unset. That way the sheet has to show both saved values and
  // defaults, and the save can be checked for fields that were changed, cleared or left alone.
  RoleInfo role = panelRole(QStringLiteral("林黛玉"), 3, QStringLiteral("v-old"), QStringLiteral("多愁善感"));
  role.ttsInstruct = QStringLiteral("轻声");
  role.ttsPitch = -0.35;
  role.defaultEmotion = SpeechEmotion::calm;
  auto* host = s.place(new QWidget);
  showRoleProfileSheet(host, QStringLiteral("p1"), role);
  vpSpin();
  auto* sheet = vpTop<RoleProfileSheet>(QStringLiteral("voice_role_profile_sheet"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->speed.text->text(), QStringLiteral("Default"));
  EXPECT_FALSE(sheet->speed.reset->isVisibleTo(sheet));
  EXPECT_EQ(sheet->speed.slider->value(), 0);  // the thumb at 0.5
  EXPECT_EQ(sheet->pitch.text->text(), QStringLiteral("-0.35"));
  EXPECT_TRUE(sheet->pitch.reset->isVisibleTo(sheet));
  // The thumb moved to 1.0, then back to the default.
  sheet->speed.slider->setValue(10);
  EXPECT_EQ(sheet->speed.text->text(), QStringLiteral("1.00"));
  ASSERT_TRUE(sheet->speed.reset->isVisibleTo(sheet));
  sheet->speed.reset->click();
  EXPECT_EQ(sheet->speed.text->text(), QStringLiteral("Default"));
  // Position 16 is sent as 0.8 further down, which fits steps of 0.05 counted from zero, unlike
  // the speed slider that starts at 0.5.
  sheet->volume.slider->setValue(16);
  sheet->description->clear();
  // The entry is found by the enum value stored with it, so the choice depends neither on the
  // order of the list nor on the language of its texts.
  sheet->emotion->setCurrentIndex(sheet->emotion->findData(static_cast<int>(SpeechEmotion::happy)));
  // A voice chosen in the picker is kept by the sheet, not sent.
  sheet->findChild<QPushButton*>(QStringLiteral("voice_role_profile_pick_voice"))->click();
  vpSpin(30);
  ASSERT_TRUE(pickVoiceRow(QStringLiteral("明亮女声")));
  vpSpin(30);
  EXPECT_EQ(sheet->voiceId(), QStringLiteral("v-bright"));
  EXPECT_EQ(s.gateway.count(QStringLiteral("upsertRole")), 0);

  // The first save fails and has to leave the sheet open with its button enabled, so that the same
  // input can be sent again. The second save then goes through without anything being filled in
  // anew.
  s.gateway.failing[QStringLiteral("upsertRole")] = 1;
  core::async::blockingWait(sheet->saveProfile());
  vpSpin();
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(sheet->save->isEnabled());
  EXPECT_TRUE(s.lastFeedback().startsWith(QStringLiteral("保存失败: ")));
  // A successful save may close the sheet and delete it, so the plain pointer must not be used
  // after the wait. The last check accepts both outcomes, a deleted sheet or a hidden one.
  QPointer<RoleProfileSheet> alive(sheet);
  core::async::blockingWait(sheet->saveProfile());
  vpSpin();
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("upsertRole p1 林黛玉")));
  // The save sends the whole profile and not just the changes. The cleared description and the
  // accent the role never had arrive as empty texts, the untouched instruction and pitch arrive as
  // they were, and the speed put back to its default arrives as 0.0.
  const auto& sent = s.gateway.lastRoleChanges;
  EXPECT_EQ(sent.voiceId, QStringLiteral("v-bright"));
  EXPECT_EQ(sent.description, QString());
  EXPECT_EQ(sent.accent, QString());
  EXPECT_EQ(sent.ttsInstruct, QStringLiteral("轻声"));
  EXPECT_EQ(sent.ttsSpeed, 0.0);
  EXPECT_EQ(sent.ttsVolume, 0.8);
  EXPECT_EQ(sent.ttsPitch, -0.35);
  EXPECT_EQ(sent.defaultEmotion, SpeechEmotion::happy);
  EXPECT_TRUE(!alive || !alive->isVisible());
}

TEST(VoicePicker, GroupsByExactGenderShowsFiveLanguagesAndSaysWhenNothingIsOffered) {
  VpPages s;
  s.gateway.capabilities.available = true;
  // The voices are given out of display order, so the grouping has to do the work. Cat's capital
  // letter and Dee's empty gender both lead to the last group. Dee lists seven languages: de-DE is
  // the fifth and still shown, fr-FR is the sixth and left out.
  s.gateway.capabilities.voices = {
      voice("bob", "Bob", "male"), voice("amy", "Amy", "female"), voice("cat", "Cat", "Female"),
      voice("dee", "Dee", "", {"zh-CN", "en-US", "ja-JP", "ko-KR", "de-DE", "fr-FR", "ru-RU"})};
  auto* host = s.place(new QWidget);
  // The task is kept and awaited only after a row has been tapped. Awaiting it here would block,
  // since it finishes when the picker gets its answer.
  auto chosen = pickVoiceFor(host, QStringLiteral("bob"));
  vpSpin(30);
  auto* body = vpTop(QStringLiteral("voice_picker_body"));
  ASSERT_NE(body, nullptr);
  const QStringList texts = drawnTexts(body);
  const auto at = [&](const char* text) { return texts.indexOf(QString::fromUtf8(text)); };
  EXPECT_LT(at("女声"), at("Amy"));
  EXPECT_LT(at("Amy"), at("男声"));
  EXPECT_LT(at("男声"), at("Bob"));
  EXPECT_LT(at("Bob"), at("其他"));
  EXPECT_LT(at("其他"), at("Cat"));  // "Female" is not "female"
  EXPECT_LT(at("Cat"), at("Dee"));
  EXPECT_TRUE(texts.contains(QStringLiteral("de-DE")));
  EXPECT_FALSE(texts.contains(QStringLiteral("fr-FR")));
  ASSERT_TRUE(pickVoiceRow(QStringLiteral("Cat")));
  // The picker yields the id of the voice, not the name on the row. Closing it without a choice
  // yields no value at all, as the end of this test checks.
  EXPECT_EQ(core::async::blockingWait(std::move(chosen)), QStringLiteral("cat"));

  s.gateway.capabilities.available = false;
  // The provider may still hold the answer read for the first picker, so a change in the gateway
  // alone would not reach the second one.
  s.container.invalidate(ttsCapabilitiesProvider);
  auto none = pickVoiceFor(host, QString());
  vpSpin(30);
  auto* unavailable = vpTop<core::widgets::ElidedText>(QStringLiteral("voice_picker_unavailable"));
  ASSERT_NE(unavailable, nullptr);
  EXPECT_EQ(unavailable->text(), QStringLiteral("TTS 服务不可用或无可用音色"));
  vpTop<QPushButton>(QStringLiteral("voice_picker_close"))->click();
  EXPECT_FALSE(core::async::blockingWait(std::move(none)).has_value());
}

// The status is fixed at ready, and a test that needs another one sets it on the gateway's copy.
// The share shown on a tile comes from synthesized against lines, and a chapter with zero lines is
// valid input.
VoiceProductionChapter panelChapter(const char* id, int sequence, const char* title, int lines, int synthesized, int chars) {
  VoiceProductionChapter c;
  c.id = QString::fromLatin1(id);
  c.sequence = sequence;
  c.title = QString::fromUtf8(title);
  c.totalLines = lines;
  c.synthesizedLines = synthesized;
  c.charCount = chars;
  c.status = ChapterStatus::ready;
  return c;
}

TEST(ChapterListPanel, HintsTilesAndAddingAChapter) {
  VpPages s;
  VoiceProductionProject manual;
  // Without a source file name the project counts as made by hand, which is why the empty list
  // offers to add a chapter. Further down the same project gets a file name, and the hint changes
  // and the add button goes.
  manual.id = QStringLiteral("p1");
  s.gateway.projects = {manual};
  s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
  QStringList opened;
  auto* panel = s.place(new ChapterListPanel(QStringLiteral("p1"), [&](const VoiceProductionChapter& c) { opened << c.id; }));
  // The panel does not read the chapters by itself: this load is the first of the two listChapters
  // calls counted below, and the read after the added chapter is the second.
  core::async::blockingWait(s.container.read(chapterListProvider.notifier()).load(QStringLiteral("p1")));
  vpSpin(30);
  // Returns an empty text both when the label is missing and when it is hidden, so a hint left
  // over in a hidden label is not taken for one the user sees.
  const auto hint = [&] {
    auto* text = panel->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_chapter_empty_hint"));
    return text != nullptr && text->isVisibleTo(panel) ? text->text() : QString();
  };
  // The add button the reader can reach: hidden ones are neither seen nor read.
  const auto shownAdd = [&]() -> QPushButton* {
    for (auto* add : panel->findChildren<QPushButton*>(QStringLiteral("voice_chapter_add"))) {
      if (add->isVisibleTo(panel)) return add;
    }
    return nullptr;
  };
  EXPECT_EQ(hint(), QStringLiteral("点击下方按钮添加章节"));
  EXPECT_NE(shownAdd(), nullptr);

  // Adding: an empty title is sent as none, then the chapters and the project are read again.
  const int projectReads = s.gateway.count(QStringLiteral("getProject"));
  // addChapter suspends on its dialog, so the task is held while the button is clicked and awaited
  // afterwards. Waiting first would block, because nothing else would answer the dialog.
  auto add = panel->addChapter();
  vpSpin();
  vpTop<QPushButton>(QStringLiteral("voice_chapter_add_confirm"))->click();
  core::async::blockingWait(std::move(add));
  vpSpin(30);
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("createChapter p1 ")));
  EXPECT_EQ(s.gateway.count(QStringLiteral("listChapters")), 2);
  EXPECT_GT(s.gateway.count(QStringLiteral("getProject")), projectReads);

  s.gateway.failing[QStringLiteral("createChapter")] = 1;
  add = panel->addChapter();
  vpSpin();
  vpTop<QPushButton>(QStringLiteral("voice_chapter_add_confirm"))->click();
  core::async::blockingWait(std::move(add));
  EXPECT_TRUE(s.lastFeedback().startsWith(QStringLiteral("添加失败: ")));

  // A project split from a file adds no chapters here.
  s.gateway.projects[0].sourceFileName = QStringLiteral("book.txt");
  // The chapter added above may be in the gateway by now, and the hint belongs to an empty list,
  // so the chapters are cleared before the project's other hint can be checked.
  s.gateway.chapters[QStringLiteral("p1")].clear();
  s.container.invalidate(selectedProjectProvider);
  core::async::blockingWait(s.container.read(chapterListProvider.notifier()).load(QStringLiteral("p1")));
  vpSpin(30);
  EXPECT_EQ(hint(), QStringLiteral("请先进行章节拆分"));
  EXPECT_EQ(shownAdd(), nullptr);

  // The first chapter has 30 of 120 lines synthesized, which gives 25%. The second has no lines
  // yet, so its tile shows the characters but leaves out the line count instead of saying 0.
  s.gateway.chapters[QStringLiteral("p1")] = {panelChapter("c1", 1, "第一回", 120, 30, 5000),
                                             panelChapter("c2", 2, "第二回", 0, 0, 800)};
  core::async::blockingWait(s.container.read(chapterListProvider.notifier()).load(QStringLiteral("p1")));
  vpSpin(30);
  auto tiles = panel->findChildren<QFrame*>(QStringLiteral("voice_chapter_tile"));
  ASSERT_EQ(tiles.size(), 2);
  std::sort(tiles.begin(), tiles.end(),
            [panel](QFrame* a, QFrame* b) { return a->mapTo(panel, QPoint()).y() < b->mapTo(panel, QPoint()).y(); });
  const QStringList first = drawnTexts(tiles[0]);
  EXPECT_TRUE(first.contains(QStringLiteral("5000 字")) && first.contains(QStringLiteral("120 行")) &&
              first.contains(QStringLiteral("合成 25%")))
      << first.join(u'|').toStdString();
  const QStringList second = drawnTexts(tiles[1]);
  EXPECT_TRUE(second.contains(QStringLiteral("800 字")));
  EXPECT_FALSE(second.contains(QStringLiteral("0 行")));
  QTest::keyClick(tiles[1], Qt::Key_Return);
  EXPECT_EQ(opened, (QStringList{"c2"}));
}

// The lists of projects, roles, chapters and voices show a change of one entry on the rows they
// hold: the row stays the same widget, the control in it keeps the keyboard focus and the list
// keeps its scroll position. A list built again loses all three.
TEST(VoiceProductionLists, AChangedEntryKeepsItsRowTheFocusAndTheScrollPosition) {
  VpPages s;
  // A widget reports hasFocus only while its window is the active one. Without this the focus
  // checks would fail for a reason that has nothing to do with the lists.
  QApplication::setActiveWindow(&s.host);
  // The pointers are QPointers because a list that rebuilds its rows deletes the old ones: they
  // then turn null and the check can report it, where a plain pointer would dangle.
  struct Kept {
    QPointer<QWidget> row;
    QPointer<QWidget> focused;
    int scroll = 0;
  };
  // Scrolls the list halfway and puts the focus on focused, a control of row.
  const auto hold = [](QWidget* list, QWidget* row, QWidget* focused) {
    Kept kept{row, focused};
    // Only direct children are searched, so the list's own scroll area is found and not one nested
    // deeper. The list must be longer than its view, as checked next; with a maximum of 0 the
    // position would be 0 before and after, whatever the list did.
    auto* bar = list->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0) << list->objectName().toStdString();
    bar->setValue(bar->maximum() / 2);
    kept.scroll = bar->value();
    focused->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(focused->hasFocus()) << list->objectName().toStdString();
    return kept;
  };
  // The ASSERT macros return from this lambda alone, not from the test that calls it. That is why
  // the callers check the kept row once more before they read its texts. The row is also compared
  // with the one found now, since an old row could live on while a new one is shown.
  const auto expectKept = [](QWidget* list, const Kept& kept, QWidget* rowNow) {
    const std::string name = list->objectName().toStdString();
    ASSERT_FALSE(kept.row.isNull()) << name;
    EXPECT_EQ(rowNow, kept.row.data()) << name;
    ASSERT_FALSE(kept.focused.isNull()) << name;
    EXPECT_TRUE(kept.focused->hasFocus()) << name;
    EXPECT_EQ(list->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)->verticalScrollBar()->value(), kept.scroll)
        << name;
  };

  // Projects: one starts its synthesis.
  for (int i = 0; i < 20; ++i) {
    VoiceProductionProject p;
    p.id = QStringLiteral("p%1").arg(i);
    p.name = QStringLiteral("项目 %1").arg(i);
    p.status = ProjectStatus::ready;
    p.totalChapters = 4;
    s.gateway.projects.append(p);
  }
  auto* page = s.place(new VoiceProductionPage);
  vpSpin(30);
  const auto projectCard = [&](const QString& id) -> ProjectCard* {
    for (auto* card : page->findChildren<ProjectCard*>()) {
      if (card->project().id == id) return card;
    }
    return nullptr;
  };
  ASSERT_NE(projectCard(QStringLiteral("p10")), nullptr);
  const Kept project = hold(page, projectCard(QStringLiteral("p10")), projectCard(QStringLiteral("p10")));
  s.gateway.projects[10].status = ProjectStatus::synthesizing;
  s.gateway.projects[10].synthesizedChapters = 1;
  core::async::blockingWait(s.container.read(projectListProvider.notifier()).load());
  vpSpin(30);
  expectKept(page, project, projectCard(QStringLiteral("p10")));
  ASSERT_NE(projectCard(QStringLiteral("p10")), nullptr);
  EXPECT_TRUE(drawnTexts(projectCard(QStringLiteral("p10"))).contains(QStringLiteral("合成中")));
  delete page;

  // Roles: one gets a voice.
  for (int i = 0; i < 25; ++i) s.gateway.roles[QStringLiteral("p1")].append(panelRole(QStringLiteral("角色%1").arg(i), i + 1));
  auto* roles = s.place(new RoleManagerPanel(QStringLiteral("p1")));
  vpSpin(30);
  const auto roleCard = [&](const QString& name) -> QFrame* {
    for (auto* card : roles->findChildren<QFrame*>(QStringLiteral("voice_role_card"))) {
      // The name is compared with whole texts, so 角色1 is not mistaken for 角色12. Cards that are
      // hidden but still held by the panel are passed over.
      if (card->isVisibleTo(roles) && drawnTexts(card).contains(name)) return card;
    }
    return nullptr;
  };
  auto* role = roleCard(QStringLiteral("角色12"));
  ASSERT_NE(role, nullptr);
  // The focus goes to the bind button because the change rewrites that very button, from 绑定 to 更换.
  // It has to be the same widget with a new text, not a new button.
  const Kept roleKept = hold(roles, role, role->findChild<QPushButton*>(QStringLiteral("voice_role_bind")));
  // The role names count from 0, so index 12 is 角色12. The gateway's copy is changed directly, and
  // the invalidation makes the panel read it as if another client had bound the voice.
  s.gateway.roles[QStringLiteral("p1")][12].voiceId = QStringLiteral("v-soft");
  s.container.invalidate(roleListProvider(QStringLiteral("p1")));
  vpSpin(30);
  expectKept(roles, roleKept, roleCard(QStringLiteral("角色12")));
  ASSERT_FALSE(roleKept.row.isNull());
  EXPECT_EQ(roleKept.row->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_role_voice"))->text(),
            QStringLiteral("v-soft"));
  EXPECT_EQ(roleKept.row->findChild<QPushButton*>(QStringLiteral("voice_role_bind"))->text(), QStringLiteral("更换"));
  delete roles;

  // Chapters: one is being synthesized.
  VoiceProductionProject manual;
  manual.id = QStringLiteral("p1");
  s.gateway.projects = {manual};
  s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
  for (int i = 0; i < 30; ++i) {
    const QByteArray id = "c" + QByteArray::number(i);
    const QByteArray title = "第" + QByteArray::number(i + 1) + "回";
    s.gateway.chapters[QStringLiteral("p1")].append(panelChapter(id.constData(), i + 1, title.constData(), 10, 0, 900));
  }
  auto* chapters = s.place(new ChapterListPanel(QStringLiteral("p1"), {}));
  core::async::blockingWait(s.container.read(chapterListProvider.notifier()).load(QStringLiteral("p1")));
  vpSpin(30);
  const auto chapterTile = [&](const QString& title) -> QFrame* {
    for (auto* tile : chapters->findChildren<QFrame*>(QStringLiteral("voice_chapter_tile"))) {
      if (tile->isVisibleTo(chapters) && tile->accessibleName() == title) return tile;
    }
    return nullptr;
  };
  auto* tile = chapterTile(QStringLiteral("第16回"));
  ASSERT_NE(tile, nullptr);
  const Kept chapterKept = hold(chapters, tile, tile);
  // Titles count from 1 while the list counts from 0, so index 15 is 第16回. Five of its ten lines
  // synthesized make the 50% expected on the tile.
  s.gateway.chapters[QStringLiteral("p1")][15].status = ChapterStatus::synthesizing;
  s.gateway.chapters[QStringLiteral("p1")][15].synthesizedLines = 5;
  core::async::blockingWait(s.container.read(chapterListProvider.notifier()).load(QStringLiteral("p1")));
  vpSpin(30);
  expectKept(chapters, chapterKept, chapterTile(QStringLiteral("第16回")));
  ASSERT_FALSE(chapterKept.row.isNull());
  const QStringList shown = drawnTexts(chapterKept.row);
  EXPECT_TRUE(shown.contains(QStringLiteral("合成中")) && shown.contains(QStringLiteral("合成 50%"))) << shown.join(u'|').toStdString();
  delete chapters;

  // Voices of the picker: one gets a description.
  s.gateway.capabilities.available = true;
  for (int i = 0; i < 30; ++i) {
    const QByteArray id = "v" + QByteArray::number(i);
    const QByteArray name = "Voice " + QByteArray::number(i);
    s.gateway.capabilities.voices.append(voice(id.constData(), name.constData(), "female"));
  }
  s.container.invalidate(ttsCapabilitiesProvider);
  // The body of the picker is placed on its own, without its dialog, so that it can be handled as
  // a plain list like the three before it.
  auto* picker = s.place(new VoicePickerBody(QString(), {}));
  vpSpin(30);
  const auto voiceRow = [&](const QString& name) -> VpTapRow* {
    for (auto* row : picker->findChildren<VpTapRow*>(QStringLiteral("voice_picker_voice"))) {
      if (row->isVisibleTo(picker) && row->accessibleName() == name) return row;
    }
    return nullptr;
  };
  auto* row = voiceRow(QStringLiteral("Voice 15"));
  ASSERT_NE(row, nullptr);
  const Kept voiceKept = hold(picker, row, row);
  s.gateway.capabilities.voices[15].description = QStringLiteral("温柔");
  s.container.invalidate(ttsCapabilitiesProvider);
  vpSpin(30);
  expectKept(picker, voiceKept, voiceRow(QStringLiteral("Voice 15")));
  ASSERT_FALSE(voiceKept.row.isNull());
  EXPECT_TRUE(drawnTexts(voiceKept.row).contains(QStringLiteral("温柔")));
}

// The role is Narration, which a tile shows translated, and the sequence is fixed at 4. A test
// with many lines overwrites the id, the sequence, the role and the text.
DialogueLine tileLine(const char* id, LineStatus status, const QString& audio) {
  DialogueLine l;
  l.id = QString::fromLatin1(id);
  l.sequence = 4;
  l.role = QStringLiteral("Narration");
  l.text = QStringLiteral("台词");
  l.status = status;
  l.audioFilePath = audio;
  return l;
}

// A reload that brings a synthesis step (a line done, another under way, one failed) is shown on the
// tiles the editor has, in both modes: a tile stays the same widget, the focused control keeps
// the focus, a line being typed in keeps its text and cursor, the selection stays and the list
// keeps its scroll position.
TEST(VoiceProductionLists, TheChapterEditorKeepsItsTilesTheTypingTheSelectionAndTheScroll) {
  VpPages s;
  QApplication::setActiveWindow(&s.host);
  // A reference into the gateway, so a change made through it is what the next reload reads. Line
  // l40 is at index 39, as the ids count from 1.
  auto& lines = s.gateway.lines[QStringLiteral("c1")];
  for (int i = 1; i <= 80; ++i) {
    DialogueLine l = tileLine("", LineStatus::pending, QString());
    l.id = QStringLiteral("l%1").arg(i);
    l.sequence = i;
    // Every third line belongs to Amy and the rest to the narrator. Those two roles lead to three
    // filter chips, checked below.
    l.role = i % 3 == 0 ? QStringLiteral("Amy") : QStringLiteral("Narration");
    l.text = QStringLiteral("台词 %1").arg(i);
    lines.append(l);
  }
  auto* page = s.place(new ChapterEditorPage(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("第一回")));
  vpSpin(40);
  // The checks need tiles from the middle of 80 lines, so the list has to be filled completely
  // before a tile is looked up. The same is asserted again after the switch to edit mode.
  ASSERT_TRUE(page->listComplete());
  auto* bar = page->findChild<QScrollArea*>(QStringLiteral("voice_line_list"))->verticalScrollBar();
  const auto scrollHalfway = [&] {
    bar->setValue(bar->maximum() / 2);
    EXPECT_GT(bar->value(), 0);
    return bar->value();
  };
  // Changes the gateway's lines, reloads them through the provider and spins so that the tiles
  // take the result. This is the path a synthesis step takes to the editor, with the selection and
  // the typing left to survive on their own.
  const auto reloadWith = [&](const std::function<void(QList<DialogueLine>&)>& change) {
    change(lines);
    core::async::blockingWait(s.container.read(lineListProvider.notifier()).reload());
    vpSpin(30);
  };
  const QList<QPointer<QPushButton>> chips = [&] {
    QList<QPointer<QPushButton>> out;
    for (auto* chip : page->filterRow()->findChildren<QPushButton*>(QStringLiteral("voice_role_filter_chip"))) out << chip;
    return out;
  }();
  ASSERT_EQ(chips.size(), 3);

  page->setSelected(QStringLiteral("l41"), true);
  vpSpin();
  QPointer<SelectableLineTile> tile = qobject_cast<SelectableLineTile*>(page->tileOf(QStringLiteral("l40")));
  ASSERT_TRUE(tile);
  const int scroll = scrollHalfway();
  tile->checkBox()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(tile->checkBox()->hasFocus());
  // The two neighbours change in different ways: l40, whose check box has the focus, gets its
  // audio, and l41, which is selected, starts synthesis. Focus and selection are thus each tested
  // on a tile that really changes.
  reloadWith([](QList<DialogueLine>& l) {
    l[39].status = LineStatus::completed;
    l[39].audioFilePath = QStringLiteral("/a/l40.wav");
    l[40].status = LineStatus::synthesizing;
  });
  ASSERT_TRUE(tile);
  EXPECT_EQ(page->tileOf(QStringLiteral("l40")), tile.data());
  EXPECT_TRUE(tile->checkBox()->hasFocus());
  EXPECT_EQ(bar->value(), scroll);
  // The play button has to appear on the tile that was already there, without the check box beside
  // it losing the focus.
  EXPECT_NE(tile->playButton(), nullptr);
  auto* next = qobject_cast<SelectableLineTile*>(page->tileOf(QStringLiteral("l41")));
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->isSelected());
  EXPECT_EQ(next->findChild<QLabel*>(QStringLiteral("voice_line_status"))->accessibleName(),
            lineStatusLabel(LineStatus::synthesizing));
  EXPECT_EQ(page->selection(), (QStringList{"l41"}));
  for (const auto& chip : chips) EXPECT_FALSE(chip.isNull());

  // The two modes use different tile classes, so the tiles found before cannot be used here. They
  // are looked up again as LineEditorTile once the list is complete.
  page->setEditMode(true);
  vpSpin(40);
  ASSERT_TRUE(page->listComplete());
  QPointer<LineEditorTile> editor = qobject_cast<LineEditorTile*>(page->tileOf(QStringLiteral("l40")));
  ASSERT_TRUE(editor);
  editor->setEditing(true);
  vpSpin();
  auto* neighbour = qobject_cast<LineEditorTile*>(page->tileOf(QStringLiteral("l41")));
  ASSERT_NE(neighbour, nullptr);
  // The voice panel is opened on the neighbour, not on the line being typed in. The reload below
  // must reach an open panel: a ttsSpeed of 1.5 then reads 1.50x in the same panel.
  neighbour->setVoicePanelOpen(true);
  QPointer<LineTtsPanel> voicePanel = neighbour->findChild<LineTtsPanel*>();
  ASSERT_TRUE(voicePanel);
  editor->text->setFocus(Qt::OtherFocusReason);
  // The scroll position is taken after the focus has been set, so a scroll caused by the focus
  // change would not count as one caused by the reload.
  const int editScroll = scrollHalfway();
  ASSERT_TRUE(editor->text->hasFocus());
  // The typed letters are not saved, and the gateway still holds the old text. A reload that
  // filled the field again would therefore lose them, along with the cursor position recorded
  // next.
  QTest::keyClicks(editor->text, QStringLiteral("ok"));
  const QString typed = editor->text->toPlainText();
  const int cursor = editor->text->textCursor().position();
  // The line under edit fails while the user types. Its tile has to show the new error text and
  // still leave the field, the cursor and the edit state alone.
  reloadWith([](QList<DialogueLine>& l) {
    l[39].status = LineStatus::failed;
    l[39].errorMessage = QStringLiteral("合成超时");
    l[40].status = LineStatus::completed;
    l[40].ttsSpeed = 1.5;
  });
  ASSERT_TRUE(voicePanel);
  EXPECT_EQ(voicePanel->valueText(0), QStringLiteral("1.50x"));
  ASSERT_TRUE(editor);
  EXPECT_EQ(page->tileOf(QStringLiteral("l40")), editor.data());
  EXPECT_TRUE(editor->isEditing());
  EXPECT_TRUE(editor->text->hasFocus());
  EXPECT_EQ(editor->text->toPlainText(), typed);
  EXPECT_EQ(editor->text->textCursor().position(), cursor);
  EXPECT_EQ(bar->value(), editScroll);
  EXPECT_TRUE(drawnTexts(editor).contains(QStringLiteral("合成超时")));
  // The drop-down is named by its title; its choice is its value.
  auto* emotion = QAccessible::queryAccessibleInterface(editor->emotion);
  ASSERT_NE(emotion, nullptr);
  EXPECT_EQ(emotion->text(QAccessible::Name), QStringLiteral("情感"));
  EXPECT_EQ(emotion->text(QAccessible::Value), editor->emotion->currentText());
}

// While the node agent synthesises, the project is read again every few seconds: the counters
// move, and the folder being typed keeps its text and the focus, the tab keeps its scroll
// position, and the language chips and model options stay the same widgets, also when the
// model list is read again.
TEST(VoiceProductionLists, TheSynthesisTabKeepsItsFieldItsChoicesAndTheScrollWhileTheWorkGoesOn) {
  // The clock is replaced before the pages and the panel are built, so the panel's timer runs on
  // it and the test need not wait for real seconds. The locals are destroyed in reverse order, so
  // the pages go before the clock they use.
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  VpPages s;
  QApplication::setActiveWindow(&s.host);
  // The window is kept low so that the tab is taller than its view and has something to scroll,
  // which is asserted further down.
  s.host.resize(900, 360);
  VoiceProductionProject p;
  p.id = QStringLiteral("p1");
  p.status = ProjectStatus::synthesizing;
  p.totalChapters = 4;
  p.synthesizedChapters = 1;
  p.outputDir = QStringLiteral("/audio");
  s.gateway.projects = {p};
  s.gateway.capabilities.available = true;
  s.gateway.capabilities.languages = {{QStringLiteral("zh-CN"), QStringLiteral("中文")}, {QStringLiteral("en-US"), QStringLiteral("English")}};
  s.gateway.models = {{QStringLiteral("m1"), QStringLiteral("Voice A"), QStringLiteral("多音色模型"), TTSModelType::customVoice, {}},
                      {QStringLiteral("m2"), QStringLiteral("Voice B"), {}, TTSModelType::voiceClone, {}}};
  s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
  auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
  vpSpin(40);
  // Collects the buttons of that name as QPointers. Two such lists are equal when they hold the
  // same widgets in the same order, so a deleted or replaced button makes the comparison fail.
  const auto kept = [&](const char* name) {
    QList<QPointer<QWidget>> out;
    for (auto* w : panel->findChildren<QAbstractButton*>(QString::fromLatin1(name))) out << w;
    return out;
  };
  const auto chips = kept("voice_language_chip");
  const auto options = kept("voice_model_option");
  ASSERT_EQ(chips.size(), 3);
  ASSERT_EQ(options.size(), 2);
  auto* bar = panel->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  panel->setEditing(true);
  panel->outputDirEdit()->setFocus(Qt::OtherFocusReason);
  // The field starts with the saved /audio and the keys are added at its end, giving /audio/new.
  // The project read again still says /audio, so a refresh that overwrote the field would show.
  QTest::keyClicks(panel->outputDirEdit(), QStringLiteral("/new"));
  bar->setValue(bar->maximum() / 2);
  const int scroll = bar->value();

  // The new count is set before the clock moves, because advancing it by one interval is what
  // triggers the read.
  s.gateway.projects[0].synthesizedChapters = 3;
  fake.advance(SynthesisPanel::kProgressInterval);
  vpSpin(40);
  // Synthesis fills the second half of the scale: with 3 of 4 chapters done it is 50 + 3/4 × 50 =
  // 87.5. At 1 of 4 it would be 62.5.
  EXPECT_EQ(panel->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_synthesis_percent"))->text(), QStringLiteral("87.5%"));
  EXPECT_EQ(panel->outputDirEdit()->text(), QStringLiteral("/audio/new"));
  EXPECT_TRUE(panel->outputDirEdit()->hasFocus());
  EXPECT_EQ(bar->value(), scroll);
  EXPECT_EQ(kept("voice_language_chip"), chips);

  s.container.invalidate(ttsModelsProvider);
  vpSpin(40);
  EXPECT_EQ(kept("voice_model_option"), options);
  ASSERT_FALSE(options.front().isNull());
  // The test clicks no model, so the first one is ticked by the panel itself, and this choice must
  // outlast the second read of the models.
  EXPECT_TRUE(static_cast<QRadioButton*>(options.front().data())->isChecked());
}

TEST(SelectableLineTile, OnlyFinishedAudioCanPlayAndDeletingItStopsTheLineFirst) {
  VpPages s;
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("l1.wav"));
  QFile file(wav);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("RIFF");
  file.close();
  // The subscription is held until the test ends, so the audio state has a listener while the line
  // is played, stopped and read.
  auto audio = s.container.listen(chapterAudioProvider, [](const auto&) {});
  s.gateway.lines[QStringLiteral("c1")] = {tileLine("l1", LineStatus::completed, wav)};
  core::async::blockingWait(s.container.read(lineListProvider.notifier()).load(QStringLiteral("c1")));
  // Both lines carry the path of an existing file, yet neither may offer to play or delete it. The
  // status decides this, not the path.
  for (const auto status : {LineStatus::failed, LineStatus::pending}) {
    auto* tile = s.place(new SelectableLineTile(tileLine("lx", status, wav), false, {}, {}));
    EXPECT_EQ(tile->playButton(), nullptr);
    EXPECT_EQ(tile->deleteAudioButton(), nullptr);
    delete tile;
  }
  int changed = 0;
  QList<bool> selections;
  // The first callback reports a change of the selection, the second a deleted audio. The second
  // is counted because it has to run after a successful deletion and must stay silent after a
  // cancelled or failed one.
  auto* tile = s.place(new SelectableLineTile(tileLine("l1", LineStatus::completed, wav), false,
                                              [&](bool on) { selections << on; }, [&] { ++changed; }));
  // The narrator's role reads in the reader's language.
  EXPECT_TRUE(drawnTexts(tile).contains(QStringLiteral("旁白")));
  tile->checkBox()->click();
  EXPECT_EQ(selections, (QList<bool>{true}));
  tile->playButton()->click();
  vpSpin();
  EXPECT_EQ(s.container.read(chapterAudioProvider).playingLineId, QStringLiteral("l1"));
  EXPECT_EQ(s.audio.last(), QStringLiteral("play ") + wav);

  // Cancelled: nothing is sent.
  auto cancelled = tile->confirmDeleteAudio();
  vpSpin();
  ASSERT_NE(vpTop<QPushButton>(QStringLiteral("voice_line_delete_audio_confirm")), nullptr);
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible()) d->reject();
  }
  core::async::blockingWait(std::move(cancelled));
  EXPECT_EQ(s.gateway.count(QStringLiteral("deleteLineAudio")), 0);

  // Counted after the cancelled attempt, so the one additional read below can only come from the
  // deletion that went through.
  const int reloads = s.gateway.count(QStringLiteral("getChapterLines"));
  auto removed = tile->confirmDeleteAudio();
  vpSpin();
  vpTop<QPushButton>(QStringLiteral("voice_line_delete_audio_confirm"))->click();
  core::async::blockingWait(std::move(removed));
  vpSpin();
  EXPECT_EQ(s.audio.last(), QStringLiteral("stop"));
  EXPECT_FALSE(s.container.read(chapterAudioProvider).playingLineId.has_value());
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("deleteLineAudio l1")));
  EXPECT_EQ(s.gateway.count(QStringLiteral("getChapterLines")), reloads + 1);
  EXPECT_EQ(changed, 1);

  // After this failure the counter must still be 1, from the deletion before: the callback
  // announces deleted audio, not an attempt.
  s.gateway.failing[QStringLiteral("deleteLineAudio")] = 1;
  auto failed = tile->confirmDeleteAudio();
  vpSpin();
  vpTop<QPushButton>(QStringLiteral("voice_line_delete_audio_confirm"))->click();
  core::async::blockingWait(std::move(failed));
  EXPECT_TRUE(s.lastFeedback().startsWith(QStringLiteral("删除失败: ")));
  EXPECT_EQ(changed, 1);
}

TEST(ProjectCard, StatusProgressInfoAndActions) {
  VpPages s;
  // The bar is read in thousandths, so 500 goes with the text 50%. Splitting stands at 50, half of
  // the annotation at 300 and a ready project at 500, where synthesis begins. The last row has
  // zero chapters in total: its bar has to stay at 500, without a division by zero.
  const struct {
    ProjectStatus status;
    int total, processed, synthesized;
    int permille;  // -1: no bar
    const char* text;
    const char* chip;
  } cases[] = {  // a card in a scope reads its chip from the language's table
      {ProjectStatus::created, 3, 0, 0, -1, "", "已创建"},
      {ProjectStatus::completed, 3, 3, 3, -1, "", "已完成"},
      {ProjectStatus::failed, 3, 0, 0, 0, "0%", "失败"},
      {ProjectStatus::splitting, 0, 0, 0, 50, "正在拆分章节...", "拆分中"},
      {ProjectStatus::processing, 10, 5, 0, 300, "标注进度: 5/10 章", "标注中"},
      {ProjectStatus::ready, 4, 4, 0, 500, "50%", "就绪"},
      {ProjectStatus::synthesizing, 0, 0, 0, 500, "合成进度: 0/0 章", "合成中"},
  };
  for (const auto& c : cases) {
    VoiceProductionProject p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("红楼梦");
    p.status = c.status;
    p.totalChapters = c.total;
    p.processedChapters = c.processed;
    p.synthesizedChapters = c.synthesized;
    auto* card = s.place(new ProjectCard(p, {}, {}));
    auto* bar = card->findChild<QProgressBar*>(QStringLiteral("voice_project_progress"));
    // A bar that is missing and one that is hidden both count as -1, since the user sees no
    // difference.
    EXPECT_EQ(bar != nullptr && bar->isVisibleTo(card) ? bar->value() : -1, c.permille) << c.text;
    EXPECT_EQ(card->progressText(), QString::fromUtf8(c.text));
    EXPECT_TRUE(drawnTexts(card).contains(QString::fromUtf8(c.chip))) << c.chip;
    delete card;
  }

  VoiceProductionProject p;
  p.id = QStringLiteral("p9");
  p.name = QStringLiteral("城南旧事");
  p.sourceFileName = QStringLiteral("城南旧事.txt");
  // 1536 bytes divided by 1024 is 1.5, which the card shows as 1.5 KB.
  p.sourceFileSize = 1536;
  p.totalChapters = 3;
  p.errorMessage = QStringLiteral("拆分失败");
  int opens = 0;
  int deletes = 0;
  auto* card = s.place(new ProjectCard(p, [&] { ++opens; }, [&] { ++deletes; }));
  const QStringList texts = drawnTexts(card);
  for (const char* expected : {"城南旧事.txt", "1.5 KB", "3 章", "拆分失败"}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
  }
  EXPECT_EQ(card->actionsButton()->objectName(), core::debug::MCPDebugKeys::voiceProjectActions(QStringLiteral("p9")));
  card->actionsButton()->click();
  vpSpin();
  auto* menu = card->findChild<QMenu*>(QStringLiteral("voice_project_actions_menu"));
  ASSERT_NE(menu, nullptr);
  auto* remove = menu->findChild<QAction*>(core::debug::MCPDebugKeys::voiceProjectDeleteAction(QStringLiteral("p9")));
  ASSERT_NE(remove, nullptr);
  // The action is triggered directly, and the menu is closed by hand afterwards, as no click on
  // the menu does it here. The open counter must still be 0: using the actions button is not a
  // click on the card.
  remove->trigger();
  menu->close();
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(opens, 0);
  QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::keyClick(card, Qt::Key_Return);
  // One opening comes from the mouse click and one from the Return key, so the card can be used
  // without a mouse.
  EXPECT_EQ(opens, 2);
}

TEST(ImportRolesDialog, OffersTheOtherProjectsImportsTheChosenRolesAndTheListIsReadAgain) {
  VpPages s;
  VoiceProductionProject self;
  self.id = QStringLiteral("p1");
  self.name = QStringLiteral("本项目");
  VoiceProductionProject other;
  other.id = QStringLiteral("p2");
  other.name = QStringLiteral("城南旧事");
  s.gateway.projects = {self, other};
  s.gateway.roles[QStringLiteral("p2")] = {panelRole(QStringLiteral("英子"), 3), panelRole(QStringLiteral("宋妈"), 2)};
  // Stands in for a role list on screen. With p1's roles being listened to, the read that follows
  // the import takes place and can be counted.
  auto roles = s.container.listen(roleListProvider(QStringLiteral("p1")), [](const auto&) {});
  auto* host = s.place(new QWidget);
  vpSpin();
  // The project id is part of the counted text, so that reading p2's roles, which the dialog needs
  // for its choices, is not mixed up with reading p1's list again.
  const int reads = s.gateway.count(QStringLiteral("listRoles p1"));
  showImportRolesDialog(host, QStringLiteral("p1"));
  vpSpin(30);
  auto* dialog = vpTop<ImportRolesDialog>(QStringLiteral("voice_import_roles_dialog"));
  ASSERT_NE(dialog, nullptr);
  auto rows = dialog->findChildren<VpTapRow*>(QStringLiteral("voice_import_roles_project"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("城南旧事"));
  QTest::keyClick(rows[0], Qt::Key_Return);
  vpSpin(30);
  // Choosing a project ticks all its roles at once. The test then unticks 宋妈, which leaves one
  // role for the button's text and for the call.
  EXPECT_EQ(dialog->chosen(), (QStringList{"英子", "宋妈"}));
  for (auto* box : dialog->findChildren<QCheckBox*>(QStringLiteral("voice_import_roles_role"))) {
    if (box->isVisible() && box->text() == QStringLiteral("宋妈")) box->click();
  }
  vpSpin();
  EXPECT_EQ(dialog->importButton()->text(), QStringLiteral("导入 1 个角色"));
  for (auto* box : dialog->findChildren<QCheckBox*>(QStringLiteral("voice_import_roles_overwrite"))) {
    if (box->isVisible()) box->click();
  }
  // The first import fails and must leave the dialog open with its choices. The second click sends
  // the same choice without anything being ticked again.
  s.gateway.failing[QStringLiteral("importRolesFromProject")] = 1;
  dialog->importButton()->click();
  vpSpin(30);
  EXPECT_TRUE(s.lastFeedback().startsWith(QStringLiteral("导入失败: ")));
  EXPECT_TRUE(dialog->isVisible());
  QPointer<ImportRolesDialog> alive(dialog);
  dialog->importButton()->click();
  vpSpin(30);
  // The entry names the project that receives the roles first and the one they come from second,
  // and ends with the role that was left ticked.
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("importRolesFromProject p1 p2 1 英子")))
      << s.gateway.calls.join(u'\n').toStdString();
  EXPECT_EQ(s.lastFeedback(), QStringLiteral("成功导入 1 个角色"));
  EXPECT_TRUE(!alive || !alive->isVisible());
  EXPECT_EQ(s.gateway.count(QStringLiteral("listRoles p1")), reads + 1);
}

// Ticking a role shows the new choice on the rows there are: the box keeps the focus, the list
// its scroll, and every row stays the same widget.
TEST(ImportRolesDialog, TickingARoleKeepsTheRowsTheFocusAndTheScroll) {
  VpPages s;
  QApplication::setActiveWindow(&s.host);
  VoiceProductionProject other;
  other.id = QStringLiteral("p2");
  other.name = QStringLiteral("城南旧事");
  s.gateway.projects = {other};
  for (int i = 0; i < 40; ++i) s.gateway.roles[QStringLiteral("p2")].append(panelRole(QStringLiteral("角色%1").arg(i), 1));
  auto* host = s.place(new QWidget);
  showImportRolesDialog(host, QStringLiteral("p1"));
  vpSpin(30);
  auto* dialog = vpTop<ImportRolesDialog>(QStringLiteral("voice_import_roles_dialog"));
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(dialog->findChild<VpTapRow*>(QStringLiteral("voice_import_roles_project")), Qt::Key_Return);
  vpSpin(30);
  const auto boxes = dialog->findChildren<QCheckBox*>(QStringLiteral("voice_import_roles_role"));
  ASSERT_EQ(boxes.size(), 40);
  QScrollArea* scroll = nullptr;
  // Climbs from a check box to the nearest scroll area around it. The dialog may contain others,
  // and the position that matters is that of the list the boxes are in.
  for (auto* up = boxes.first()->parentWidget(); up != nullptr && scroll == nullptr; up = up->parentWidget()) {
    scroll = qobject_cast<QScrollArea*>(up);
  }
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // The raw list serves for comparing at the end, while these QPointers show whether a box was
  // deleted in between. Equal addresses alone would not prove that, since a new box could be given
  // the address of an old one.
  QList<QPointer<QCheckBox>> kept(boxes.begin(), boxes.end());
  QPointer<QCheckBox> last = boxes.last();
  // The last box is brought into view first and the position recorded afterwards. It must be above
  // 0, because a rebuilt list would start at 0 and the loss would otherwise not show.
  scroll->ensureWidgetVisible(last);
  const int at = scroll->verticalScrollBar()->value();
  ASSERT_GT(at, 0);
  last->setFocus(Qt::OtherFocusReason);
  // All 40 roles are ticked once the project is chosen, so Space on the last box unticks it and 39
  // remain. The box for all roles then brings the number back to 40.
  QTest::keyClick(last, Qt::Key_Space);
  vpSpin();
  ASSERT_FALSE(last.isNull());
  EXPECT_FALSE(last->isChecked());
  EXPECT_TRUE(last->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
  EXPECT_EQ(dialog->importButton()->text(), QStringLiteral("导入 39 个角色"));
  auto* all = dialog->findChild<QCheckBox*>(QStringLiteral("voice_import_roles_all"));
  all->click();
  vpSpin();
  EXPECT_EQ(dialog->chosen().size(), 40);
  EXPECT_TRUE(last->isChecked());
  for (const auto& box : kept) EXPECT_FALSE(box.isNull());
  EXPECT_EQ(dialog->findChildren<QCheckBox*>(QStringLiteral("voice_import_roles_role")), boxes);
}

// A new provider list fills the same drop-down: it keeps the focus and the chosen entry, and is
// named by its title.
TEST(AutoDetectRolesDialog, AReadProviderListKeepsTheDropDown) {
  VpPages s;
  QApplication::setActiveWindow(&s.host);
  agent::ProviderDetail first;
  first.providerId = QStringLiteral("llm-1");
  first.name = QStringLiteral("本地模型");
  s.providers = {first};
  auto* host = s.place(new QWidget);
  auto* dialog = new AutoDetectRolesDialog(host, QStringLiteral("p1"), QStringLiteral("c1"), std::nullopt, {});
  // The dialog is built directly, so it has to be given the host's scope before it opens; its
  // providers are found through that scope.
  core::widgets::shareScope(dialog, host);
  dialog->open();
  vpSpin(30);
  QPointer<QComboBox> combo = dialog->findChild<QComboBox*>(QStringLiteral("voice_auto_detect_provider"));
  ASSERT_TRUE(combo);
  ASSERT_TRUE(combo->isVisibleTo(dialog));
  EXPECT_EQ(combo->accessibleName(), vpTr(dialog, "novel.select_ai_provider", "选择 AI Provider"));
  combo->setFocus(Qt::OtherFocusReason);
  // Entry 0 is not a provider: two providers give a count of three below, so entry 1 is llm-1.
  // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
  // sent by hand.
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  EXPECT_TRUE(dialog->startButton()->isEnabled());

  agent::ProviderDetail second;
  second.providerId = QStringLiteral("llm-2");
  second.name = QStringLiteral("远程模型");
  // The new provider comes first, which moves llm-1 from entry 1 to entry 2. The selection has to
  // follow the provider's id; kept by index, it would switch to the new one unnoticed.
  s.providers = {second, first};
  s.container.invalidate(agent::llmProviderListProvider);
  vpSpin(30);
  ASSERT_FALSE(combo.isNull());
  EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("voice_auto_detect_provider")), combo.data());
  EXPECT_TRUE(combo->hasFocus());
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentData().toString(), QStringLiteral("llm-1"));

  s.providers = {};
  s.container.invalidate(agent::llmProviderListProvider);
  vpSpin(30);
  // With no provider left the drop-down is hidden, not deleted, and the notice takes its place.
  EXPECT_FALSE(combo->isVisibleTo(dialog));
  EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("voice_auto_detect_no_provider"))->isVisibleTo(dialog));
  delete dialog;
}

// Every screen that awaits the node agent, gone while its call is held; the call then fails.
struct HeldCall {
  const char* name;
  const char* operation;  // the call that is held
  // Opens the screen and starts the operation; the operation is then parked in the held call.
  std::function<std::pair<QPointer<QWidget>, QCoro::Task<void>>(VpPages&)> start;
  // The write belongs to a store that outlives the screen: its failure is still told.
  bool toldWithoutItsScreen = false;
};

QPushButton* visibleButton(const char* name) { return vpTop<QPushButton>(QString::fromLatin1(name)); }

// The entries rely on what the test below puts into the gateway: projects p1 and p2 with one role
// each, line l1 with audio, and the voice v-soft. The start of an entry must lead to exactly one
// call of its operation, as the test asserts before it removes the screen.
const HeldCall kHeldCalls[] = {
    {"role deletion", "deleteRole",
     [](VpPages& s) {
       auto* panel = s.place(new RoleManagerPanel(QStringLiteral("p1")));
       vpSpin(30);
       auto task = panel->confirmDelete(panelRole(QStringLiteral("贾母"), 1));
       vpSpin();
       visibleButton("voice_role_delete_confirm")->click();
       return std::pair{QPointer<QWidget>(panel), std::move(task)};
     }},
    {"voice binding", "upsertRole",
     [](VpPages& s) {
       auto* panel = s.place(new RoleManagerPanel(QStringLiteral("p1")));
       vpSpin(30);
       auto task = panel->pickVoice(panelRole(QStringLiteral("贾母"), 1));
       vpSpin(30);
       // The result is not looked at here. If the row were missing, no upsertRole would be made
       // and the count in the test would report it.
       pickVoiceRow(QStringLiteral("温柔女声"));
       return std::pair{QPointer<QWidget>(panel), std::move(task)};
     }},
    {"role profile", "upsertRole",
     [](VpPages& s) {
       auto* sheet = new RoleProfileSheet(&s.host, QStringLiteral("p1"), panelRole(QStringLiteral("贾母"), 1));
       core::widgets::shareScope(sheet, &s.host);
       sheet->open();
       // The elements of a braced list are evaluated from left to right, so the pointer to the
       // sheet is taken before the save begins.
       return std::pair{QPointer<QWidget>(sheet), sheet->saveProfile()};
     }},
    {"new chapter", "createChapter",
     [](VpPages& s) {
       auto* panel = s.place(new ChapterListPanel(QStringLiteral("p1"), {}));
       auto task = panel->addChapter();
       vpSpin();
       visibleButton("voice_chapter_add_confirm")->click();
       return std::pair{QPointer<QWidget>(panel), std::move(task)};
     }},
    {"line audio", "deleteLineAudio",
     [](VpPages& s) {
       auto* tile = s.place(new SelectableLineTile(tileLine("l1", LineStatus::completed, QStringLiteral("/a/l1.wav")), false, {}, {}));
       auto task = tile->confirmDeleteAudio();
       vpSpin();
       visibleButton("voice_line_delete_audio_confirm")->click();
       return std::pair{QPointer<QWidget>(tile), std::move(task)};
     }},
    {"synthesis", "synthesizeAll",
     [](VpPages& s) {
       auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
       vpSpin(30);
       return std::pair{QPointer<QWidget>(panel), panel->startSynthesis()};
     }},
    {"annotation", "processAllChapters",
     [](VpPages& s) {
       // The annotation dialog asks for a provider before it can start, so one has to be known
       // before the panel is placed.
       agent::ProviderDetail provider;
       provider.providerId = QStringLiteral("llm-1");
       provider.name = QStringLiteral("本地模型");
       s.providers = {provider};
       auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
       vpSpin(30);
       auto task = panel->processAll();
       vpSpin(30);
       auto* dialog = vpTop<AnnotateConfigDialog>(QStringLiteral("voice_annotate_dialog"));
       // Without the dialog or a provider to click, the task would stay suspended in the dialog
       // and the call would not be made; the test then stops at its count of the operation.
       if (dialog != nullptr && !dialog->providers.isEmpty()) {
         dialog->providers.front()->click();
         dialog->start->click();
       }
       return std::pair{QPointer<QWidget>(panel), std::move(task)};
     }},
    {"output folder", "updateProject",
     [](VpPages& s) {
       auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
       vpSpin(30);
       panel->setEditing(true);
       return std::pair{QPointer<QWidget>(panel), panel->saveOutputDir()};
     }},
    {"export", "exportProject",
     [](VpPages& s) {
       // The answer for the folder picker has to be set before the export begins, as the export
       // asks for the folder and then makes its call.
       s.pickedFolder = QStringLiteral("/out");
       auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
       vpSpin(30);
       return std::pair{QPointer<QWidget>(panel), panel->exportProject()};
     }},
    {"output language", "updateProject",
     [](VpPages& s) {
       auto* card = s.place(new LanguageSelectorCard(QStringLiteral("p1")));
       vpSpin(30);
       return std::pair{QPointer<QWidget>(card), card->choose(QStringLiteral("en-US"))};
     }},
    {"role import", "importRolesFromProject",
     [](VpPages& s) {
       auto* dialog = new ImportRolesDialog(&s.host, QStringLiteral("p1"));
       core::widgets::shareScope(dialog, &s.host);
       dialog->open();
       // The projects and the roles of p2 are read to the end before the import starts. These
       // waits can finish because the gateway holds back just the one operation named by the
       // entry.
       core::async::blockingWait(dialog->loadProjects());
       core::async::blockingWait(dialog->selectProject(QStringLiteral("p2")));
       return std::pair{QPointer<QWidget>(dialog), dialog->doImport()};
     }},
    {"new role", "upsertRole",
     [](VpPages& s) {
       auto* dialog = new AddRoleDialog(&s.host, QStringLiteral("p1"), QStringLiteral("英子"));
       core::widgets::shareScope(dialog, &s.host);
       dialog->open();
       return std::pair{QPointer<QWidget>(dialog), dialog->save()};
     }},
    {"role detection", "listRoles",
     [](VpPages& s) {
       auto* dialog = new AutoDetectRolesDialog(&s.host, QStringLiteral("p1"), QStringLiteral("c1"), std::nullopt, {});
       core::widgets::shareScope(dialog, &s.host);
       dialog->open();
       vpSpin();
       // The provider is chosen directly and not through the drop-down. What is held is the read
       // of the roles, and the count of 1 in the test also shows that opening the dialog does not
       // read them.
       dialog->chooseProvider(QStringLiteral("llm-1"));
       return std::pair{QPointer<QWidget>(dialog), dialog->run()};
     }},
    {"chapter text", "importChapterText",
     [](VpPages& s) {
       auto* dialog = new ImportChapterTextDialog(&s.host, QStringLiteral("p1"), QStringLiteral("c1"), {});
       core::widgets::shareScope(dialog, &s.host);
       dialog->open();
       dialog->text->setPlainText(QStringLiteral("第一段"));
       return std::pair{QPointer<QWidget>(dialog), dialog->doImport()};
     }},
    {"line edit", "updateLine",
     [](VpPages& s) {
       auto* tile = s.place(new LineEditorTile(tileLine("l1", LineStatus::pending, QString()), QStringLiteral("p1"), {}, {}));
       tile->setEditing(true);
       tile->text->setPlainText(QStringLiteral("改过的台词"));
       return std::pair{QPointer<QWidget>(tile), tile->save()};
     }},
    {"line voice", "updateLine",
     [](VpPages& s) {
       auto* tile = s.place(new LineEditorTile(tileLine("l1", LineStatus::pending, QString()), QStringLiteral("p1"), {}, {}));
       return std::pair{QPointer<QWidget>(tile), tile->saveTts({.speed = 1.2})};
     },
     true},
    {"quick insert", "insertLine",
     [](VpPages& s) {
       auto* bar = s.place(new QuickInsertBar(QStringLiteral("p1"), QStringLiteral("c1"), {}, {}, {}));
       return std::pair{QPointer<QWidget>(bar), bar->submit(QStringLiteral("新的一句"))};
     }},
    {"batch assignment", "batchAssignRole",
     [](VpPages& s) {
       auto* page = s.place(new ChapterEditorPage(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("第一回")));
       vpSpin(30);
       // The assignment works on the selected lines, so one is selected after the spin that loads
       // the chapter's lines.
       page->setSelected(QStringLiteral("l1"), true);
       return std::pair{QPointer<QWidget>(page), page->batchAssign(QStringLiteral("贾母"))};
     }},
    {"project deletion", "deleteProject",
     [](VpPages& s) {
       auto* page = s.place(new VoiceProductionPage);
       vpSpin(30);
       auto task = page->confirmDelete(s.gateway.projects[0]);
       vpSpin();
       // The confirmation has a field for the project's name. The text has to match the name the
       // test gives to p1.
       vpTop<QLineEdit>(QStringLiteral("voice_project_delete_name_p1"))->setText(QStringLiteral("红楼梦"));
       visibleButton("voice_project_delete_confirm_p1")->click();
       // confirmDelete yields a bool while the table needs a task without a value. The task is
       // passed to the small coroutine as a parameter because parameters are moved into its frame;
       // a capture would live in the temporary lambda and be gone when the coroutine resumes.
       return std::pair{QPointer<QWidget>(page), [](QCoro::Task<bool> t) -> QCoro::Task<void> { (void)co_await std::move(t); }(
                                                    std::move(task))};
     }},
};

TEST(VoiceProductionLifetimes, AScreenGoneWhileItsCallIsHeldIsNotTouchedWhenTheCallFails) {
  for (const auto& held : kHeldCalls) {
    SCOPED_TRACE(held.name);
    // Each entry gets its own pages and gateway, so calls, feedback and armed failures do not
    // carry over from one to the next.
    VpPages s;
    VoiceProductionProject project;
    project.id = QStringLiteral("p1");
    project.name = QStringLiteral("红楼梦");
    project.status = ProjectStatus::completed;
    VoiceProductionProject other;
    other.id = QStringLiteral("p2");
    s.gateway.projects = {project, other};
    s.gateway.roles[QStringLiteral("p1")] = {panelRole(QStringLiteral("贾母"), 1)};
    s.gateway.roles[QStringLiteral("p2")] = {panelRole(QStringLiteral("英子"), 1)};
    s.gateway.lines[QStringLiteral("c1")] = {tileLine("l1", LineStatus::completed, QStringLiteral("/a/l1.wav"))};
    s.gateway.capabilities.available = true;
    s.gateway.capabilities.voices = {voice("v-soft", "温柔女声", "female")};
    s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
    vpSpin();
    const QString operation = QString::fromLatin1(held.operation);
    auto hold = std::make_shared<core::async::Completer<void>>();
    // Every gateway call passes through this hook, and just the held operation waits while the
    // others go on. The completer and the name are handed over as parameters, which are copied
    // into the coroutine's frame and so last as long as the suspended call.
    s.gateway.before = core::async::bindFrame(
        [](auto hold, auto operation, QString op) -> QCoro::Task<void> {
          if (op == operation) co_await hold->wait();
        },
        hold, operation);
    auto [screen, task] = held.start(s);
    vpSpin();
    ASSERT_TRUE(screen);
    // Proves that the operation really is parked before the screen is deleted. If it had not been
    // reached, the rest would pass without testing anything.
    ASSERT_EQ(s.gateway.count(operation), 1) << s.gateway.calls.join(u'\n').toStdString();
    const auto feedbackBefore = s.feedback.size();
    // Deletes the screen while its coroutine is suspended in the call. Whatever that coroutine
    // does on resuming must not use the widget's members.
    delete screen.data();
    // The failure is armed while the call is parked and takes effect once the call is released, so
    // the error arrives at a screen that no longer exists.
    s.gateway.failing[operation] = 1;
    hold->complete();
    // The task has to come to an end even though its screen is gone; if it stayed suspended, this
    // wait would not return.
    core::async::blockingWait(std::move(task));
    vpSpin();
    // A screen that is gone reports nothing, so the number of messages stays the same. The
    // exception is the entry marked as told without its screen, which adds exactly one.
    EXPECT_EQ(s.feedback.size(), feedbackBefore + (held.toldWithoutItsScreen ? 1 : 0)) << s.lastFeedback().toStdString();
    EXPECT_EQ(s.gateway.count(operation), 1);
  }
}

// A dialog that saves, opened from a page of its window: how it opens under its owner and is
// filled, how its save is pressed, the call the save waits in, and what it must still show when
// the save failed.
struct SavingDialog {
  const char* name;
  const char* operation;
  std::function<QDialog*(VpPages&, QWidget* owner)> openAndFill;
  std::function<void(QDialog*)> save;
  std::function<void(QDialog*)> keptValues;
};

// The three functions of an entry belong together: save and keptValues cast the dialog to the
// class that openAndFill has opened. An opener that finds no dialog returns null, and the test
// stops there before it casts.
const SavingDialog kSavingDialogs[] = {
    {"new role", "upsertRole",
     [](VpPages&, QWidget* owner) -> QDialog* {
       (void)showAddRoleDialog(owner, QStringLiteral("p1"), QStringLiteral("英子"));
       vpSpin();
       auto* dialog = vpTop<AddRoleDialog>(QStringLiteral("voice_add_role_dialog"));
       if (dialog != nullptr) dialog->description->setText(QStringLiteral("爽朗"));
       return dialog;
     },
     [](QDialog* d) { static_cast<AddRoleDialog*>(d)->create->click(); },
     [](QDialog* d) {
       auto* dialog = static_cast<AddRoleDialog*>(d);
       EXPECT_EQ(dialog->name->text(), QStringLiteral("英子"));
       EXPECT_EQ(dialog->description->text(), QStringLiteral("爽朗"));
       // This dialog shows the failure inside itself, so the error text is checked along with the
       // two fields.
       EXPECT_FALSE(dialog->errorText().isEmpty());
     }},
    {"role import", "importRolesFromProject",
     [](VpPages&, QWidget* owner) -> QDialog* {
       showImportRolesDialog(owner, QStringLiteral("p1"));
       vpSpin();
       auto* dialog = vpTop<ImportRolesDialog>(QStringLiteral("voice_import_roles_dialog"));
       // Choosing the project is awaited, so its roles are read and ticked before the import is
       // clicked. As p2 has a single role, the choice kept after a failure is 英子 alone.
       if (dialog != nullptr) core::async::blockingWait(dialog->selectProject(QStringLiteral("p2")));
       return dialog;
     },
     [](QDialog* d) { static_cast<ImportRolesDialog*>(d)->importButton()->click(); },
     [](QDialog* d) {
       auto* dialog = static_cast<ImportRolesDialog*>(d);
       EXPECT_EQ(dialog->chosen(), QStringList{QStringLiteral("英子")});
       EXPECT_TRUE(dialog->importButton()->isEnabled());
     }},
    {"chapter text", "importChapterText",
     [](VpPages&, QWidget* owner) -> QDialog* {
       openImportChapterTextDialog(owner, QStringLiteral("p1"), QStringLiteral("c1"), {});
       vpSpin();
       auto* dialog = vpTop<ImportChapterTextDialog>(QStringLiteral("voice_import_text_dialog"));
       if (dialog != nullptr) dialog->text->setPlainText(QStringLiteral("第一段"));
       return dialog;
     },
     [](QDialog* d) { static_cast<ImportChapterTextDialog*>(d)->import->click(); },
     [](QDialog* d) {
       auto* dialog = static_cast<ImportChapterTextDialog*>(d);
       EXPECT_EQ(dialog->text->toPlainText(), QStringLiteral("第一段"));
       EXPECT_TRUE(dialog->import->isEnabled());
     }},
    {"role profile", "upsertRole",
     [](VpPages&, QWidget* owner) -> QDialog* {
       showRoleProfileSheet(owner, QStringLiteral("p1"), panelRole(QStringLiteral("贾母"), 1));
       vpSpin();
       auto* sheet = vpTop<RoleProfileSheet>(QStringLiteral("voice_role_profile_sheet"));
       if (sheet != nullptr) sheet->description->setPlainText(QStringLiteral("慈祥"));
       return sheet;
     },
     [](QDialog* d) { static_cast<RoleProfileSheet*>(d)->save->click(); },
     [](QDialog* d) {
       auto* sheet = static_cast<RoleProfileSheet*>(d);
       EXPECT_EQ(sheet->description->toPlainText(), QStringLiteral("慈祥"));
       EXPECT_TRUE(sheet->save->isEnabled());
     }},
    {"new project", "createProject",
     [](VpPages&, QWidget* owner) -> QDialog* {
       auto* dialog = openCreateProjectDialog(owner);
       vpSpin();
       // The form is switched to manual, so that a name is enough to create the project. Both the
       // name and the mode have to survive a failed save.
       dialog->form()->setManual(true);
       dialog->form()->name->setText(QStringLiteral("边城"));
       return dialog;
     },
     [](QDialog* d) { static_cast<CreateProjectDialog*>(d)->form()->create->click(); },
     [](QDialog* d) {
       auto* form = static_cast<CreateProjectDialog*>(d)->form();
       EXPECT_EQ(form->name->text(), QStringLiteral("边城"));
       EXPECT_TRUE(form->manual());
       EXPECT_TRUE(form->create->isEnabled());
     }},
};

// Each dialog that saves, held in its call: Escape, a click outside, the window's close and a
// reject leave it as it is; then its page closes (the dialog stays above the window) or its whole
// window closes (the dialog goes with it), and the answer comes, kept or failed. Nothing resumes
// into what went; a dialog that stays closes on a kept save and keeps its values on a failure.
TEST(VoiceProductionLifetimes, ADialogWhoseOwnerClosedDuringItsHeldSaveTakesTheAnswerSafely) {
  for (const auto& saving : kSavingDialogs) {
    // Five dialogs, two ways of closing and two answers make twenty runs. Each builds its own
    // pages, window and held call, as the window does not survive its run.
    for (const bool windowClosed : {false, true}) {
      for (const bool failed : {false, true}) {
        SCOPED_TRACE(::testing::Message() << saving.name << (windowClosed ? ", window closed" : ", page closed")
                                          << (failed ? ", failed" : ", kept"));
        VpPages s;
        VoiceProductionProject project;
        project.id = QStringLiteral("p1");
        project.name = QStringLiteral("红楼梦");
        VoiceProductionProject other;
        other.id = QStringLiteral("p2");
        other.name = QStringLiteral("城南旧事");
        s.gateway.projects = {project, other};
        s.gateway.roles[QStringLiteral("p1")] = {panelRole(QStringLiteral("贾母"), 1)};
        s.gateway.roles[QStringLiteral("p2")] = {panelRole(QStringLiteral("英子"), 1)};
        const QString operation = QString::fromLatin1(saving.operation);
        auto hold = std::make_shared<core::async::Completer<void>>();
        s.gateway.before = core::async::bindFrame(
            [](auto hold, auto operation, QString op) -> QCoro::Task<void> {
              if (op == operation) co_await hold->wait();
            },
            hold, operation);
        // A window of its own is used and not the host of the pages, because it may be closed
        // during the run. The scope is attached to it so that the dialogs opened from the owner
        // find their providers.
        auto* window = new QWidget;
        window->resize(1000, 700);
        core::state::attachScope(*window, s.container);
        QPointer<QWidget> owner = new QWidget(window);
        window->show();
        vpSpin();

        // Held as a QPointer because the dialog may be deleted in any of the later steps, along
        // with its window or after a successful save.
        QPointer<QDialog> dialog = saving.openAndFill(s, owner);
        ASSERT_TRUE(dialog);
        saving.save(dialog);
        vpSpin();
        ASSERT_EQ(s.gateway.count(operation), 1) << s.gateway.calls.join(u'\n').toStdString();
        // Tries the ways of dismissing a dialog and returns those that ended it. None may do so
        // while the save is under way, as the answer would then have no dialog to go to.
        EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
        ASSERT_TRUE(dialog);

        deskui_testing::closeOwner(windowClosed, window, owner);
        vpSpin();
        // The dialog has to be gone exactly when its whole window was closed; with just the page
        // closed it must still exist.
        EXPECT_EQ(bool(dialog), !windowClosed);
        const auto toldBefore = s.feedback.size();
        // Set after the owner is gone and before the call is released, so one held call can end
        // either way. Without it the released call succeeds.
        if (failed) s.gateway.failing[operation] = 1;
        hold->complete();
        vpSpin();
        EXPECT_EQ(s.gateway.count(operation), 1);
        // With the window gone, a saved and a failed answer must both stay silent. In the case not
        // named here, page closed and save kept, the dialog closes by itself, and the check after
        // these branches covers it.
        if (windowClosed) {
          EXPECT_EQ(s.feedback.size(), toldBefore) << s.lastFeedback().toStdString();
        } else if (failed) {
          ASSERT_TRUE(dialog) << "a failed save keeps the dialog";
          EXPECT_TRUE(dialog->isVisible());
          saving.keptValues(dialog);
          // With the save over, the dialog can be dismissed again, and rejecting it leads to the
          // common check below that no dialog is left on screen.
          dialog->reject();
          vpSpin();
        }
        EXPECT_FALSE(dialog && dialog->isVisible());
        delete window;
      }
    }
  }
}

}  // namespace
}  // namespace features::voice_production
