#pragma once

#include "rtl/Exceptions.h"

// Any send that did not end in a reply counted as a success: no connection, a time-out,
// a malformed or cut reply, or a reply whose status means failure.
class EHttpError : public Exception {
public:
    using Exception::Exception;
};
