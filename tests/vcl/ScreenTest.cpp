/*
 * Checks that the screen's cursor and Qt's override cursor change together, and that an
 * HourglassCursor brings back the default when its scope ends, even by an exception. The tests
 * leave the cursor at crDefault.
 */
#include "vcl/Screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(Screen, HourglassUntilTheDefaultCursorIsSet)
{
    EXPECT_EQ(Screen().Cursor(), crDefault);
    Screen().SetCursor(crHourGlass);
    // Qt stacks override cursors, so a second request must not add another: the single crDefault
    // below has to clear everything.
    Screen().SetCursor(crHourGlass);
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen().SetCursor(crDefault);
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(HourglassCursor, ShownForItsScopeAndGoneOnEveryWayOut)
{
    {
        const vcl::HourglassCursor hourglass;
        EXPECT_EQ(Screen().Cursor(), crHourGlass);
    }
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_THROW(
        {
            const vcl::HourglassCursor hourglass;
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_EQ(Screen().Cursor(), crDefault);
}
