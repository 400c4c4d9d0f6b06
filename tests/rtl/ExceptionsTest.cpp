/*
 * Pins the exact text of the exception messages, as UTF-16 through Message() and as UTF-8 through
 * what().
 */
#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, MessagesFollowTheirFormats)
{
    // The parts are joined by CR LF, not by a bare LF.
    EXPECT_EQ(EDOMParseError(u"reason", 3, u"<a>").Message(), u"reason\r\n行: 3\r\n<a>");
    EXPECT_EQ(EXMLDocError::NotSingleTextNode(u"string").Message(),
        u"要素 \"string\" に単一のテキスト ノードが含まれていません");
    EXPECT_EQ(EIntfCastError().Message(), u"Interface はサポートされていません");
    EXPECT_EQ(
        EVariantTypeCastError(u"Null", u"Integer").Message(), u"Null型から Integer 型へのバリアント型変換はできません");
    EXPECT_EQ(EListError(-1).Message(), u"リストのインデックスが範囲を超えています (-1)");
    EXPECT_EQ(EFOpenError(u"/w/a.xml", u"No such file or directory").Message(),
        u"ファイル /w/a.xml は開けません。 No such file or directory ");
}

TEST(Exceptions, WhatIsTheMessageInUtf8)
{
    const EListError error(5);
    EXPECT_STREQ(error.what(), "リストのインデックスが範囲を超えています (5)");
    // Message() must give the full text through the base class too, since handlers may catch by
    // Exception.
    const Exception& base = error;
    EXPECT_EQ(base.Message(), u"リストのインデックスが範囲を超えています (5)");
}
