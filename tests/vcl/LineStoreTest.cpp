#include "vcl/LineStore.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/NamedRow.h"

namespace {

using test_support::PrintTo;

// The paragraphs as the store gives them, and every position's paragraph checked against them.
std::vector<QString> ParagraphsOf(const vcl::LineStore& store)
{
    std::vector<QString> paragraphs;
    for (qsizetype p = 0; p < store.ParagraphCount(); ++p) {
        paragraphs.push_back(store.Paragraph(p).toString());
        const qsizetype start = store.ParagraphStart(p);
        for (qsizetype at = start; at <= start + store.ParagraphLength(p); ++at)
            EXPECT_EQ(store.ParagraphAt(at), p) << "position " << at;
    }
    return paragraphs;
}

struct ReplaceCase {
    const char* name;
    QString text;
    qsizetype position, length;
    QString inserted;
    std::vector<QString> paragraphs;
};

class LineStoreReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(LineStoreReplace, KeepsEveryParagraphStart)
{
    const ReplaceCase& c = GetParam();
    vcl::LineStore store;
    store.Assign(c.text);
    store.Replace(c.position, c.length, c.inserted);
    EXPECT_EQ(ParagraphsOf(store), c.paragraphs);
    store.Append(u"\nend");
    std::vector<QString> appended = c.paragraphs;
    appended.push_back(QStringLiteral("end"));
    EXPECT_EQ(ParagraphsOf(store), appended);
}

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

INSTANTIATE_TEST_SUITE_P(Table, LineStoreBreaks,
    testing::Values(BreakCase{"NoCr", "a\nb", "a\nb"}, BreakCase{"CrLf", "a\r\nb\r\n", "a\nb\n"},
        BreakCase{"LoneCr", "a\rb\r", "a\nb\n"}, BreakCase{"CrCrLf", "\r\r\n", "\n\n"}),
    test_support::RowName);

}  // namespace
