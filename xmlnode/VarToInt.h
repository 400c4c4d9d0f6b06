#pragma once

#include "xmlnode/XMLIntf.h"

// Whole decimal numbers in 32-bit range, with an optional sign and surrounding XML blanks;
// Null and anything else throw EVariantTypeCastError.
int VarToInt(const xmlnode::NodeValue& value);
