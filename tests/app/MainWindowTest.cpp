/*
 * Checks a TForm1 window through the state Qt reports for it: texts, places, fonts, icon,
 * accessible names, and its answer to resizing, typing and pasting. Nearly every test builds its
 * own ShownWindow, which must be active before focus and keys mean anything, and then reads the
 * form's controls directly. The table-driven tests pair a row with a function that picks a control
 * or with sizes or keys to apply, and RowName names the rows. Focus and clipboard belong to the
 * whole application, so a test sets or waits for what it relies on.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "tests/support/NamedRow.h"
#include "tests/support/ProgramFiles.h"
#include "tests/support/TempDir.h"

namespace {

// The window as Run shows it: shown, active, with the focus where showing put it.
struct ShownWindow {
    // QApplication::focusWidget() gives nothing until a window of the application is active, and
    // activation arrives later from the window system, hence the wait. The check is an EXPECT
    // because the ASSERT macros return from the function, which a constructor does not allow.
    ShownWindow()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    TForm1 form;
};

TEST(MainWindow, BeforeShowingTheDefaultsAreNotYetSet)
{
    // Built but never shown: the code and the two file names are still empty here, and a shown
    // window has them, so it is showing that fills them in.
    TForm1 form;
    EXPECT_EQ(form.Edit1->Text(), u"");
    EXPECT_EQ(form.FSendXMLFileName, u"");
    EXPECT_EQ(form.FGetXMLFileName, u"");
    // Text() ends the line with a carriage return and line feed, while Strings(0) gives the same
    // line without them.
    EXPECT_EQ(form.Memo1->Lines->Text(), u"Memo1\r\n");
    EXPECT_FALSE(form.XMLDocument1->Active());
}

TEST(MainWindow, ShownWithItsLayoutTextsAndDefaults)
{
    ShownWindow window;
    TForm1& form = window.form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kestavo専用 〒から住所検索\u3000XML-RPC"));
    EXPECT_EQ(form.size(), QSize(392, 313));
    // The available area may start away from 0, so its left and top are added. Whole-number
    // division drops a half pixel: an area of 1920 by 1080 at 0, 0 gives x = (1920 - 392) / 2 =
    // 764 and y = (1080 - 313) / 2 = 383.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred by its inner size, the outer frame being the window system's.
    EXPECT_EQ(
        form.pos(), QPoint(screen.left() + (screen.width() - 392) / 2, screen.top() + (screen.height() - 313) / 2));

    EXPECT_EQ(form.Button1->text(), QStringLiteral("リクエスト用XML生成"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("送信"));
    EXPECT_EQ(form.Button3->text(), QStringLiteral("結果表示"));
    EXPECT_EQ(form.Edit1->Text(), u"1010047");
    EXPECT_EQ(form.Memo1->Lines->Count(), 1);
    EXPECT_EQ(form.Memo1->Lines->Strings(0), u"Memo1");
    EXPECT_EQ(form.FSendXMLFileName, u"fetchAddressByPostcode.xml");
    EXPECT_EQ(form.FGetXMLFileName, u"PostXML.xml");
    EXPECT_EQ(QApplication::focusWidget(), form.Button1);
    EXPECT_FALSE(form.XMLDocument1->Active());
    EXPECT_EQ(form.XMLDocument1->Options,
        (TXMLDocOptions{doNodeAutoCreate, doAttrNull, doAutoPrefix, doNamespaceDecl, doAutoSave}));
    EXPECT_EQ(form.XMLDocument1->DOMVendorDesc, u"MSXML");
}

// A control of the shown window, picked from it.
using Control = QWidget* (*)(TForm1&);

// The tables are made before any test shows its window, so a row cannot hold a control itself; it
// holds one of these functions, called once the window exists.
QWidget* Form(TForm1& form) { return &form; }
QWidget* Panel1(TForm1& form) { return form.Panel1; }
QWidget* Button1(TForm1& form) { return form.Button1; }
QWidget* Button2(TForm1& form) { return form.Button2; }
QWidget* Button3(TForm1& form) { return form.Button3; }
QWidget* Edit1(TForm1& form) { return form.Edit1; }
QWidget* Memo1(TForm1& form) { return form.Memo1; }

// The bounds are in the parent's coordinates, so a button's 9, 9 counts from the corner of Panel1.
struct PlaceCase {
    const char* name;
    Control control;
    Control parent;
    QRect bounds;
};

using test_support::PrintTo;

class MainWindowPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(MainWindowPlace, SitsInItsParentAtItsBounds)
{
    ShownWindow window;
    const QWidget* control = GetParam().control(window.form);
    EXPECT_EQ(control->parentWidget(), GetParam().parent(window.form));
    EXPECT_EQ(control->geometry(), GetParam().bounds);
}

// The heights add up to the form's: 41 for the strip and 272 for the memo make 313.
INSTANTIATE_TEST_SUITE_P(Controls, MainWindowPlace,
    testing::Values(PlaceCase{"Panel1", Panel1, Form, {0, 0, 392, 41}},
        PlaceCase{"Button1", Button1, Panel1, {9, 9, 120, 25}}, PlaceCase{"Button2", Button2, Panel1, {131, 9, 75, 25}},
        PlaceCase{"Edit1", Edit1, Panel1, {288, 11, 88, 21}}, PlaceCase{"Button3", Button3, Panel1, {208, 9, 75, 25}},
        PlaceCase{"Memo1", Memo1, Form, {0, 41, 392, 272}}),
    test_support::RowName);

struct FontCase {
    const char* name;
    Control control;
    const char* family;
    int emHeight;
};

class MainWindowFont : public testing::TestWithParam<FontCase> {};

// QFontInfo tells which font was really matched, where QFont would only repeat the one asked for.
// The test therefore needs both families installed on the machine.
TEST_P(MainWindowFont, ResolvesToItsStandIn)
{
    ShownWindow window;
    const QFontInfo font(GetParam().control(window.form)->font());
    EXPECT_EQ(font.family(), QString::fromUtf8(GetParam().family));
    EXPECT_EQ(font.pixelSize(), GetParam().emHeight);
}

INSTANTIATE_TEST_SUITE_P(Controls, MainWindowFont,
    testing::Values(FontCase{"Form", Form, "DejaVu Sans", 11}, FontCase{"Panel1", Panel1, "DejaVu Sans", 11},
        FontCase{"Button1", Button1, "DejaVu Sans", 11}, FontCase{"Edit1", Edit1, "IPAGothic", 13},
        FontCase{"Memo1", Memo1, "IPAGothic", 15}),
    test_support::RowName);

TEST(MainWindow, FrameTitleBarAndIcon)
{
    ShownWindow window;
    TForm1& form = window.form;
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // A window of fixed size would have equal minimum and maximum sizes; the missing maximize
    // button must not mean that the window cannot be resized.
    EXPECT_NE(form.minimumSize(), form.maximumSize());
    // The icon comes once a window has been drawn.
    EXPECT_TRUE(QTest::qWaitFor([&form] { return !form.windowIcon().isNull(); }, 5000));
    // Sorted by width so that the comparison does not hang on the order in which the icon lists
    // its sizes.
    QList<QSize> sizes = form.windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}}));
    // Each image is its art's pixels, as the PNG of that size holds them.
    const auto pixels = [](const QImage& image) {
        // Both images are brought to one format before their bytes are compared. At 32 bits a
        // pixel the rows have no padding, so equal pixels give equal bytes. The QByteArray copies
        // them, since argb ends with the call.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return QByteArray(reinterpret_cast<const char*>(argb.constBits()), argb.sizeInBytes());
    };
    for (const QSize size : sizes) {
        const QImage art(QStringLiteral(ICON_ART "/%1.png").arg(size.width()));
        // Without the art there is nothing to compare with, so the test ends here and names the
        // width.
        ASSERT_FALSE(art.isNull()) << size.width();
        EXPECT_EQ(pixels(form.windowIcon().pixmap(size).toImage()), pixels(art)) << size.width();
    }
}

// Screen readers hear the two fields by name, in the window's language, and the buttons by their
// captions; the names change no pixel of the window.
TEST(MainWindow, FieldsAreNamedForScreenReadersWithoutAPixelChanged)
{
    ShownWindow shown;
    TForm1& form = shown.form;
    const auto name
        = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };
    EXPECT_EQ(name(form.Edit1), QStringLiteral(u"郵便番号"));
    EXPECT_EQ(name(form.Memo1), QStringLiteral(u"結果"));
    EXPECT_EQ(name(form.Button1), QStringLiteral(u"リクエスト用XML生成"));
    EXPECT_EQ(name(form.Button2), QStringLiteral(u"送信"));
    EXPECT_EQ(name(form.Button3), QStringLiteral(u"結果表示"));

    // The first picture must be taken while the names are still set; the second follows their
    // removal, and QImage compares the two by content.
    const QImage named = form.grab().toImage();
    form.Edit1->setAccessibleName(QString());
    form.Memo1->setAccessibleName(QString());
    EXPECT_EQ(form.grab().toImage(), named);
}

TEST(MainWindow, MemoSettings)
{
    ShownWindow window;
    TMemo& memo = *window.form.Memo1;
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // No wrap: a long line scrolls sideways.
    memo.SetText(UnicodeString(300, u'x'));
    memo.setFocus();
    QTest::keyClick(&memo, Qt::Key_End);
    // End puts the caret after the 300th character, which the memo can show only by scrolling
    // sideways.
    EXPECT_GT(memo.horizontalScrollBar()->value(), 0);
    // Equal tops for the first and last caret positions mean that the text still stands on one
    // visual line.
    EXPECT_EQ(memo.CaretRect(300).top(), memo.CaretRect(0).top());
    // Not read-only: the user's typing goes in.
    QTest::keyClicks(&memo, "y");
    EXPECT_EQ(memo.Lines->Strings(0), UnicodeString(300, u'x') + u"y");
}

struct SizeCase {
    const char* name;
    int width, height;
};

class MainWindowResized : public testing::TestWithParam<SizeCase> {};

// At 640 by 480 the memo gets 640 by 439 below the strip; at 200 by 100 it gets 200 by 59. The
// buttons and the box do not move, so at a width of 200 the box at x = 288 lies wholly outside the
// strip.
TEST_P(MainWindowResized, KeepsTheStripAt41AndGivesTheRestToTheMemo)
{
    const SizeCase& s = GetParam();
    ShownWindow window;
    TForm1& form = window.form;
    form.resize(s.width, s.height);
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 0, s.width, 41));
    EXPECT_EQ(form.Memo1->geometry(), QRect(0, 41, s.width, s.height - 41));
    EXPECT_EQ(form.Button1->geometry(), QRect(9, 9, 120, 25));
    EXPECT_EQ(form.Edit1->geometry(), QRect(288, 11, 88, 21));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainWindowResized,
    testing::Values(SizeCase{"Larger", 640, 480}, SizeCase{"AsDesigned", 392, 313}, SizeCase{"Smaller", 200, 100}),
    test_support::RowName);

TEST(MainWindow, TabOrderEndsInTheMemoWhichKeepsATypedTab)
{
    ShownWindow window;
    TForm1& form = window.form;
    // Showing leaves the focus on Button1, so the first Tab leads to Button2. The order is not the
    // one seen on screen: Edit1 at x = 288 comes before Button3 at x = 208.
    const QWidget* expected[] = {form.Button2, form.Edit1, form.Button3, form.Memo1};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    // The caret goes to the start first, so that the tab lands before the word and the caret
    // positions 0 and 1 enclose it.
    QTest::keyClick(form.Memo1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.Memo1);
    EXPECT_EQ(form.Memo1->Lines->Strings(0), u"\tMemo1");

    // The stop falls at every second average character width; the font is fixed-pitch.
    EXPECT_EQ(form.Memo1->CaretRect(1).left() - form.Memo1->CaretRect(0).left(),
        QFontMetrics(form.Memo1->font()).horizontalAdvance("ab"));
}

// Typing is filtered to digits; a paste arrives whole, for prepare to trim.
TEST(MainWindow, PostalCodeBoxTakesTypedDigitsOnlyWithoutInputMethod)
{
    ShownWindow window;
    TEdit& edit = *window.form.Edit1;
    edit.clear();
    // Of the six characters typed, only 1, 0 and 1 get in.
    QTest::keyClicks(&edit, QStringLiteral("1a0-1b"));
    EXPECT_EQ(edit.Text(), u"101");
    QApplication::clipboard()->setText(QStringLiteral("-0047 "));
    // The paste goes in at the caret, after 101, and keeps its hyphen and its trailing blank.
    edit.paste();
    EXPECT_EQ(edit.Text(), u"101-0047 ");

    // Asks the box what an input method would ask it. sendEvent returns after the event is
    // handled, so the answer can be read at once.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(&edit, &query);
    EXPECT_FALSE(query.value(Qt::ImEnabled).toBool());
}

// onEdit sends the key to Edit1 instead of Button1; prepares tells whether that key should click
// Button1 and so fill the memo.
struct KeyCase {
    const char* name;
    Qt::Key key;
    bool onEdit;
    bool prepares;
};

class MainWindowKey : public testing::TestWithParam<KeyCase> {};

TEST_P(MainWindowKey, ClicksTheFocusedButtonButNoButtonIsDefault)
{
    // The form names its request file without a folder, so the file must lie in the working
    // directory before a key is pressed. The window is declared last and so is destroyed first,
    // while the folder still exists.
    TempDir dir;
    dir.Write(RequestFile, ReadFile(REQUEST_TEMPLATE));
    const CurrentDirectory cwd(dir.path());
    const KeyCase& c = GetParam();
    ShownWindow window;
    TForm1& form = window.form;
    QSignalSpy clicks1(form.Button1, &QPushButton::clicked);
    QSignalSpy clicks2(form.Button2, &QPushButton::clicked);
    QSignalSpy clicks3(form.Button3, &QPushButton::clicked);
    QWidget* target = c.onEdit ? static_cast<QWidget*>(form.Edit1) : form.Button1;
    target->setFocus();
    QTest::keyClick(target, c.key);
    EXPECT_EQ(clicks1.count(), c.prepares ? 1 : 0);
    // Counts cannot be negative, so a sum of 0 means that neither button was clicked.
    EXPECT_EQ(clicks2.count() + clicks3.count(), 0);
    // When no request is prepared, the memo must still hold its starting text.
    EXPECT_EQ(form.Memo1->Text(), c.prepares ? form.XMLDocument1->XML() : u"Memo1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Keys, MainWindowKey,
    testing::Values(KeyCase{"EnterOnButton1", Qt::Key_Return, false, true},
        KeyCase{"SpaceOnButton1", Qt::Key_Space, false, true}, KeyCase{"EnterInEdit1", Qt::Key_Return, true, false},
        KeyCase{"EscapeInEdit1", Qt::Key_Escape, true, false}),
    test_support::RowName);

}  // namespace
