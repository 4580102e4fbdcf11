/*
 * Checks the built widget trees by object name: how many tags a list holds, whether the overflow
 * chip exists, and what a tag shows for an id without emoji or translation.
 */
#include "features/knowledge/bases/presentation/categories/category_tag_widgets.h"
#include "features/knowledge/bases/presentation/categories/category_label_helper.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace features::knowledge_base {
namespace {

// The first n sample ids; n above 7 still gives the seven there are.
QStringList ids(int n) {
  const QStringList all{"finance", "legal", "contract", "technical", "research", "medical", "education"};
  return all.mid(0, n);
}

// Direct children only: the tags must be parented to the list itself, and widgets nested inside a
// tag are not counted.
int tagCount(const QWidget* list) {
  return static_cast<int>(list->findChildren<QWidget*>(QStringLiteral("categoryTag"), Qt::FindDirectChildrenOnly).size());
}

TEST(CategoryTagWidgets, SmallListShowsFiveTagsAndOverflowChip) {
  QWidget context;
  // The builders return widgets without a parent, so the test has to own them.
  std::unique_ptr<QWidget> seven(CategoryLabelHelper::buildSmallTagList(&context, ids(7)));
  EXPECT_EQ(tagCount(seven.get()), 5);
  auto* chip = seven->findChild<QLabel*>(QStringLiteral("overflowChip"));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->text(), QStringLiteral("+2"));

  std::unique_ptr<QWidget> five(CategoryTagWidgets::buildSmallTagList(&context, ids(5)));
  EXPECT_EQ(tagCount(five.get()), 5);
  // With nothing left over the chip must be absent, not just hidden or empty.
  EXPECT_EQ(five->findChild<QLabel*>(QStringLiteral("overflowChip")), nullptr);

  std::unique_ptr<QWidget> medium(CategoryTagWidgets::buildMediumTagList(&context, ids(7)));
  EXPECT_EQ(tagCount(medium.get()), 7);
}

TEST(CategoryTagWidgets, UnknownIdWithoutTextsShowsLabelEmojiAndRawId) {
  QWidget context;
  // `texts` is left at its default of no table, so the name falls back to the id.
  std::unique_ptr<QWidget> tag(CategoryTagWidgets::buildSmallTag(&context, QStringLiteral("weird_id")));
  EXPECT_EQ(tag->findChild<QLabel*>(QStringLiteral("categoryEmoji"))->text(), QStringLiteral("🏷️"));
  EXPECT_EQ(tag->findChild<QLabel*>(QStringLiteral("categoryName"))->text(), QStringLiteral("weird_id"));
}

}  // namespace
}  // namespace features::knowledge_base
