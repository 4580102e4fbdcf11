/*
 * Checks the catalogue as plain data, without building a widget: its sizes and distinct ids, and
 * which cards a typed query finds. The helper feeds the fallback texts to the matcher, so the
 * results do not depend on a language table.
 */
#include "features/tools/document/presentation/pages/hub/document_tools_catalog.h"

#include "core/widgets/tool_catalog.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

// The tool ids shown for a query typed as is, with the fallback texts, section by section.
QList<QStringList> visibleDocumentToolIds(const QString& typed) {
  // The matcher is given a trimmed, lower-case query, so "  PDF " and "pdf" both arrive as "pdf",
  // and three spaces arrive as an empty query that finds all cards.
  const QString query = typed.trimmed().toLower();
  QList<QStringList> sections;
  for (const auto& section : documentToolCatalog()) {
    QStringList ids;
    for (const auto& card : section.cards) {
      if (core::widgets::toolMatchesQuery(query, section.titleFallback, card.titleFallback, card.descriptionFallback)) {
        ids.append(card.toolId);
      }
    }
    // A section without a match still adds an empty list, so positions agree with the catalogue
    // and shown[7] is the general section.
    sections.append(ids);
  }
  return sections;
}

int countOf(const QList<QStringList>& sections) {
  int n = 0;
  for (const auto& s : sections) n += int(s.size());
  return n;
}

TEST(DocumentToolsCatalogTest, EightSectionsHoldThirtyEightDistinctTools) {
  const auto& catalog = documentToolCatalog();
  // Stops the test on a mismatch, because the checks below index into the sections.
  ASSERT_EQ(catalog.size(), 8);
  QList<int> sizes;
  QSet<QString> ids;
  for (const auto& section : catalog) {
    sizes.append(int(section.cards.size()));
    for (const auto& card : section.cards) ids.insert(card.toolId);
  }
  // The sizes add up to 38, so a set of 38 ids means none is repeated.
  EXPECT_EQ(sizes, (QList<int>{13, 5, 2, 2, 3, 3, 7, 3}));
  EXPECT_EQ(ids.size(), 38);
  // Title keys are fixed per card, not made from the id.
  EXPECT_EQ(catalog[5].cards[1].titleKey, "document_tools.document_stats");
  EXPECT_EQ(catalog[1].cards[4].titleKey, "document_tools.extract_images");
}

TEST(DocumentToolsCatalogTest, SearchMatchesSectionTitlesThenCardTextsNeverIds) {
  EXPECT_EQ(countOf(visibleDocumentToolIds("   ")), 38);

  for (const QString& typed : {QStringLiteral("pdf"), QStringLiteral("  PDF ")}) {
    SCOPED_TRACE(typed.toStdString());
    const auto shown = visibleDocumentToolIds(typed);
    // The card extract_pdf_pages has no "PDF" in its own texts and is found through the section
    // title alone.
    EXPECT_EQ(shown[0].size(), 13);  // the section title "PDF 处理" matches
    EXPECT_EQ(shown[1], QStringList{"word_to_pdf"});
    EXPECT_EQ(shown[2], QStringList{"excel_to_pdf"});
    EXPECT_EQ(shown[3], QStringList{"ppt_to_pdf"});
    EXPECT_EQ(shown[4], QStringList{"md_to_pdf"});
    EXPECT_TRUE(shown[5].isEmpty());
    EXPECT_TRUE(shown[6].isEmpty());
    EXPECT_EQ(shown[7], QStringList{"doc_preview"});
  }

  const auto md5 = visibleDocumentToolIds("MD5");
  EXPECT_EQ(countOf(md5), 1);
  EXPECT_EQ(md5[6], QStringList{"file_hash"});  // through its description

  EXPECT_EQ(countOf(visibleDocumentToolIds("merge_pdf")), 0);
  EXPECT_EQ(countOf(visibleDocumentToolIds("no such tool")), 0);
}

}  // namespace
}  // namespace features::document_tools
