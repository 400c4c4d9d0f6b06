#include "vcl/Memo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <functional>

#include "rtl/Exceptions.h"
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

}  // namespace

TEST(Memo, LinesFollowTheText)
{
    const struct {
        const char* name;
        std::function<void(TMemo&)> change;
        std::vector<UnicodeString> lines;
        UnicodeString text;
    } cases[] = {
        {"empty", [](TMemo&) {}, {}, u""},
        {"add to empty", [](TMemo& m) { m.Lines->Add(u"Memo1"); }, {u"Memo1"}, u"Memo1\r\n"},
        {"add after text without break",
            [](TMemo& m) {
                m.SetText(u"a");
                m.Lines->Add(u"b");
            },
            {u"a", u"b"}, u"a\r\nb\r\n"},
        {"add after text with break",
            [](TMemo& m) {
                m.SetText(u"a\r\n");
                m.Lines->Add(u"");
                m.Lines->Add(u"c");
            },
            {u"a", u"", u"c"}, u"a\r\n\r\nc\r\n"},
        {"CR LF, LF and CR end lines", [](TMemo& m) { m.SetText(u"<a>\r\n<b>\n<c>\r<d>"); },
            {u"<a>", u"<b>", u"<c>", u"<d>"}, u"<a>\r\n<b>\r\n<c>\r\n<d>"},
        {"set text replaces added lines",
            [](TMemo& m) {
                m.Lines->Add(u"x");
                m.SetText(u"y\r\n");
            },
            {u"y"}, u"y\r\n"},
        {"clear forgets added lines",
            [](TMemo& m) {
                m.Lines->Add(u"x");
                m.Clear();
            },
            {}, u""},
        {"text kept unchanged", [](TMemo& m) { m.Lines->Add(u"\u00A0\t\u3000\U0001F600"); },
            {u"\u00A0\t\u3000\U0001F600"}, u"\u00A0\t\u3000\U0001F600\r\n"},
    };
    for (const auto& c : cases) {
        TMemo memo(nullptr);
        c.change(memo);
        EXPECT_EQ(LinesOf(memo), c.lines) << c.name;
        EXPECT_EQ(memo.Lines->Text(), c.text) << c.name;
        EXPECT_EQ(memo.Text(), c.text) << c.name;
    }
}

TEST(Memo, StringsOutsideTheLinesFails)
{
    TMemo memo(nullptr);
    memo.Lines->Add(u"one");
    EXPECT_THROW(memo.Lines->Strings(1), EListError);
    EXPECT_THROW(memo.Lines->Strings(-1), EListError);
}

// A line the text area cannot lay out is refused whole, with the reason, and the memo keeps
// what it held; one of the longest length it can is taken.
TEST(Memo, LinesUpToTheLongestShownAreTakenLongerOnesRefused)
{
    const auto longest = static_cast<std::size_t>(vcl::MaxShownLineUnits);
    const UnicodeString fits(longest, u'x');
    const UnicodeString tooLong(longest + 1, u'x');
    const struct {
        const char* name;
        std::function<void(TMemo&)> change;
        bool refused;
    } cases[] = {
        {"set, longest line", [&](TMemo& m) { m.SetText(u"a\r\n" + fits + u"\r\nb"); }, false},
        {"set, one unit more", [&](TMemo& m) { m.SetText(u"a\r\n" + tooLong + u"\r\nb"); }, true},
        {"set, long after CR", [&](TMemo& m) { m.SetText(u"a\r" + tooLong); }, true},
        {"add, longest line", [&](TMemo& m) { m.Lines->Add(fits); }, false},
        {"add, one unit more", [&](TMemo& m) { m.Lines->Add(tooLong); }, true},
    };
    for (const auto& c : cases) {
        TMemo memo(nullptr);
        memo.SetText(u"before\r\n");
        if (c.refused) {
            try {
                c.change(memo);
                ADD_FAILURE() << c.name << ": taken";
            } catch (const vcl::ELineTooLong& error) {
                EXPECT_EQ(error.Message(), u"テキストの行が長すぎて表示できません") << c.name;
            }
            EXPECT_EQ(LinesOf(memo), std::vector<UnicodeString>{u"before"}) << c.name;
        } else {
            c.change(memo);
            const std::vector<UnicodeString> lines = LinesOf(memo);
            EXPECT_NE(std::find(lines.begin(), lines.end(), fits), lines.end()) << c.name;
        }
    }
}

TEST(Memo, AddedLinesReachTheTextAreaWhenControlReturnsToTheEventLoop)
{
    TMemo memo(nullptr);
    memo.Lines->Add(u"first");
    memo.Lines->Add(u"second");
    QCoreApplication::processEvents();
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("first\nsecond\n"));
}

TEST(Memo, TabStopsEveryGivenQuarterOfTheAverageCharacterWidth)
{
    const struct {
        std::vector<std::uint32_t> stops;
        const char* sameWidth;
    } cases[] = {
        {{8}, "ab"},
        {{4}, "a"},
        {{}, "abcdefgh"},
    };
    for (const auto& c : cases) {
        TMemo memo(nullptr);
        // Fixed-pitch: every Latin letter has the average width.
        memo.SetFont(TFont{u"ＭＳ ゴシック", 15});
        ASSERT_TRUE(memo.Perform(EM_SETTABSTOPS, c.stops.size(), c.stops.data()));
        memo.SetText(u"\tx");
        QTextCursor cursor = memo.textCursor();
        cursor.setPosition(0);
        const int start = memo.cursorRect(cursor).left();
        cursor.setPosition(1);
        EXPECT_EQ(memo.cursorRect(cursor).left() - start, QFontMetrics(memo.font()).horizontalAdvance(c.sameWidth))
            << c.sameWidth;
    }
}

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
