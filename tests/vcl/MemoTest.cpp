#include "vcl/Memo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTextBlock>
#include <algorithm>

#include "rtl/Exceptions.h"
#include "tests/support/NamedRow.h"
#include "vcl/Form.h"
#include "vcl/LineLength.h"

namespace {

std::vector<UnicodeString> LinesOf(TMemo& memo)
{
    std::vector<UnicodeString> lines;
    for (int i = 0; i < memo.Lines->Count(); ++i)
        lines.push_back(memo.Lines->Strings(i));
    return lines;
}

using test_support::PrintTo;

struct LinesCase {
    const char* name;
    void (*change)(TMemo&);
    std::vector<UnicodeString> lines;
    UnicodeString text;
};

class MemoLines : public testing::TestWithParam<LinesCase> {};

TEST_P(MemoLines, FollowTheText)
{
    TMemo memo(nullptr);
    GetParam().change(memo);
    EXPECT_EQ(LinesOf(memo), GetParam().lines);
    EXPECT_EQ(memo.Lines->Text(), GetParam().text);
    EXPECT_EQ(memo.Text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoLines,
    testing::Values(LinesCase{"Empty", [](TMemo&) {}, {}, u""},
        LinesCase{"AddToEmpty", [](TMemo& m) { m.Lines->Add(u"Memo1"); }, {u"Memo1"}, u"Memo1\r\n"},
        LinesCase{"AddAfterTextWithoutBreak",
            [](TMemo& m) {
                m.SetText(u"a");
                m.Lines->Add(u"b");
            },
            {u"a", u"b"}, u"a\r\nb\r\n"},
        LinesCase{"AddAfterTextWithBreak",
            [](TMemo& m) {
                m.SetText(u"a\r\n");
                m.Lines->Add(u"");
                m.Lines->Add(u"c");
            },
            {u"a", u"", u"c"}, u"a\r\n\r\nc\r\n"},
        LinesCase{"CrLfLfAndCrEndLines", [](TMemo& m) { m.SetText(u"<a>\r\n<b>\n<c>\r<d>"); },
            {u"<a>", u"<b>", u"<c>", u"<d>"}, u"<a>\r\n<b>\r\n<c>\r\n<d>"},
        LinesCase{"SetTextReplacesAddedLines",
            [](TMemo& m) {
                m.Lines->Add(u"x");
                m.SetText(u"y\r\n");
            },
            {u"y"}, u"y\r\n"},
        LinesCase{"ClearForgetsAddedLines",
            [](TMemo& m) {
                m.Lines->Add(u"x");
                m.Clear();
            },
            {}, u""},
        LinesCase{"TextKeptUnchanged", [](TMemo& m) { m.Lines->Add(u"\u00A0\t\u3000\U0001F600"); },
            {u"\u00A0\t\u3000\U0001F600"}, u"\u00A0\t\u3000\U0001F600\r\n"}),
    test_support::RowName);

TEST(Memo, StringsOutsideTheLinesFails)
{
    TMemo memo(nullptr);
    memo.Lines->Add(u"one");
    EXPECT_THROW(memo.Lines->Strings(1), EListError);
    EXPECT_THROW(memo.Lines->Strings(-1), EListError);
}

struct LongLineCase {
    const char* name;
    void (*change)(TMemo&, const UnicodeString& line);
    bool refused;  // the line is one unit longer than the longest shown, else exactly that long
};

class MemoLongLine : public testing::TestWithParam<LongLineCase> {};

// A line the text area cannot lay out is refused whole, with the reason, and the memo keeps
// what it held; one of the longest length it can is taken.
TEST_P(MemoLongLine, UpToTheLongestShownIsTakenALongerOneRefused)
{
    const auto longest = static_cast<std::size_t>(vcl::MaxShownLineUnits);
    const UnicodeString fits(longest, u'x');
    const UnicodeString tooLong(longest + 1, u'x');
    TMemo memo(nullptr);
    memo.SetText(u"before\r\n");
    if (GetParam().refused) {
        try {
            GetParam().change(memo, tooLong);
            ADD_FAILURE() << "taken";
        } catch (const vcl::ELineTooLong& error) {
            EXPECT_EQ(error.Message(), u"テキストの行が長すぎて表示できません");
        }
        EXPECT_EQ(LinesOf(memo), std::vector<UnicodeString>{u"before"});
    } else {
        GetParam().change(memo, fits);
        const std::vector<UnicodeString> lines = LinesOf(memo);
        EXPECT_NE(std::find(lines.begin(), lines.end(), fits), lines.end());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MemoLongLine,
    testing::Values(LongLineCase{"SetLongestLine",
                        [](TMemo& m, const UnicodeString& line) { m.SetText(u"a\r\n" + line + u"\r\nb"); }, false},
        LongLineCase{
            "SetOneUnitMore", [](TMemo& m, const UnicodeString& line) { m.SetText(u"a\r\n" + line + u"\r\nb"); }, true},
        LongLineCase{"SetLongAfterCr", [](TMemo& m, const UnicodeString& line) { m.SetText(u"a\r" + line); }, true},
        LongLineCase{"AddLongestLine", [](TMemo& m, const UnicodeString& line) { m.Lines->Add(line); }, false},
        LongLineCase{"AddOneUnitMore", [](TMemo& m, const UnicodeString& line) { m.Lines->Add(line); }, true}),
    test_support::RowName);

TEST(Memo, AddedLinesReachTheTextAreaWhenControlReturnsToTheEventLoop)
{
    TMemo memo(nullptr);
    memo.Lines->Add(u"first");
    memo.Lines->Add(u"second");
    QCoreApplication::processEvents();
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("first\nsecond\n"));
}

struct TabStopCase {
    const char* name;
    std::vector<std::uint32_t> stops;
    const char* sameWidth;
};

class MemoTabStops : public testing::TestWithParam<TabStopCase> {};

TEST_P(MemoTabStops, EveryGivenQuarterOfTheAverageCharacterWidth)
{
    TMemo memo(nullptr);
    // Fixed-pitch: every Latin letter has the average width.
    memo.SetFont(TFont{u"ＭＳ ゴシック", 15});
    ASSERT_TRUE(memo.Perform(EM_SETTABSTOPS, GetParam().stops.size(), GetParam().stops.data()));
    memo.SetText(u"\tx");
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(0);
    const int start = memo.cursorRect(cursor).left();
    cursor.setPosition(1);
    EXPECT_EQ(
        memo.cursorRect(cursor).left() - start, QFontMetrics(memo.font()).horizontalAdvance(GetParam().sameWidth));
}

INSTANTIATE_TEST_SUITE_P(Table, MemoTabStops,
    testing::Values(TabStopCase{"EightQuarters", {8}, "ab"}, TabStopCase{"FourQuarters", {4}, "a"},
        TabStopCase{"NoneGivenIsThirtyTwo", {}, "abcdefgh"}),
    test_support::RowName);

TEST(Memo, WantTabsTypesATabAndKeepsTheFocus)
{
    TForm form;
    auto* memo = new TMemo(&form);
    new TMemo(&form);
    memo->SetWantTabs(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("a\tb"));
    EXPECT_EQ(memo->Text(), u"a\tb");
    EXPECT_EQ(QApplication::focusWidget(), memo);
}

TEST(Memo, AddedLinesAreNoStepToUndoButLaterTypingIs)
{
    TForm form;
    auto* memo = new TMemo(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->Clear();
    memo->Lines->Add(u"listed");
    QCoreApplication::processEvents();
    EXPECT_FALSE(memo->document()->isUndoAvailable());
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral("typed"));
    memo->undo();
    EXPECT_EQ(memo->Text(), u"listed\r\n");
}

TEST(Memo, AddedLinesKeepTheUndoHistoryThereWas)
{
    TForm form;
    auto* memo = new TMemo(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("typed"));
    memo->Lines->Add(u"listed");
    QCoreApplication::processEvents();
    memo->undo();
    memo->undo();
    EXPECT_EQ(memo->Text(), u"");
}

}  // namespace
