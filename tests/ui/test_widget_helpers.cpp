/*
 * Tests two widget helpers: the button title call sets text, font and button-text colour but keeps
 * the old text when given an empty one, and dark mode is read from a widget's window and text
 * colours, with a null widget counted as light.
 */
#include "Views/WidgetHelpers.h"

#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(WidgetHelpers, ButtonTitleTakesTextColourAndFontButNotAnEmptyText)
{
    QPushButton button(QStringLiteral("old"));
    QFont font;
    font.setPointSize(17);
    WidgetHelpers::setTxtColorForBtn(&button, QStringLiteral("Convert"), Qt::red, font);
    EXPECT_EQ(button.text(), QStringLiteral("Convert"));
    EXPECT_EQ(button.font().pointSize(), 17);
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::red));
    // Only the text is checked after this call, so the empty title must leave "Convert" in place.
    WidgetHelpers::setTxtColorForBtn(&button, QString(), Qt::blue, QFont());
    EXPECT_EQ(button.text(), QStringLiteral("Convert"));
}

TEST(WidgetHelpers, DarkModeFollowsThePalette)
{
    QWidget light;
    QPalette p;
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    light.setPalette(p);
    EXPECT_FALSE(WidgetHelpers::isInDarkMode(&light));
    QWidget dark;
    p.setColor(QPalette::Window, QColor(30, 30, 30));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setPalette(p);
    EXPECT_TRUE(WidgetHelpers::isInDarkMode(&dark));
    EXPECT_FALSE(WidgetHelpers::isInDarkMode(nullptr));
}
