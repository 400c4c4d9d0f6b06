/*
 * Gives an XML-RPC reply typed accessors, one class per element kind. GetMethodResponse binds the
 * document's root, and each getter then steps one element down, through params, param and value to
 * an array or struct. AfterConstruction registers which class stands for a child tag, and the
 * getters rely on that when they cast. A getter may append an element that is missing, so even a
 * reading walk can change the document.
 */
#include "bindings/PostXML.h"

#include "bindings/ChildByName.h"
#include "xmlnode/VarToInt.h"

namespace PostXML {

using bindings::Child;
using bindings::TypedChild;
using xmlnode::InterfaceCast;
using xmlnode::NodeClass;
using xmlnode::TypedView;

// The class registered for a tag must be the one its getter names, here TXMLParamsType in
// GetParams, because TypedChild converts on the strength of this registration. Change both
// together; the same holds for the classes below.
void TXMLMethodResponseType::AfterConstruction()
{
    RegisterChildNode(u"params", NodeClass<TXMLParamsType>());
    TXMLNode::AfterConstruction();
}

IXMLParamsTypePtr TXMLMethodResponseType::GetParams()
{
    return TypedChild<IXMLParamsType, TXMLParamsType>(*this, u"params");
}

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

// Only struct and array get classes of their own. The string and int children are read and written
// as plain nodes, so they need no registration.
void TXMLValueType::AfterConstruction()
{
    RegisterChildNode(u"struct", NodeClass<TXMLStructType>());
    RegisterChildNode(u"array", NodeClass<TXMLArrayType>());
    TXMLNode::AfterConstruction();
}

UnicodeString TXMLValueType::GetString() { return ChildText(u"string"); }

// Goes through Child, so with auto-create on a missing int element is appended before its value is
// converted.
int TXMLValueType::GetInt() { return VarToInt(Child(*this, u"int")->GetNodeValue()); }

IXMLStructTypePtr TXMLValueType::GetStruct() { return TypedChild<IXMLStructType, TXMLStructType>(*this, u"struct"); }

IXMLArrayTypePtr TXMLValueType::GetArray() { return TypedChild<IXMLArrayType, TXMLArrayType>(*this, u"array"); }

void TXMLValueType::SetString(const UnicodeString& value) { Child(*this, u"string")->SetNodeValue(value); }

void TXMLValueType::SetInt(int value) { Child(*this, u"int")->SetNodeValue(value); }

// A struct is a collection whose items are its member elements: the item tag tells the collection
// which children to handle, and the registration gives them the class GetMember converts to.
void TXMLStructType::AfterConstruction()
{
    RegisterChildNode(u"member", NodeClass<TXMLMemberType>());
    SetItemTag(u"member");
    SetItemInterface<IXMLMemberType>();
    TXMLNodeCollection::AfterConstruction();
}

IXMLMemberTypePtr TXMLStructType::GetMember(int index)
{
    return TypedView<IXMLMemberType, TXMLMemberType>(ItemView(index));
}

// Returns false when the name cannot be read in place; the caller then falls back to GetMember and
// its accessors.
bool TXMLStructType::ReadMemberName(int index, UnicodeString& name) { return ReadItemText(index, u"name", name); }

// "value" is the child TXMLMemberType registers, as TXMLValueType, whose GetString reads "string".
bool TXMLStructType::ReadMemberString(int index, UnicodeString& text)
{
    return ReadItemText(index, u"value", u"string", text);
}

// The index -1 asks for a place at the end, where InsertMember passes a chosen position.
IXMLMemberTypePtr TXMLStructType::AddMember() { return TypedView<IXMLMemberType, TXMLMemberType>(AddItem(-1)); }

IXMLMemberTypePtr TXMLStructType::InsertMember(int index)
{
    return TypedView<IXMLMemberType, TXMLMemberType>(AddItem(index));
}

// Only value is registered; name is a plain text child, which GetName and SetName reach by its
// tag.
void TXMLMemberType::AfterConstruction()
{
    RegisterChildNode(u"value", NodeClass<TXMLValueType>());
    TXMLNode::AfterConstruction();
}

UnicodeString TXMLMemberType::GetName() { return ChildText(u"name"); }

IXMLValueTypePtr TXMLMemberType::GetValue() { return TypedChild<IXMLValueType, TXMLValueType>(*this, u"value"); }

void TXMLMemberType::SetName(const UnicodeString& value) { Child(*this, u"name")->SetNodeValue(value); }

void TXMLArrayType::AfterConstruction()
{
    RegisterChildNode(u"data", NodeClass<TXMLDataType>());
    TXMLNode::AfterConstruction();
}

IXMLDataTypePtr TXMLArrayType::GetData() { return TypedChild<IXMLDataType, TXMLDataType>(*this, u"data"); }

// Closes the recursion: a value may hold an array, whose data holds a value of the same class
// again.
void TXMLDataType::AfterConstruction()
{
    RegisterChildNode(u"value", NodeClass<TXMLValueType>());
    TXMLNode::AfterConstruction();
}

// Asks by tag with no index, so it yields a single value however many the data element holds.
IXMLValueTypePtr TXMLDataType::GetValue() { return TypedChild<IXMLValueType, TXMLValueType>(*this, u"value"); }

// Every typed walk starts here, since the root's class carries the first registration that the
// getters below it depend on.
IXMLMethodResponseTypePtr GetMethodResponse(IXMLDocument& document)
{
    return InterfaceCast<IXMLMethodResponseType>(
        document.GetDocBinding(u"methodResponse", NodeClass<TXMLMethodResponseType>(), u""));
}

}  // namespace PostXML
