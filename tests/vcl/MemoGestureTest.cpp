#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "vcl/Form.h"
#include "vcl/Memo.h"

// The mouse as the user moves it: xdotool's pointer and keys on a real X server (the test runs
// under scripts/lib/with-xvfb), so that double-clicks, drags and drops go through the window system.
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

// "one two three", with "two" selected by the keys.
void SelectTwo(TMemo& memo)
{
    memo.SetText(u"one two three");
    QCoreApplication::processEvents();
    Xdotool(QStringList{"mousemove", "--sync"} + ScreenAt(memo, 0)
        + QStringList{"click", "1", "key", "Home", "Right", "Right", "Right", "Right", "shift+Right", "shift+Right",
            "shift+Right"});
}

// A press at from, a drag past the start distance, and a drop at to, all points of the screen.
QStringList Drag(const QStringList& from, const QStringList& to)
{
    return QStringList{"mousemove", "--sync"} + from
        + QStringList{"mousedown", "1", "sleep", "0.1", "mousemove_relative", "--sync", "20", "0", "sleep", "0.2",
            "mousemove", "--sync"}
    + to + QStringList{"sleep", "0.2", "mouseup", "1"};
}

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
    SelectTwo(memo);
    ASSERT_EQ(memo.SelectedText(), QStringLiteral("two"));
    Xdotool(GetParam().gesture(memo));
    EXPECT_EQ(memo.Text(), GetParam().text);
    Xdotool({"key", "ctrl+z"});
    EXPECT_EQ(memo.Text(), u"one two three");
}

// Presses on the selection, drags past the start distance and drops at the end of the text.
QStringList DragToTheEnd(TMemo& memo, const char* held)
{
    if (!*held)
        return Drag(ScreenAt(memo, 5), ScreenAt(memo, 13));
    return QStringList{"keydown", held} + Drag(ScreenAt(memo, 5), ScreenAt(memo, 13)) + QStringList{"keyup", held};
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

// Between the memo and another control: dragged out, the selection moves there and leaves the
// memo; dragged in from there (a line edit's drag copies), the text lands at the drop point.
TEST(Memo, TextDraggedOutLeavesItAndTextDraggedInLands)
{
    ExposedMemo shown;
    TMemo& memo = *shown.memo;
    auto* other = new QLineEdit(&shown.form);
    other->setGeometry(0, 210, 300, 30);
    other->setDragEnabled(true);
    shown.form.resize(300, 240);
    other->show();
    SelectTwo(memo);
    ASSERT_EQ(memo.SelectedText(), QStringLiteral("two"));
    const QPoint inOther = other->mapToGlobal(QPoint(100, 15));
    const QStringList intoOther{QString::number(inOther.x()), QString::number(inOther.y())};
    Xdotool(Drag(ScreenAt(memo, 5), intoOther));
    EXPECT_EQ(other->text(), QStringLiteral("two"));
    EXPECT_EQ(memo.Text(), u"one  three");

    // The pointer is there already: a move there would never end with --sync.
    Xdotool({"click", "1", "key", "ctrl+a"});
    ASSERT_EQ(other->selectedText(), QStringLiteral("two")) << other->hasFocus();
    const QPoint onTwo = other->mapToGlobal(QPoint(10, 15));  // on the selected "two"
    Xdotool(Drag({QString::number(onTwo.x()), QString::number(onTwo.y())}, ScreenAt(memo, 4)));
    EXPECT_EQ(memo.Text(), u"one two three");
}

}  // namespace
