#include "vcl/Memo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/NamedRow.h"
#include "tests/vcl/ShownMemo.h"

namespace {

using test_support::PrintTo;

// Where the input method places its window: the caret at position, in the window's coordinates.
QRect CaretInWindow(ShownMemo& shown, qsizetype position)
{
    const QRect caret = shown.memo->CaretRect(position);
    return {shown.memo->viewport()->mapTo(&shown.form, caret.topLeft()), caret.size()};
}

struct TellingCase {
    const char* name;
    void (*act)(TMemo&);  // with the caret at the end of "abc"
    qsizetype caret;  // where it stands afterwards
};

class MemoInputMethod : public testing::TestWithParam<TellingCase> {};

// Every move of the caret and every change of the selection reaches the input method, which
// then finds the caret where it is drawn.
TEST_P(MemoInputMethod, HearsOfTheCaretAndTheSelection)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(u"abc");
    QCoreApplication::processEvents();
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QSignalSpy told(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    GetParam().act(memo);
    EXPECT_GE(told.count(), 1);
    EXPECT_EQ(QGuiApplication::inputMethod()->cursorRectangle().toRect(), CaretInWindow(shown, GetParam().caret));
}

INSTANTIATE_TEST_SUITE_P(Table, MemoInputMethod,
    testing::Values(TellingCase{"MoveKey", [](TMemo& m) { QTest::keyClick(&m, Qt::Key_Left); }, 2},
        TellingCase{"SelectKey", [](TMemo& m) { QTest::keyClick(&m, Qt::Key_Left, Qt::ShiftModifier); }, 2},
        TellingCase{"SelectAll", [](TMemo& m) { QTest::keyClick(&m, Qt::Key_A, Qt::ControlModifier); }, 3},
        TellingCase{"Typing", [](TMemo& m) { QTest::keyClicks(&m, "x"); }, 4},
        TellingCase{"Undo",
            [](TMemo& m) {
                QTest::keyClick(&m, Qt::Key_Backspace);
                QTest::keyClick(&m, Qt::Key_Z, Qt::ControlModifier);
            },
            3},
        TellingCase{"Click",
            [](TMemo& m) { QTest::mouseClick(m.viewport(), Qt::LeftButton, Qt::NoModifier, m.CaretRect(1).center()); },
            1},
        TellingCase{"DoubleClick",
            [](TMemo& m) { QTest::mouseDClick(m.viewport(), Qt::LeftButton, Qt::NoModifier, m.CaretRect(1).center()); },
            3}),
    test_support::RowName);

// While a word is composed, the input method finds the caret inside it, where it is drawn.
TEST(Memo, InputMethodFindsTheCaretWithinTheComposition)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.Clear();
    QTest::keyClicks(&memo, "a");
    QSignalSpy told(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    QInputMethodEvent composing(
        QStringLiteral("かんじ"), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
    QCoreApplication::sendEvent(&memo, &composing);
    EXPECT_GE(told.count(), 1);
    const QRect caret = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    EXPECT_EQ(caret.top(), CaretInWindow(shown, 1).top());
    EXPECT_NEAR(caret.left() - CaretInWindow(shown, 1).left(),
        QFontMetrics(memo.font()).horizontalAdvance(QStringLiteral("かん")), 1);
}

// A press elsewhere ends the composition before the caret moves: what an input method commits
// lands where it was composed, and one that commits nothing leaves nothing behind.
TEST(Memo, MousePressEndsTheComposition)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.Clear();
    QTest::keyClicks(&memo, "ab");
    QInputMethodEvent composing(QStringLiteral("かん"), {});
    QCoreApplication::sendEvent(&memo, &composing);
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, memo.CaretRect(1).center());
    EXPECT_EQ(QGuiApplication::inputMethod()->cursorRectangle().toRect(), CaretInWindow(shown, 1));
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("漢"));
    QCoreApplication::sendEvent(&memo, &committed);
    EXPECT_EQ(memo.Text(), u"a漢b");
}

// A click on the composition itself is the input method's to act on: the composition stays,
// and the caret within it.
TEST(Memo, ClickOnTheCompositionLeavesItToTheInputMethod)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.Clear();
    QTest::keyClicks(&memo, "a");
    QInputMethodEvent composing(QStringLiteral("かんじ"), {});
    QCoreApplication::sendEvent(&memo, &composing);
    const QRect composed = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    const QPoint onKa = memo.CaretRect(1).center() + QPoint(QFontMetrics(memo.font()).horizontalAdvance(u'か') / 3, 0);
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, onKa);
    EXPECT_EQ(QGuiApplication::inputMethod()->cursorRectangle().toRect(), composed);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("漢字"));
    QCoreApplication::sendEvent(&memo, &committed);
    EXPECT_EQ(memo.Text(), u"a漢字");
}

}  // namespace
