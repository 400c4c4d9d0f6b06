/*
 * Builds the texts of the program's exceptions: each constructor with details to report joins them
 * with fixed wording, and the base keeps the result in UTF-16 and UTF-8.
 */
#include "rtl/Exceptions.h"

#include <utility>

// The UTF-8 form is made from message_, not from the parameter, which has been moved from by then;
// message_ must stay declared before utf8_.
Exception::Exception(UnicodeString message) : message_(std::move(message)), utf8_(rtl::ToUtf8(message_)) {}

namespace {

// The views are copied into text before the call returns, so a temporary such as IntToStr(line)
// lives long enough.
UnicodeString Join(std::initializer_list<std::u16string_view> parts)
{
    UnicodeString text;
    for (const auto part : parts)
        text += part;
    return text;
}

}  // namespace

EDOMParseError::EDOMParseError(std::u16string_view reason, int line, std::u16string_view sourceText)
    : Exception(Join({reason, u"\r\n", u"行", u": ", IntToStr(line), u"\r\n", sourceText}))
{
}

EXMLDocError EXMLDocError::NotSingleTextNode(std::u16string_view elementName)
{
    return EXMLDocError(Join({u"要素 \"", elementName, u"\" に単一のテキスト ノードが含まれていません"}));
}

EIntfCastError::EIntfCastError() : Exception(u"Interface はサポートされていません") {}

EVariantTypeCastError::EVariantTypeCastError(std::u16string_view fromType, std::u16string_view toType)
    : Exception(Join({fromType, u"型から ", toType, u" 型へのバリアント型変換はできません"}))
{
}

EListError::EListError(long long index)
    : Exception(Join({u"リストのインデックスが範囲を超えています (", IntToStr(index), u")"}))
{
}

EFOpenError::EFOpenError(std::u16string_view fullPath, std::u16string_view reason)
    : EStreamError(Join({u"ファイル ", fullPath, u" は開けません。 ", reason, u" "}))
{
}

EFCreateError::EFCreateError(std::u16string_view fullPath, std::u16string_view reason)
    : EStreamError(Join({u"ファイル ", fullPath, u" は作成できません。 ", reason, u" "}))
{
}
