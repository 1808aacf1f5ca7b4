/*
 * Writes a GUID as text in braces with upper-case hex digits, and defines the destructor of
 * IInterface.
 */
#include "host/Interface.h"

#include <cstdio>

namespace korvel {

std::string TGUID::ToString() const
{
    // Two braces, four hyphens and 32 hex digits make 38 characters; the 39th is the closing zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(Data1), static_cast<unsigned>(Data2),
                  static_cast<unsigned>(Data3), Data4[0], Data4[1], Data4[2], Data4[3], Data4[4],
                  Data4[5], Data4[6], Data4[7]);
    return text;
}

IInterface::~IInterface() = default;

} // namespace korvel
