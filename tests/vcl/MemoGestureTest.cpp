#include "vcl/Memo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include "tests/support/NamedRow.h"
#include "vcl/Form.h"

// The mouse as the user moves it: xdotool's pointer and keys on a real X server (the test runs
// under scripts/with-xvfb), so that double-clicks, drags and drops go through the window system.
namespace {

using test_support::PrintTo;

// The point of the screen where the caret would stand at position.
QStringList ScreenAt(TMemo& memo, qsizetype position)
{
    const QPoint point = memo.viewport()->mapToGlobal(memo.CaretRect(position).center());
    return {QString::number(point.x()), QString::number(point.y())};
}

// Runs xdotool with arguments while the memo's events go on being handled, as they must for a
// drag, whose own event loop runs until the button is released.
void Xdotool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&xdotool] { return xdotool.state() == QProcess::NotRunning; }, 10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    QTest::qWait(100);  // for the last events to arrive
}

// Without a window manager the window is not made active; the first click gives it the focus.
struct ExposedMemo {
    ExposedMemo()
    {
        memo->setGeometry(0, 0, 300, 200);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    TForm form;
    TMemo* memo = new TMemo(&form);
};

struct GestureCase {
    const char* name;
    QStringList (*gesture)(TMemo&);  // xdotool's arguments, on "one two three" with "two" selected
    UnicodeString text;  // afterwards
};

class MemoGesture : public testing::TestWithParam<GestureCase> {};

// What the gesture leaves in the memo, and a single undo brings back what was there.
TEST_P(MemoGesture, EditsTheTextInOneStep)
{
    ExposedMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(u"one two three");
    QCoreApplication::processEvents();
    Xdotool(QStringList{"mousemove", "--sync"} + ScreenAt(memo, 0)
        + QStringList{"click", "1", "key", "Home", "Right", "Right", "Right", "Right", "shift+Right", "shift+Right",
            "shift+Right"});
    ASSERT_EQ(memo.SelectedText(), QStringLiteral("two"));
    Xdotool(GetParam().gesture(memo));
    EXPECT_EQ(memo.Text(), GetParam().text);
    Xdotool({"key", "ctrl+z"});
    EXPECT_EQ(memo.Text(), u"one two three");
}

// Presses on the selection, drags past the start distance and drops at the end of the text.
QStringList DragToTheEnd(TMemo& memo, const char* held)
{
    QStringList arguments = QStringList{"mousemove", "--sync"} + ScreenAt(memo, 5);
    if (*held)
        arguments << "keydown" << held;
    arguments += QStringList{"mousedown", "1", "sleep", "0.1", "mousemove", "--sync"} + ScreenAt(memo, 9)
        + QStringList{"sleep", "0.2", "mousemove", "--sync"} + ScreenAt(memo, 13)
        + QStringList{"sleep", "0.2", "mouseup", "1"};
    if (*held)
        arguments << "keyup" << held;
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(Table, MemoGesture,
    testing::Values(
        GestureCase{"DragMovesTheSelection", [](TMemo& m) { return DragToTheEnd(m, ""); }, u"one  threetwo"},
        GestureCase{"CtrlDragCopiesIt", [](TMemo& m) { return DragToTheEnd(m, "ctrl"); }, u"one two threetwo"},
        GestureCase{"TypingAfterTripleClickReplacesTheLine",
            [](TMemo& m) {
                return QStringList{"mousemove", "--sync"} + ScreenAt(m, 9)
                    + QStringList{"click", "--repeat", "3", "--delay", "80", "1", "type", "x"};
            },
            u"x"}),
    test_support::RowName);

// A triple-click takes the line under the pointer and its line break, no more.
TEST(Memo, TripleClickSelectsTheLineUnderThePointer)
{
    ExposedMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(u"one two\r\nthree four\r\nfive");
    QCoreApplication::processEvents();
    Xdotool(QStringList{"mousemove", "--sync"} + ScreenAt(memo, 12)
        + QStringList{"click", "--repeat", "3", "--delay", "80", "1"});
    EXPECT_EQ(memo.SelectedText(), QStringLiteral("three four\n"));
}

}  // namespace
