#pragma once

#include <string_view>

// The two files the commands hand each other, as the window names them.
constexpr const char* RequestFile = "fetchAddressByPostcode.xml";
constexpr const char* ResponseFile = "PostXML.xml";
// What the response file holds before a send under test: the reply of an earlier one.
constexpr std::string_view OldResponse = "<old/>";
