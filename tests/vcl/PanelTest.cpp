#include "vcl/Panel.h"

#include <QAccessible>
#include <gtest/gtest.h>

// Screen readers take a top-level frame for a window of its own; the panel is a pane of its window.
TEST(Panel, IsExposedAsAPaneOfItsWindow)
{
    QWidget window;
    TPanel* panel = new TPanel(&window);
    QAccessibleInterface* exposed = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(exposed, nullptr);
    EXPECT_EQ(exposed->role(), QAccessible::Pane);
    EXPECT_EQ(exposed->parent(), QAccessible::queryAccessibleInterface(&window));
}
