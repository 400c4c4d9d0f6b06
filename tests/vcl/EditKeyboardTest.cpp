#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/NamedRow.h"
#include "vcl/Edit.h"
#include "vcl/QtText.h"

// The postal-code box on a real X server (Xvfb), pasted into with Ctrl+V pressed by xdotool from
// the clipboard another program holds, as a user pastes a code copied from a mail or a page.
namespace {

using test_support::PrintTo;

struct PasteCase {
    const char* name;
    const char* copied;  // what the other program holds, in UTF-8
    UnicodeString text;  // the box's text afterwards
};

class EditPasteKey : public testing::TestWithParam<PasteCase> {};

// Runs xdotool with args to its end.
void Xdotool(const QStringList& args)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    // The keys arrive while the event loop runs, so the wait turns it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

TEST_P(EditPasteKey, ArrivesWholeInTheNumbersOnlyBox)
{
    const QString copied = QString::fromUtf8(GetParam().copied);
    // xclip holds the clipboard for as long as it runs.
    QProcess xclip;
    xclip.start(
        QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(copied.toUtf8());
    xclip.closeWriteChannel();
    const auto stop = qScopeGuard([&] {
        xclip.kill();
        xclip.waitForFinished();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == copied; }, 10000));

    TEdit box(nullptr);
    box.SetNumbersOnly(true);
    box.SetImeMode(imDisable);
    box.SetText(u"1010047");
    box.resize(200, 30);
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    Xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("ctrl+a"),
        QStringLiteral("ctrl+v"), QStringLiteral("x")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.Text() == GetParam().text; }, 2000))
        << vcl::ToQString(box.Text()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, EditPasteKey,
    testing::Values(PasteCase{"BlanksAndAHyphen", "  101-0047 ", u"  101-0047 "},
        PasteCase{"FullWidthDigits", "１０１００４７", u"１０１００４７"},
        PasteCase{"BlanksAround", " 1010047 ", u" 1010047 "}),
    test_support::RowName);

}  // namespace
