#pragma once
// The console's settings store: sections of keys with text values, kept in the database
// (table dbinifile), so that every workstation on one database shares them.

#include <string>
#include <string_view>

#include "dataset/Connection.h"
#include "host/host_export.h"

namespace korvel {

class HOST_EXPORT TDBIniFile {
public:
    explicit TDBIniFile(dataset::Connection &connection);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // "1"/"0" as written by WriteBool; any other stored text gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // Stores the text exactly as given (line breaks included).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

private:
    dataset::Connection &connection_;
};

} // namespace korvel
