#pragma once

#include <QTest>
#include <gtest/gtest.h>

#include "vcl/Form.h"
#include "vcl/Memo.h"

// A memo that stands on the screen with the focus, as the user meets it.
struct ShownMemo {
    ShownMemo()
    {
        memo->setGeometry(0, 0, 300, 200);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        memo->setFocus();
    }
    TForm form;
    TMemo* memo = new TMemo(&form);
};
