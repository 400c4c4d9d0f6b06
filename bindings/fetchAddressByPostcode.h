#pragma once

#include "xmlnode/XMLNode.h"

// Typed view of an XML-RPC methodCall document:
// methodCall / methodName, methodCall / params / param / value / string.
namespace fetchAddressByPostcode {

class IXMLMethodCallType;
class IXMLParamsType;
class IXMLParamType;
class IXMLValueType;
using IXMLMethodCallTypePtr = std::shared_ptr<IXMLMethodCallType>;
using IXMLParamsTypePtr = std::shared_ptr<IXMLParamsType>;
using IXMLParamTypePtr = std::shared_ptr<IXMLParamType>;
using IXMLValueTypePtr = std::shared_ptr<IXMLValueType>;

class IXMLMethodCallType : public virtual IXMLNode {
public:
    virtual UnicodeString GetMethodName() = 0;
    virtual IXMLParamsTypePtr GetParams() = 0;
    virtual void SetMethodName(const UnicodeString& value) = 0;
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
    virtual void SetString(const UnicodeString& value) = 0;
};

class TXMLMethodCallType : public TXMLNode, public virtual IXMLMethodCallType {
public:
    void AfterConstruction() override;
    UnicodeString GetMethodName() override;
    IXMLParamsTypePtr GetParams() override;
    void SetMethodName(const UnicodeString& value) override;
};

// TXMLParamsType and TXMLParamType read line for line like the reply's (PostXML) and are still
// classes of this unit: each registers this unit's class for its child, so a request's "param"
// holds the value that knows a string only, and a reply's the one that also knows int, struct
// and array. A template behind both would stand between each class and TXMLNode, which every
// typed node derives from directly; the child lookups they share are bindings::TypedChild and
// bindings::Child.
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
    UnicodeString GetString() override;
    void SetString(const UnicodeString& value) override;
};

// The root "methodCall" of the document; EIntfCastError when the root is named otherwise.
IXMLMethodCallTypePtr GetMethodCall(IXMLDocument& document);

}  // namespace fetchAddressByPostcode
