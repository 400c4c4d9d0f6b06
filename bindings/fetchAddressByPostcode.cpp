/*
 * Reads and writes an XML-RPC methodCall document through typed nodes. GetMethodCall binds the
 * document's root, and the getters from there look up one named child at a time, down to the text
 * of the "string" element. Each class with a typed child registers that child's class in
 * AfterConstruction, before the base class's own step.
 */
#include "bindings/fetchAddressByPostcode.h"

#include "bindings/ChildByName.h"

namespace fetchAddressByPostcode {

using bindings::Child;
using bindings::TypedChild;
using xmlnode::InterfaceCast;
using xmlnode::NodeClass;

void TXMLMethodCallType::AfterConstruction()
{
    // GetParams asks for this same name and class, so the two change together.
    RegisterChildNode(u"params", NodeClass<TXMLParamsType>());
    TXMLNode::AfterConstruction();
}

UnicodeString TXMLMethodCallType::GetMethodName() { return ChildText(u"methodName"); }

IXMLParamsTypePtr TXMLMethodCallType::GetParams()
{
    return TypedChild<IXMLParamsType, TXMLParamsType>(*this, u"params");
}

// The text goes into the "methodName" child, the element GetMethodName reads, not into methodCall
// itself.
void TXMLMethodCallType::SetMethodName(const UnicodeString& value) { Child(*this, u"methodName")->SetNodeValue(value); }

void TXMLParamsType::AfterConstruction()
{
    RegisterChildNode(u"param", NodeClass<TXMLParamType>());
    TXMLNode::AfterConstruction();
}

IXMLParamTypePtr TXMLParamsType::GetParam() { return TypedChild<IXMLParamType, TXMLParamType>(*this, u"param"); }

void TXMLParamType::AfterConstruction()
{
    RegisterChildNode(u"value", NodeClass<TXMLValueType>());
    TXMLNode::AfterConstruction();
}

IXMLValueTypePtr TXMLParamType::GetValue() { return TypedChild<IXMLValueType, TXMLValueType>(*this, u"value"); }

UnicodeString TXMLValueType::GetString() { return ChildText(u"string"); }

void TXMLValueType::SetString(const UnicodeString& value) { Child(*this, u"string")->SetNodeValue(value); }

IXMLMethodCallTypePtr GetMethodCall(IXMLDocument& document)
{
    return InterfaceCast<IXMLMethodCallType>(
        document.GetDocBinding(u"methodCall", NodeClass<TXMLMethodCallType>(), u""));
}

}  // namespace fetchAddressByPostcode
