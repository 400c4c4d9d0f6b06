#include "vcl/Screen.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

TEST(Screen, HourglassUntilTheDefaultCursorIsSet)
{
    EXPECT_EQ(Screen().Cursor(), crDefault);
    Screen().SetCursor(crHourGlass);
    Screen().SetCursor(crHourGlass);
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen().SetCursor(crDefault);
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
