#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "tests/vcl/ShownMemo.h"
#include "vcl/Memo.h"

namespace {

using test_support::PrintTo;

QPoint At(TMemo& memo, qsizetype position) { return memo.CaretRect(position).center(); }

struct TripleClickCase {
    const char* name;
    qsizetype clicked;  // in "one two\nthree four\nfive"
    qsizetype thirdClicked;  // where the third click falls
    bool late;  // it comes after the double-click interval
    QString selected;
};

class MemoTripleClick : public testing::TestWithParam<TripleClickCase> {};

// A third click soon after a double-click, near its point, takes the whole line with its line
// break; a later or a distant one is a click of its own.
TEST_P(MemoTripleClick, SelectsTheLineWithItsBreak)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(u"one two\r\nthree four\r\nfive");
    QCoreApplication::processEvents();
    QTest::mouseDClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(memo, GetParam().clicked));
    if (GetParam().late)
        QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(memo, GetParam().thirdClicked));
    EXPECT_EQ(memo.SelectedText(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoTripleClick,
    testing::Values(TripleClickCase{"MiddleLine", 10, 10, false, QStringLiteral("three four\n")},
        TripleClickCase{"LastLineHasNoBreak", 21, 21, false, QStringLiteral("five")},
        TripleClickCase{"ThirdClickTooLate", 10, 10, true, QString()},
        TripleClickCase{"ThirdClickElsewhere", 10, 17, false, QString()}),
    test_support::RowName);

struct UnitDragCase {
    const char* name;
    bool triple;  // else a double-click
    qsizetype clicked;  // in "one two\nthree four\nfive six"
    qsizetype draggedTo;
    QString selected;
};

class MemoUnitDrag : public testing::TestWithParam<UnitDragCase> {};

// Dragging on from a double-click takes whole words, from a triple-click whole lines, either way.
TEST_P(MemoUnitDrag, SelectsWholeUnits)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(u"one two\r\nthree four\r\nfive six");
    QCoreApplication::processEvents();
    QTest::mouseDClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(memo, GetParam().clicked));
    if (GetParam().triple)
        QTest::mousePress(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(memo, GetParam().clicked));
    QTest::mouseMove(memo.viewport(), At(memo, GetParam().draggedTo));
    QTest::mouseRelease(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(memo, GetParam().draggedTo));
    EXPECT_EQ(memo.SelectedText(), GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoUnitDrag,
    testing::Values(UnitDragCase{"WordsForward", false, 9, 21, QStringLiteral("three four\nfive")},
        UnitDragCase{"WordsBackward", false, 15, 5, QStringLiteral("two\nthree four")},
        UnitDragCase{"LinesForward", true, 10, 21, QStringLiteral("three four\nfive six")},
        UnitDragCase{"LinesBackward", true, 21, 10, QStringLiteral("three four\nfive six")}),
    test_support::RowName);

// A click on the selection that does not drag places the caret where it fell.
TEST(Memo, ClickOnTheSelectionPlacesTheCaret)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(u"one two");
    QCoreApplication::processEvents();
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(memo, 5));
    EXPECT_EQ(memo.SelectedText(), QString());
    QTest::keyClicks(&memo, "_");
    EXPECT_EQ(memo.Text(), u"one t_wo");
}

// Text dragged in from another program shows where it would land, and lands there, one step
// to undo.
TEST(Memo, TextDroppedFromElsewhereLandsAtThePointer)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(u"ab\r\ncd");
    QCoreApplication::processEvents();
    QMimeData data;
    data.setText(QStringLiteral("x\r\ny"));
    const QPoint point = At(memo, 4);
    const auto dragOver = [&] {
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(memo.viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(memo.viewport(), &move);
    };
    const QImage before = memo.viewport()->grab().toImage();
    dragOver();
    const QImage over = memo.viewport()->grab().toImage();
    // Only a caret at the drop point was drawn.
    const QRect caret = memo.CaretRect(4).adjusted(-1, 0, 1, 0);
    bool drawn = false;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (over.pixel(x, y) != before.pixel(x, y)) {
                drawn = true;
                EXPECT_TRUE(caret.contains(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(drawn);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(memo.viewport(), &leave);
    EXPECT_EQ(memo.viewport()->grab().toImage(), before) << "the drop caret is gone";
    dragOver();
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(memo.Text(), u"ab\r\ncx\r\nyd");
    memo.Undo();
    EXPECT_EQ(memo.Text(), u"ab\r\ncd");
}

// Selecting with the pointer held below the view turns the view, on and on, until the release.
TEST(Memo, SelectingPastTheEdgeScrolls)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    UnicodeString text;
    for (int i = 0; i < 200; ++i)
        text += u"line\r\n";
    memo.SetText(text);
    QCoreApplication::processEvents();
    QTest::mousePress(memo.viewport(), Qt::LeftButton, Qt::NoModifier, At(memo, 2));
    QTest::mouseMove(memo.viewport(), QPoint(20, memo.viewport()->height() + 30));
    const int moved = memo.verticalScrollBar()->value();
    QTest::qWait(300);
    const int held = memo.verticalScrollBar()->value();
    EXPECT_GT(held, moved + 2);
    QTest::mouseRelease(memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, memo.viewport()->height() + 30));
    const QString selected = memo.SelectedText();
    EXPECT_TRUE(selected.startsWith(QStringLiteral("ne\nline\n"))) << selected.toStdString();
    EXPECT_GE(selected.count(u'\n'), held);
    const int released = memo.verticalScrollBar()->value();
    QTest::qWait(100);
    EXPECT_EQ(memo.verticalScrollBar()->value(), released) << "stopped with the release";
}

}  // namespace
