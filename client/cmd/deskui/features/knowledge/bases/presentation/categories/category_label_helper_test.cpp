/*
 * Pins what the category lookups return: known and unknown ids, a colour that depends on the text
 * of the id alone, names with and without a translation table, and the cut of a small list after
 * five ids. The cases call the static functions directly and build no widgets.
 */
#include "features/knowledge/bases/presentation/categories/category_label_helper.h"

#include <gtest/gtest.h>

namespace features::knowledge_base {
namespace {

TEST(CategoryLabelHelper, EmojiColourAndName) {
  EXPECT_EQ(CategoryLabelHelper::icon("finance"), "💰");
  EXPECT_EQ(CategoryLabelHelper::icon("legal"), QString::fromUtf8("\u2696\uFE0F"));
  EXPECT_EQ(CategoryLabelHelper::icon("unknown"), QString::fromUtf8("\U0001F3F7\uFE0F"));
  // The second id is put together at run time, so equal text in another string object must hash to
  // the same colour.
  EXPECT_EQ(CategoryLabelHelper::color("finance"), CategoryLabelHelper::color(QString("fin") + "ance"));
  EXPECT_EQ(CategoryLabelHelper::border("x").alpha(), 60);
  // rgb() leaves the alpha out, so this compares the hue of the tint with the full colour and not
  // its opacity.
  EXPECT_EQ(CategoryLabelHelper::smallBackground("x").rgb(), CategoryLabelHelper::color("x").rgb());
  EXPECT_EQ(CategoryLabelHelper::translate("finance", std::nullopt), "finance");
  const core::i18n::I18nService texts({{"file.category.finance", "财务"}}, core::i18n::LANGUAGE_ZH_CN);
  EXPECT_EQ(CategoryLabelHelper::translate("finance", texts), "财务");
  EXPECT_EQ(CategoryLabelHelper::translate("custom", texts), "custom");
}

// Seven ids leave 7 - 5 = 2 for the chip; exactly five is the boundary where no chip text may
// appear.
TEST(CategoryLabelHelper, SmallListShowsFiveAndCountsTheRest) {
  const auto seven = CategoryLabelHelper::smallTagList({"a", "b", "c", "d", "e", "f", "g"});
  EXPECT_EQ(seven.shown, QStringList({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(seven.overflowChip, "+2");
  const auto five = CategoryLabelHelper::smallTagList({"a", "b", "c", "d", "e"});
  EXPECT_EQ(five.shown.size(), 5);
  EXPECT_TRUE(five.overflowChip.isEmpty());
}

}  // namespace
}  // namespace features::knowledge_base
