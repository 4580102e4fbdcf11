/*
 * Checks ToolHub from the outside: catalogues and queries go in, and the resulting cards, texts,
 * visibility, focus and signals are compared. The fixture puts a hub with three cards in two
 * sections into a shown, active window, and its tests then change the query, the catalogue or the
 * focus. The last test builds its own hub with a section factory, so that RecordingSection can
 * note what the hub passes to its sections. Widget identity matters throughout: pointers taken
 * before a change are compared with what the hub returns after it.
 */
#include "core/widgets/tool_hub.h"

#include "core/widgets/tool_catalog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

// The suffix goes onto the hub title, the search hint and the category and tool titles, but not
// onto keys, descriptions, badges or object names. A call with " neu" therefore describes the same
// tools under new titles, "Split neu" for "Split", which lets a test tell updated widgets from
// rebuilt ones.
ToolHubCatalog sampleCatalog(const QString& suffix = {}) {
  return {QStringLiteral("Tools") + suffix,
          QStringLiteral("Search tools") + suffix,
          {{QStringLiteral("pdf"),
            QStringLiteral("PDF") + suffix,
            QStringLiteral("picture_as_pdf"),
            0xFFE53935,
            {{QStringLiteral("merge"), QStringLiteral("merge"), QStringLiteral("Merge") + suffix,
              QStringLiteral("Join files"), {}, {}, QStringLiteral("hub_tool_merge")},
             {QStringLiteral("split"), QStringLiteral("call_split"), QStringLiteral("Split") + suffix,
              QStringLiteral("Cut into parts"), QStringLiteral("Full"), QStringLiteral("Cut into parts · Full"),
              QStringLiteral("hub_tool_split")}}},
           {QStringLiteral("text"),
            QStringLiteral("Text") + suffix,
            QStringLiteral("text_fields"),
            0xFF1E88E5,
            {{QStringLiteral("diff"), QStringLiteral("compare_arrows"), QStringLiteral("Compare") + suffix,
              QStringLiteral("Two texts side by side"), {}, {}, QStringLiteral("hub_tool_diff")}}}}};
}

class ToolHubTest : public ::testing::Test {
 protected:
  ToolHubTest() {
    auto* column = new QVBoxLayout(&window);
    hub = new ToolHub({.name = QStringLiteral("hub"), .searchName = QStringLiteral("hub_search")}, &window);
    column->addWidget(hub);
    hub->setCatalog(sampleCatalog());
    window.resize(900, 700);
    window.show();
    // Keyboard focus needs an active window, so the hasFocus() checks and the Tab test depend on
    // the window being shown and activated, and its events processed, before a test body starts.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }
  // Keys come back in the fixed order merge, split, diff, whatever the layout does. The result of
  // card() is used without a null check, so call this only while the catalogue holds all three
  // tools.
  QStringList shownKeys() const {
    QStringList keys;
    for (const char* key : {"merge", "split", "diff"}) {
      // isVisibleTo(hub) also turns false when a widget between the card and the hub is hidden, so
      // a card inside a hidden section counts as not shown.
      if (hub->card(QString::fromLatin1(key))->isVisibleTo(hub)) keys.append(QString::fromLatin1(key));
    }
    return keys;
  }

  QWidget window;
  ToolHub* hub = nullptr;
};

TEST_F(ToolHubTest, TypingFiltersTheSameCardsAndASectionWithoutMatchesHides) {
  // Taken before any typing, so the comparison after the loop shows that filtering hides and shows
  // these cards and does not build new ones.
  const QList<ToolCard*> cards{hub->card("merge"), hub->card("split"), hub->card("diff")};
  QSignalSpy edited(hub, &ToolHub::queryEdited);
  const struct {
    const char* typed;
    QStringList shown;
    bool textSection;
  } cases[] = {
      {"", {"merge", "split", "diff"}, true},
      {"  PDF ", {"merge", "split"}, false},  // a category title matching keeps its whole section
      {"parts", {"split"}, false},            // through a description
      {"compare", {"diff"}, true},
      {"merge_pdf", {}, false},               // keys are never searched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    hub->searchField()->field()->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(shownKeys(), c.shown);
    EXPECT_EQ(hub->findChild<QWidget*>("hub_section_2")->isVisibleTo(hub), c.textSection);
    // Nothing shown says so rather than leaving the page blank.
    EXPECT_EQ(hub->findChild<QWidget*>("hub_no_match")->isVisibleTo(hub), c.shown.isEmpty());
  }
  // Five cases give four signals: the field starts out empty, so setting "" in the first case
  // changes nothing and is not reported as an edit.
  EXPECT_EQ(edited.count(), 4);
  EXPECT_EQ((QList<ToolCard*>{hub->card("merge"), hub->card("split"), hub->card("diff")}), cards);
  EXPECT_EQ(hub->findChildren<ToolCard*>().size(), 3);

  // A query kept outside the hub shows in its field and filters the same way.
  hub->setQuery(QStringLiteral("join"));
  EXPECT_EQ(hub->searchField()->field()->text(), QStringLiteral("join"));
  // The match is merge's description, "Join files", found in spite of its capital letter.
  EXPECT_EQ(shownKeys(), QStringList{"merge"});
}

TEST_F(ToolHubTest, ANewCatalogueSetsItsTextsOnTheSameCardsKeepingFocus) {
  // A QPointer turns null when its widget is destroyed. Had the hub rebuilt its cards, the test
  // would stop at ASSERT_TRUE(split) instead of reading a deleted card.
  QPointer<ToolCard> split = hub->card("split");
  split->setFocus();

  ToolHubCatalog next = sampleCatalog(QStringLiteral(" neu"));
  // Index 1 is split, whose badge "Full" gets replaced; index 0 is merge, which had none and gains
  // one. Both ways of changing a badge are covered.
  next.categories[0].tools[1].badge = QStringLiteral("Pro");
  next.categories[0].tools[1].accessibleDescription = QStringLiteral("Cut into parts · Pro");
  next.categories[0].tools[0].badge = QStringLiteral("NEW");
  hub->setCatalog(next);

  ASSERT_TRUE(split);
  EXPECT_EQ(hub->card("split"), split.data());
  EXPECT_EQ(split->title(), QStringLiteral("Split neu"));
  EXPECT_EQ(split->accessibleName(), QStringLiteral("Split neu"));
  EXPECT_EQ(split->badge(), QStringLiteral("Pro"));
  EXPECT_EQ(split->accessibleDescription(), QStringLiteral("Cut into parts · Pro"));
  EXPECT_EQ(hub->card("merge")->badge(), QStringLiteral("NEW"));
  EXPECT_EQ(hub->title()->text(), QStringLiteral("Tools neu"));
  EXPECT_EQ(hub->searchField()->field()->placeholderText(), QStringLiteral("Search tools neu"));
  EXPECT_EQ(hub->findChild<ToolSection*>("hub_section_1")->title(), QStringLiteral("PDF neu"));
  EXPECT_TRUE(split->hasFocus());
  EXPECT_EQ(hub->findChildren<ToolCard*>().size(), 3);

  // A query is matched against the texts now shown.
  hub->setQuery(QStringLiteral("neu"));
  EXPECT_EQ(shownKeys(), (QStringList{"merge", "split", "diff"}));
  // The query "neu" stays in force when the catalogue is replaced. The plain titles no longer
  // contain it, so no card is left showing.
  hub->setCatalog(sampleCatalog());
  EXPECT_TRUE(shownKeys().isEmpty());
}

TEST_F(ToolHubTest, ANewToolGetsACardWhileTheOthersKeepTheirsAndTheFocus) {
  QPointer<ToolCard> diff = hub->card("diff");
  QPointer<ToolCard> merge = hub->card("merge");
  diff->setFocus();
  ToolHubCatalog next = sampleCatalog();
  next.categories[1].tools.append({QStringLiteral("stats"), QStringLiteral("analytics"), QStringLiteral("Stats"),
                                   QStringLiteral("Words and lines"), {}, {}, QStringLiteral("hub_tool_stats")});
  // This drops merge and moves split from index 1 to 0. A hub that matched cards by position would
  // give merge's card to split, and the merge pointer checked below would not turn null.
  next.categories[0].tools.removeFirst();
  hub->setCatalog(next);
  QApplication::processEvents();
  // processEvents() does not carry out deleteLater() requests made outside a running event loop,
  // so they are sent explicitly. Otherwise a dropped card could still exist when the pointer and
  // the number of children are checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ASSERT_NE(hub->card("stats"), nullptr);
  EXPECT_EQ(hub->card("stats")->objectName(), QStringLiteral("hub_tool_stats"));
  EXPECT_TRUE(hub->card("stats")->isVisibleTo(hub));
  EXPECT_EQ(hub->card("diff"), diff.data());
  EXPECT_TRUE(diff && diff->isVisibleTo(hub) && diff->hasFocus());
  EXPECT_FALSE(merge);  // gone with its tool
  EXPECT_EQ(hub->card("merge"), nullptr);
  // Split, diff and the new stats: one card gone, one added.
  EXPECT_EQ(hub->findChildren<ToolCard*>().size(), 3);
}

TEST_F(ToolHubTest, TheKeyboardReachesEveryCardInOrderAndOpensIt) {
  QSignalSpy activated(hub, &ToolHub::toolActivated);
  hub->searchField()->field()->setFocus();
  QStringList reached;
  // Eight Tabs leave room for focus stops that are not cards, and the bound ends the loop if some
  // card can't be reached.
  for (int step = 0; step < 8 && reached.size() < 3; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (auto* card = qobject_cast<ToolCard*>(QApplication::focusWidget())) {
      // A card that is neither merge nor split is noted as diff, which holds because the fixture's
      // catalogue has just these three tools.
      reached.append(hub->card("merge") == card ? "merge" : hub->card("split") == card ? "split" : "diff");
      QTest::keyClick(card, Qt::Key_Space);
    }
  }
  EXPECT_EQ(reached, (QStringList{"merge", "split", "diff"}));
  ASSERT_EQ(activated.count(), 3);
  // The signal's first argument is the tool's key, so the third activation belongs to the third
  // card reached.
  EXPECT_EQ(activated[2][0].toString(), QStringLiteral("diff"));
}

// A hub's own section view: it records what the hub hands it.
class RecordingSection final : public ToolHubSection {
 public:
  RecordingSection(const ToolHubCategory& category, QWidget* parent) : ToolHubSection(parent), category_(category) {
    setFixedHeight(40);
  }
  void showCategory(const ToolHubCategory& category) override { category_ = category; }
  // An empty query shows the section. Otherwise one tool title containing the query is enough,
  // compared with case and without trimming: "Compare" keeps the text section, while "Merge" and
  // "Split" do not contain it and the PDF section hides.
  void filter(const QString& query) override {
    queries.append(query);
    bool any = query.isEmpty();
    for (const ToolHubTool& tool : category_.tools) any = any || tool.title.contains(query);
    setVisible(any);
  }
  [[nodiscard]] const ToolHubCategory& category() const { return category_; }
  QStringList queries;

 private:
  ToolHubCategory category_;
};

TEST(ToolHubOwnSections, TheyFollowTheQueryAsTypedKeepTheirPlaceAndOnlyShownOnesStandApart) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  int built = 0;
  auto* hub = new ToolHub({.name = QStringLiteral("own"),
                           .search = false,
                           .bodyMargins = {0, 0, 0, 0},
                           .hiddenSectionsKeepGap = false,
                           .section = [&built](const ToolHubCategory& category, QWidget* parent) -> ToolHubSection* {
                             // Counting the factory calls separates reuse from rebuilding: two
                             // categories give 2, and the number has to stay there after the
                             // second catalogue.
                             ++built;
                             return new RecordingSection(category, parent);
                           }},
                          &window);
  column->addWidget(hub);
  auto* lead = new QLabel(QStringLiteral("lead"));
  lead->setFixedHeight(30);
  hub->addLead(lead);
  hub->setCatalog(sampleCatalog());
  window.resize(600, 500);
  window.show();
  QApplication::processEvents();

  auto* first = hub->findChild<RecordingSection*>("own_section_1");
  auto* second = hub->findChild<RecordingSection*>("own_section_2");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(hub->searchField(), nullptr);
  EXPECT_EQ(hub->card("merge"), nullptr);
  EXPECT_EQ(lead->parentWidget(), hub->searchScope());
  EXPECT_EQ(first->mapTo(hub->searchScope(), QPoint()).y(), 30);  // the lead stands above the sections
  // The lead takes 30, the first section its fixed 40 and the gap between sections 32, so the
  // second starts at 102.
  EXPECT_EQ(second->mapTo(hub->searchScope(), QPoint()).y(), 30 + 40 + 32);

  hub->setQuery(QStringLiteral(" Compare"));
  hub->setQuery(QStringLiteral("Compare"));
  QApplication::processEvents();
  // Only the last two entries are compared, since the section may have been filtered before. A hub
  // that trimmed the query first could not deliver " Compare" with its space.
  EXPECT_EQ(second->queries.mid(second->queries.size() - 2), (QStringList{" Compare", "Compare"}));
  EXPECT_FALSE(first->isVisibleTo(hub));
  // The hidden section leaves no gap.
  EXPECT_EQ(second->mapTo(hub->searchScope(), QPoint()).y(), 30);

  // A new language: the same views get the new texts and are filtered by them.
  hub->setCatalog(sampleCatalog(QStringLiteral(" neu")));
  EXPECT_EQ(built, 2);
  EXPECT_EQ(hub->findChild<RecordingSection*>("own_section_1"), first);
  EXPECT_EQ(first->category().title, QStringLiteral("PDF neu"));
  EXPECT_EQ(second->queries.last(), QStringLiteral("Compare"));
}

}  // namespace
}  // namespace core::widgets
