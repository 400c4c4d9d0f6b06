/*
 * Checks that a text store still knows where its lines start after its text is replaced or
 * extended, and that other line breaks are turned into LF. Each replacement is followed by an
 * append, so line starts left wrong by the first would show in the second as well. Lines are read
 * back through one helper, which also asks for the line of each position.
 */
#include "vcl/LineStore.h"

#include <gtest/gtest.h>
#include <vector>

#include "tests/support/NamedRow.h"

namespace {

using test_support::PrintTo;

// The lines as the store gives them, and every position's line checked against them.
std::vector<QString> LinesOf(const vcl::LineStore& store)
{
    std::vector<QString> lines;
    for (qsizetype p = 0; p < store.LineCount(); ++p) {
        lines.push_back(store.Line(p).toString());
        const qsizetype start = store.LineStart(p);
        for (qsizetype at = start; at <= start + store.LineLength(p); ++at)
            EXPECT_EQ(store.LineAt(at), p) << "position " << at;
    }
    return lines;
}

struct ReplaceCase {
    const char* name;
    QString text;
    qsizetype position, length;
    QString inserted;
    std::vector<QString> lines;
};

class LineStoreReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(LineStoreReplace, KeepsEveryLineStart)
{
    const ReplaceCase& c = GetParam();
    vcl::LineStore store;
    store.Assign(c.text);
    store.Replace(c.position, c.length, c.inserted);
    EXPECT_EQ(LinesOf(store), c.lines);
    // The leading break ends the last line, so exactly one line is added, even after an empty one.
    store.Append(u"\nend");
    std::vector<QString> appended = c.lines;
    appended.push_back(QStringLiteral("end"));
    EXPECT_EQ(LinesOf(store), appended);
}

// In "ab\ncd\nef\ngh" nine characters from 1 leave only "a" and "h", so "X\nY" gives "aX" and
// "Yh". An emptied store still has one line, an empty one.
INSTANTIATE_TEST_SUITE_P(Table, LineStoreReplace,
    testing::Values(ReplaceCase{"InsertWithinALine", "ab\ncd", 1, 0, "x", {"axb", "cd"}},
        ReplaceCase{"InsertBreaks", "ab\ncd", 1, 0, "\n\n", {"a", "", "b", "cd"}},
        ReplaceCase{"RemoveABreak", "ab\ncd\nef", 2, 1, "", {"abcd", "ef"}},
        ReplaceCase{"ReplaceAcrossBreaks", "ab\ncd\nef\ngh", 1, 9, "X\nY", {"aX", "Yh"}},
        ReplaceCase{"RemoveTheLastBreak", "ab\n", 2, 1, "", {"ab"}},
        ReplaceCase{"ReplaceEverything", "a\nb", 0, 3, "", {""}}),
    test_support::RowName);

struct BreakCase {
    const char* name;
    QString text, lf;
};

class LineStoreBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(LineStoreBreaks, CrLfAndCrBecomeLf) { EXPECT_EQ(vcl::WithLfBreaks(GetParam().text), GetParam().lf); }

// In "\r\r\n" the first CR stands alone and the second pairs with the LF, which makes two breaks,
// not three.
INSTANTIATE_TEST_SUITE_P(Table, LineStoreBreaks,
    testing::Values(BreakCase{"NoCr", "a\nb", "a\nb"}, BreakCase{"CrLf", "a\r\nb\r\n", "a\nb\n"},
        BreakCase{"LoneCr", "a\rb\r", "a\nb\n"}, BreakCase{"CrCrLf", "\r\r\n", "\n\n"}),
    test_support::RowName);

}  // namespace
