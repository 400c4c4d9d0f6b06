#pragma once

#include <exception>
#include <string>

#include "rtl/UnicodeString.h"

// The one exception family of the program. Message() is what the error report shows;
// what() is the same text in UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(UnicodeString message);
    const UnicodeString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    UnicodeString message_;
    std::string utf8_;
};

// A document that could not be loaded: "%s%s%s: %d%s%s" of reason, CR LF, "行", line, CR LF, source text.
class EDOMParseError : public Exception {
public:
    EDOMParseError(std::u16string_view reason, int line, std::u16string_view sourceText);
};

class EXMLDocError : public Exception {
public:
    using Exception::Exception;
    // An element whose content is not one text node where one was needed.
    static EXMLDocError NotSingleTextNode(std::u16string_view elementName);
};

// A counted reference cast to an interface its object does not offer.
class EIntfCastError : public Exception {
public:
    EIntfCastError();
};

class EVariantTypeCastError : public Exception {
public:
    EVariantTypeCastError(std::u16string_view fromType, std::u16string_view toType);
};

class EListError : public Exception {
public:
    explicit EListError(long long index);
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened for reading; fullPath is the absolute path.
class EFOpenError : public EStreamError {
public:
    EFOpenError(std::u16string_view fullPath, std::u16string_view reason);
};

// A file that cannot be created or written.
class EFCreateError : public EStreamError {
public:
    EFCreateError(std::u16string_view fullPath, std::u16string_view reason);
};
