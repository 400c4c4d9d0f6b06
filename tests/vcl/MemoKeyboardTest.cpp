#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "vcl/Memo.h"
#include "vcl/QtText.h"

// Keys typed by xdotool on a real X server (Xvfb), through the keyboard map and the window
// system's key events, as a user's keyboard types them.
namespace {

using test_support::PrintTo;

struct KeyboardCase {
    const char* name;
    const char* typed;  // what xdotool types, in UTF-8
    UnicodeString text;  // the memo's text afterwards
};

class MemoKeyboard : public testing::TestWithParam<KeyboardCase> {};

TEST_P(MemoKeyboard, EveryTypedCharacterLands)
{
    TMemo memo(nullptr);
    memo.resize(300, 200);
    memo.show();
    memo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&memo));
    // xdotool types a character the keyboard map lacks by mapping it to a spare key for a
    // moment; the program reads the new map from the server when told of the change, so the
    // pause between keys keeps each mapping long enough for that round trip.
    QProcess xdotool;
    // xdotool reads its text in the locale's encoding: a UTF-8 one, whatever the environment has.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("250"),
            QString::fromUtf8(GetParam().typed)});
    // The keys arrive while the event loop runs, so the wait turns it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return memo.Text() == GetParam().text; }, 2000))
        << vcl::ToQString(memo.Text()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, MemoKeyboard,
    testing::Values(KeyboardCase{"ACharacterOutsideTheBmp", "\U0001F600b", u"\U0001F600b"},
        KeyboardCase{"AZeroWidthJoiner", "\u200Db", u"\u200Db"},
        KeyboardCase{"AZeroWidthNonJoiner", "\u200Cb", u"\u200Cb"},
        KeyboardCase{"ALeftToRightMark", "\u200Eb", u"\u200Eb"}, KeyboardCase{"ACombiningMark", "e\u0301", u"e\u0301"}),
    test_support::RowName);

}  // namespace
