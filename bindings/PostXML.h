#pragma once

#include "xmlnode/XMLNodeCollection.h"

// Typed view of an XML-RPC methodResponse document:
// methodResponse / params / param / value, where a value holds string, int, struct or array;
// a struct is a list of member (name, value); an array holds data / value.
namespace PostXML {

class IXMLMethodResponseType;
class IXMLParamsType;
class IXMLParamType;
class IXMLValueType;
class IXMLStructType;
class IXMLMemberType;
class IXMLArrayType;
class IXMLDataType;
using IXMLMethodResponseTypePtr = std::shared_ptr<IXMLMethodResponseType>;
using IXMLParamsTypePtr = std::shared_ptr<IXMLParamsType>;
using IXMLParamTypePtr = std::shared_ptr<IXMLParamType>;
using IXMLValueTypePtr = std::shared_ptr<IXMLValueType>;
using IXMLStructTypePtr = std::shared_ptr<IXMLStructType>;
using IXMLMemberTypePtr = std::shared_ptr<IXMLMemberType>;
using IXMLArrayTypePtr = std::shared_ptr<IXMLArrayType>;
using IXMLDataTypePtr = std::shared_ptr<IXMLDataType>;

class IXMLMethodResponseType : public virtual IXMLNode {
public:
    virtual IXMLParamsTypePtr GetParams() = 0;
};

class IXMLParamsType : public virtual IXMLNode {
public:
    virtual IXMLParamTypePtr GetParam() = 0;
};

class IXMLParamType : public virtual IXMLNode {
public:
    virtual IXMLValueTypePtr GetValue() = 0;
};

class IXMLValueType : public virtual IXMLNode {
public:
    virtual UnicodeString GetString() = 0;
    // EVariantTypeCastError when the "int" child is missing, empty or not a 32-bit integer.
    virtual int GetInt() = 0;
    virtual IXMLStructTypePtr GetStruct() = 0;
    virtual IXMLArrayTypePtr GetArray() = 0;
    virtual void SetString(const UnicodeString& value) = 0;
    virtual void SetInt(int value) = 0;
};

class IXMLStructType : public virtual IXMLNodeCollection {
public:
    // EListError outside [0, Count()).
    virtual IXMLMemberTypePtr GetMember(int index) = 0;
    virtual IXMLMemberTypePtr AddMember() = 0;
    // index counts all the struct's children.
    virtual IXMLMemberTypePtr InsertMember(int index) = 0;
    // For a walk that only reads, without views and into strings whose storage is kept:
    // GetMember(index)->GetName() into name, and ->GetValue()->GetString() into text. false,
    // with nothing created, where those would create what the member lacks or fail on the
    // value's class. EListError outside [0, Count()).
    virtual bool ReadMemberName(int index, UnicodeString& name) = 0;
    virtual bool ReadMemberString(int index, UnicodeString& text) = 0;
};

class IXMLMemberType : public virtual IXMLNode {
public:
    virtual UnicodeString GetName() = 0;
    virtual IXMLValueTypePtr GetValue() = 0;
    virtual void SetName(const UnicodeString& value) = 0;
};

class IXMLArrayType : public virtual IXMLNode {
public:
    virtual IXMLDataTypePtr GetData() = 0;
};

class IXMLDataType : public virtual IXMLNode {
public:
    // The first "value" only.
    virtual IXMLValueTypePtr GetValue() = 0;
};

class TXMLMethodResponseType : public TXMLNode, public virtual IXMLMethodResponseType {
public:
    void AfterConstruction() override;
    IXMLParamsTypePtr GetParams() override;
};

// TXMLParamsType and TXMLParamType read line for line like the request's (fetchAddressByPostcode)
// and are still classes of this unit: each registers this unit's class for its child, so a
// reply's "param" holds the value that knows string, int, struct and array, and a request's
// the one that knows a string only. A template behind both would stand between each class and
// TXMLNode, which every typed node derives from directly; the child lookups they share are
// bindings::TypedChild and bindings::Child.
class TXMLParamsType : public TXMLNode, public virtual IXMLParamsType {
public:
    void AfterConstruction() override;
    IXMLParamTypePtr GetParam() override;
};

class TXMLParamType : public TXMLNode, public virtual IXMLParamType {
public:
    void AfterConstruction() override;
    IXMLValueTypePtr GetValue() override;
};

class TXMLValueType : public TXMLNode, public virtual IXMLValueType {
public:
    void AfterConstruction() override;
    UnicodeString GetString() override;
    int GetInt() override;
    IXMLStructTypePtr GetStruct() override;
    IXMLArrayTypePtr GetArray() override;
    void SetString(const UnicodeString& value) override;
    void SetInt(int value) override;
};

class TXMLStructType : public TXMLNodeCollection, public virtual IXMLStructType {
public:
    void AfterConstruction() override;
    IXMLMemberTypePtr GetMember(int index) override;
    IXMLMemberTypePtr AddMember() override;
    IXMLMemberTypePtr InsertMember(int index) override;
    bool ReadMemberName(int index, UnicodeString& name) override;
    bool ReadMemberString(int index, UnicodeString& text) override;
};

class TXMLMemberType : public TXMLNode, public virtual IXMLMemberType {
public:
    void AfterConstruction() override;
    UnicodeString GetName() override;
    IXMLValueTypePtr GetValue() override;
    void SetName(const UnicodeString& value) override;
};

class TXMLArrayType : public TXMLNode, public virtual IXMLArrayType {
public:
    void AfterConstruction() override;
    IXMLDataTypePtr GetData() override;
};

class TXMLDataType : public TXMLNode, public virtual IXMLDataType {
public:
    void AfterConstruction() override;
    IXMLValueTypePtr GetValue() override;
};

// The root "methodResponse" of the document; EIntfCastError when the root is named otherwise.
IXMLMethodResponseTypePtr GetMethodResponse(IXMLDocument& document);

}  // namespace PostXML
