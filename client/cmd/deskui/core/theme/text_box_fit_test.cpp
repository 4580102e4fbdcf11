/*
 * Checks that boxes fixed lower than their theme's natural height still have room for a full line
 * of text, while unconstrained ones keep their padding. Four boxes share one page as the theme
 * family changes beneath them, and each is compared by its tight flag and by the text height the
 * style reports. Part of the fitting is queued, so events are processed after a change before
 * anything is measured.
 */
#include "core/theme/text_box_fit.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace {

using core::theme::isTightTextBox;

// The height left for text inside the box's padding and border.
int textRoom(QWidget* box) {
  if (auto* edit = qobject_cast<QLineEdit*>(box)) {
    QStyleOptionFrame option;
    // Copies the widget's rectangle, state and font into the option; passing the widget as well
    // lets the style apply the style sheet's padding to it.
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).height();
  }
  // Anything that is not a field is taken to be a button, so callers must pass one of these two
  // types.
  auto* button = qobject_cast<QPushButton*>(box);
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).height();
}

void installTheme(bool aiCore) {
  const auto family = aiCore ? core::theme::AppThemeFamily::aiCore : core::theme::AppThemeFamily::minimal;
  auto& manager = core::theme::ThemeManager::instance();
  manager.setMode(core::theme::ThemeMode::light);
  manager.setThemes(core::theme::AppTheme::lightThemeFor(family, core::theme::kDefaultSeedColor),
                    core::theme::AppTheme::darkThemeFor(family, core::theme::kDefaultSeedColor));
  // Lets queued judgements and layout work run before the caller measures.
  QApplication::processEvents();
}

// Fields and buttons that a page fixed lower than the theme's padding asks keep their whole
// text; those left at their own height keep the padding, and a theme change measures again.
TEST(TextBoxFit, FixedLowBoxesKeepTheirTextWhole) {
  installTheme(false);
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* fixedField = new QLineEdit(QStringLiteral("Try now"));
  fixedField->setFixedHeight(40);
  auto* freeField = new QLineEdit(QStringLiteral("Try now"));
  auto* fixedButton = new QPushButton(QStringLiteral("Try now"));
  fixedButton->setFixedHeight(26);
  auto* freeButton = new QPushButton(QStringLiteral("Try now"));
  // The casts give the braced list one element type, which it cannot deduce from mixed pointer
  // types.
  for (QWidget* w : {static_cast<QWidget*>(fixedField), static_cast<QWidget*>(freeField),
                     static_cast<QWidget*>(fixedButton), static_cast<QWidget*>(freeButton)}) {
    column->addWidget(w);
  }
  page.show();
  QApplication::processEvents();

  struct Case {
    const char* name;
    QWidget* box;
    bool tight;
  };
  for (const bool aiCore : {false, true}) {
    // Both rounds use the same boxes, so a tight box has to be measured again with the new theme's
    // padding and not keep its old natural height.
    installTheme(aiCore);
    for (const Case& c : {Case{"fixed field", fixedField, true}, Case{"free field", freeField, false},
                          Case{"fixed button", fixedButton, true}, Case{"free button", freeButton, false}}) {
      EXPECT_EQ(isTightTextBox(c.box), c.tight) << c.name << " aiCore " << aiCore;
      // The font height includes the descent, so enough room here means that letters such as "y"
      // are not cut off.
      EXPECT_GE(textRoom(c.box), QFontMetrics(c.box->font()).height()) << c.name << " aiCore " << aiCore;
    }
    EXPECT_EQ(freeField->height(), freeField->sizeHint().height());
  }

  // Room given back: the padding returns.
  fixedField->setFixedHeight(120);
  // Runs the queued second judgement, which sees the completed change: a maximum of 120 in place
  // of 40.
  QApplication::processEvents();
  EXPECT_FALSE(isTightTextBox(fixedField));
  // Puts the minimal theme back, since the manager outlives this test.
  installTheme(false);
}

}  // namespace
