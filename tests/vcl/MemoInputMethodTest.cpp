#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "tests/vcl/ShownMemo.h"
#include "vcl/Memo.h"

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

void Compose(TMemo& memo, const QString& text, const QList<QInputMethodEvent::Attribute>& attributes = {})
{
    QInputMethodEvent composing(text, attributes);
    QCoreApplication::sendEvent(&memo, &composing);
}

void Commit(TMemo& memo, const QString& text)
{
    QInputMethodEvent committed;
    committed.setCommitString(text);
    QCoreApplication::sendEvent(&memo, &committed);
}

// A press elsewhere ends the composition before the caret moves: it is committed once, where it
// was composed, by the input method or, when that does not answer at once, by the memo, which
// then drops the copy that some input methods commit again on being reset.
TEST(Memo, MousePressCommitsTheCompositionOnceWhereItWasComposed)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.Clear();
    QTest::keyClicks(&memo, "ab");
    Compose(memo, QStringLiteral("かん"));
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, memo.CaretRect(1).center());
    EXPECT_EQ(memo.Text(), u"abかん");
    EXPECT_EQ(QGuiApplication::inputMethod()->cursorRectangle().toRect(), CaretInWindow(shown, 1));
    Commit(memo, QStringLiteral("かん"));
    EXPECT_EQ(memo.Text(), u"abかん") << "the input method's second copy";
    Commit(memo, QStringLiteral("漢"));
    EXPECT_EQ(memo.Text(), u"a漢bかん") << "what it commits next lands at the caret";
    Commit(memo, QStringLiteral("漢"));
    EXPECT_EQ(memo.Text(), u"a漢漢bかん") << "and again";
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
    Commit(memo, QStringLiteral("漢字"));
    EXPECT_EQ(memo.Text(), u"a漢字");
    // The copy an input method commits again when the click resets it.
    Commit(memo, QStringLiteral("漢字"));
    EXPECT_EQ(memo.Text(), u"a漢字");
    QTest::keyClicks(&memo, "b");
    Commit(memo, QStringLiteral("漢字"));
    EXPECT_EQ(memo.Text(), u"a漢字b漢字") << "after a key, a commit is the user's own";
}

QInputMethodEvent::Attribute Segment(int start, int length, const QTextCharFormat& format)
{
    return {QInputMethodEvent::TextFormat, start, length, format};
}

// The segments of a phrase being converted are drawn as the input method asks: here the one being
// converted on a colour of its own, the other underlined.
TEST(Memo, CompositionIsDrawnByTheInputMethodsFormats)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.Clear();
    QTextCharFormat active;
    active.setBackground(Qt::red);
    QTextCharFormat other;
    other.setFontUnderline(true);
    Compose(memo, QStringLiteral("今日はいい天気です"), {Segment(0, 3, active), Segment(3, 6, other)});
    const QImage drawn = memo.viewport()->grab().toImage();
    const QRect caret = memo.CaretRect(0);
    const int width = QFontMetrics(memo.font()).horizontalAdvance(QStringLiteral("今日は"));
    const auto reds = [&](int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x)
            count += drawn.pixelColor(x, caret.center().y()) == QColor(Qt::red);
        return count;
    };
    EXPECT_GT(reds(caret.left() + 1, caret.left() + width - 1), width / 4) << "between the glyphs";
    EXPECT_EQ(reds(caret.left() + width + 1, caret.left() + 2 * width), 0);
}

// Composing past the right edge of the view turns it, so that the composition's caret and the
// candidate window beside it stay in view.
TEST(Memo, CompositionPastTheEdgeIsBroughtIntoView)
{
    ShownMemo shown;
    TMemo& memo = *shown.memo;
    memo.SetText(UnicodeString(60, u'x'));
    QTest::keyClick(&memo, Qt::Key_End);
    Compose(memo, QStringLiteral("きょうはいいてんきです"));
    const QRect caret = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    const QRect view(memo.viewport()->mapTo(&shown.form, QPoint(0, 0)), memo.viewport()->size());
    EXPECT_TRUE(view.contains(caret)) << caret.x() << " in " << view.x() << "+" << view.width();
    EXPECT_GT(memo.horizontalScrollBar()->value(), 0);
}

}  // namespace
