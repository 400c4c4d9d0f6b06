#include "IdHTTP.h"

#include "Exceptions.h"

struct TIdHTTP::Session {};

TIdHTTP::TIdHTTP()
    : ConnectTimeout(std::chrono::seconds(10)), ReadTimeout(std::chrono::seconds(30)), session_(std::make_unique<Session>())
{
}

TIdHTTP::~TIdHTTP() = default;

void TIdHTTP::Post(const UnicodeString&, TMemoryStream&, TMemoryStream&)
{
    throw Exception(u"HTTP client not available yet");
}
