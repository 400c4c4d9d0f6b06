// The peer: the same window written in plain Qt Widgets (geometry, captions and memo font
// alike, no icon), ended at its first frame.
#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "bench/window/FirstFrame.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Needs the application object, whose instance it installs itself on, and must precede show so
    // that the first expose cannot slip past it.
    const EndAtFirstFrame end;
    QWidget window;
    window.setWindowTitle(QString::fromUtf8("Kestavo専用 〒から住所検索\u3000XML-RPC"));
    window.resize(392, 313);
    QFont memoFont(QStringLiteral("IPAGothic"));
    memoFont.setPixelSize(15);
    // The window owns its children and deletes them. They are created in the tab order of the real
    // window: two buttons, edit box, third button, memo.
    auto* button1 = new QPushButton(QString::fromUtf8("リクエスト用XML生成"), &window);
    button1->setGeometry(9, 9, 120, 25);
    auto* button2 = new QPushButton(QString::fromUtf8("送信"), &window);
    button2->setGeometry(131, 9, 75, 25);
    auto* edit = new QLineEdit(QStringLiteral("1010047"), &window);
    edit->setGeometry(288, 11, 88, 21);
    auto* button3 = new QPushButton(QString::fromUtf8("結果表示"), &window);
    button3->setGeometry(208, 9, 75, 25);
    auto* memo = new QPlainTextEdit(QStringLiteral("Memo1"), &window);
    // No layout is used: 41 + 272 fills the height of 313 exactly.
    memo->setGeometry(0, 41, 392, 272);
    memo->setFont(memoFont);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    window.show();
    // The filter ends the process with status 0 from inside this loop, so exec returns only if the
    // loop stops before a frame.
    return QApplication::exec();
}
