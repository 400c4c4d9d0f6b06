/*
 * Gives a MemoNotice a table of texts and checks that its accessible description is the first line
 * alone, at most MaxToldUnits long, under the role of a notification.
 */
#include "vcl/MemoNotice.h"

#include <QObject>
#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"

namespace {

using test_support::PrintTo;

struct NewsCase {
    const char* name;
    QString text;
    QString told;
};

class MemoNoticeNews : public testing::TestWithParam<NewsCase> {};

constexpr qsizetype Told = vcl::MemoNotice::MaxToldUnits;

TEST_P(MemoNoticeNews, IsTheFirstLineCutAtTheBound)
{
    QObject memo;
    vcl::MemoNotice notice(memo);
    notice.SetNews(GetParam().text);
    EXPECT_EQ(notice.text(QAccessible::Description), GetParam().told);
    EXPECT_EQ(notice.role(), QAccessible::Notification);
}

// The last row puts Told - 1 letters before a surrogate pair: a cut at Told would leave half the
// pair, so the result stops one unit short.
INSTANTIATE_TEST_SUITE_P(Table, MemoNoticeNews,
    testing::Values(NewsCase{"FirstLine", QStringLiteral(u"yid  7\ntown  内神田\n"), QStringLiteral("yid  7")},
        NewsCase{"OneLineWithoutABreak", QStringLiteral("Memo1"), QStringLiteral("Memo1")},
        NewsCase{"ALongLineCut", QString(Told + 5, u'a'), QString(Told, u'a')},
        NewsCase{"NotInsideACharacterOutsideTheBmp", QString(Told - 1, u'a') + QStringLiteral(u"😀b"),
            QString(Told - 1, u'a')}),
    test_support::RowName);

}  // namespace
