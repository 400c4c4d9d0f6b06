#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

#include "vcl/Application.h"
#include "vcl/Edit.h"
#include "vcl/Memo.h"

// What Qt itself says, read from the real widgets, in a process whose environment names a
// Japanese locale as a Japanese desktop's does (LANG=ja_JP.UTF-8, as the test's registration
// sets): the application object has loaded Qt's own Japanese translation.
namespace {

// Qt's words for the standard editing items, in its Japanese translation.
const char* const JapaneseEditingItems
    = "元に戻す(&U) / やり直す(&R) / 切り取り(&T) / コピー(&C) / 貼り付け(&P) / 削除 / すべてを選択";

// The words of the items of the context menu that the keyboard's menu key brings up over
// widget, shortcuts left out, which is closed again.
std::string ContextMenuOf(QWidget& widget)
{
    QStringList items;
    // Fires inside an event loop: the menu's own, where the widget runs it modally, or the wait's.
    QTimer::singleShot(0, [&items] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text().section(u'\t', 0, 0);
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), widget.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&widget, &event);
    EXPECT_TRUE(QTest::qWaitFor([&items] { return !items.isEmpty(); }, 2000)) << "no context menu came";
    return items.join(QStringLiteral(" / ")).toStdString();
}

TEST(ApplicationLanguage, TheContextMenusAreInJapanese)
{
    TMemo memo(nullptr);
    memo.resize(300, 200);
    memo.show();
    EXPECT_EQ(ContextMenuOf(memo), JapaneseEditingItems);
    TEdit box(nullptr);
    box.resize(100, 24);
    box.show();
    EXPECT_EQ(ContextMenuOf(box), JapaneseEditingItems);
}

}  // namespace
