/*
 * Shows a form with a 41-pixel strip at the top and a memo filling the rest, and checks layout,
 * showing and title bar buttons. The show handler notes its sender and whether the window was
 * visible yet, and can be made to throw. From those notes the tests tell that it runs before the
 * window appears, runs again on a later showing, and cannot keep the window from appearing by an
 * error.
 */
#include "vcl/Form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "rtl/Exceptions.h"
#include "tests/support/NamedRow.h"
#include "tests/vcl/ErrorReport.h"
#include "vcl/Button.h"
#include "vcl/Memo.h"
#include "vcl/Panel.h"

namespace {

// A client area created before the strip above it, and a button that keeps its place.
class StripForm : public TForm {
public:
    StripForm()
    {
        SetClientSize(392, 313);
        SetPosition(poMainFormCenter);
        SetOnShow(this, &StripForm::Shown);
        // The memo is created before the strip, yet the strip must take its height first; the
        // layout may not simply follow creation order.
        client->Align = alClient;
        strip->Align = alTop;
        strip->SetBounds(0, 0, 392, 41);
        button->SetBounds(9, 9, 120, 25);
    }

    void Shown(TObject* Sender)
    {
        // Noted before the throw, so a failing handler is counted too.
        shows.push_back({Sender, isVisible()});
        if (failure)
            throw Exception(failure);
    }

    TMemo* client = new TMemo(this);
    TPanel* strip = new TPanel(this);
    // A child of the strip with no alignment set, so it keeps its bounds whatever size the form
    // takes.
    TButton* button = new TButton(strip);
    struct Show {
        TObject* sender;
        bool visible;
    };
    std::vector<Show> shows;
    const char16_t* failure = nullptr;
};

using test_support::PrintTo;

struct SizeCase {
    const char* name;
    int width, height;
    QRect strip, client;
};

class FormResized : public testing::TestWithParam<SizeCase> {};

TEST_P(FormResized, KeepsTheStripHeightAndGivesTheRestToTheClient)
{
    const SizeCase& c = GetParam();
    StripForm form;
    form.show();
    form.resize(c.width, c.height);
    EXPECT_EQ(form.strip->geometry(), c.strip);
    EXPECT_EQ(form.client->geometry(), c.client);
    EXPECT_EQ(form.button->geometry(), QRect(9, 9, 120, 25));
}

// The client gets what the strip leaves: 313 - 41 = 272 and 500 - 41 = 459. At height 30 the strip
// keeps its 41 and the client gets 0, not -11.
INSTANTIATE_TEST_SUITE_P(Sizes, FormResized,
    testing::Values(SizeCase{"AsDesigned", 392, 313, {0, 0, 392, 41}, {0, 41, 392, 272}},
        SizeCase{"Larger", 800, 500, {0, 0, 800, 41}, {0, 41, 800, 459}},
        SizeCase{"LowerThanTheStrip", 300, 30, {0, 0, 300, 41}, {0, 41, 300, 0}}),
    test_support::RowName);

TEST(Form, FirstShowingRunsTheHandlerThenCentresThenFocusesTheFirstTabStop)
{
    StripForm form;
    // A place set before the first showing, which the centring must override.
    form.move(383, 186);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    ASSERT_EQ(form.shows.size(), 1u);
    EXPECT_EQ(form.shows[0].sender, &form);
    EXPECT_FALSE(form.shows[0].visible);
    // The centre is that of the available area, without panels, whose corner need not be at 0, 0.
    // For an area of 1920 by 1080 at the origin the form goes to 764, 383, the half pixel dropped.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(
        form.pos(), QPoint(screen.left() + (screen.width() - 392) / 2, screen.top() + (screen.height() - 313) / 2));
    // The client area comes first in creation order, so it is the first tab stop.
    EXPECT_EQ(QApplication::focusWidget(), form.client);
}

TEST(Form, LaterShowingsRunTheHandlerAgainButKeepThePlace)
{
    StripForm form;
    form.show();
    form.hide();
    // Centring a second time would undo this move.
    form.move(10, 20);
    form.show();
    EXPECT_EQ(form.shows.size(), 2u);
    EXPECT_EQ(form.pos(), QPoint(10, 20));
}

TEST(Form, AnErrorInTheShowHandlerIsReportedAndTheWindowShownAllTheSame)
{
    StripForm form;
    form.failure = u"表示できません";
    // The report is closed inside this call, so the visibility checked below is that after the
    // error.
    const auto report = ReportShownBy([&form] { form.show(); });
    ASSERT_TRUE(report);
    EXPECT_EQ(report->text, QStringLiteral("表示できません"));
    EXPECT_EQ(report->title, DefaultTitle());
    EXPECT_TRUE(form.isVisible());
}

TEST(Form, BorderIconsChooseTheTitleBarButtons)
{
    TForm form;
    // Masks out the other window flags, so that only these four hints are compared.
    const auto all = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint;
    EXPECT_EQ(form.windowFlags() & all, all);
    form.SetBorderIcons(biSystemMenu);
    EXPECT_EQ(form.windowFlags() & all, Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::Window);
}

}  // namespace
