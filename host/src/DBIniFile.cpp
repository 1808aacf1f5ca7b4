/*
 * Keeps settings in the dbinifile table, found by section and key. Booleans travel through the
 * string methods as the texts 1 and 0, and reads fall back to the caller's default when no usable
 * value is stored. A write inserts the row or, where the key is taken, replaces its value.
 */
#include "host/DBIniFile.h"

#include "dataset/SqlDriver.h"
#include "dataset/Statement.h"

namespace korvel {

TDBIniFile::TDBIniFile(dataset::Connection &connection) : connection_(connection) {}

std::string TDBIniFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const
{
    dataset::Statement st(
        connection_, "SELECT value FROM dbinifile WHERE section = :section AND keyname = :keyname");
    st.bind("section", section).bind("keyname", key);
    st.open();
    // A missing row and a NULL value both give the default, while an empty text that was stored is
    // returned as it is.
    if (st.eof() || st.value(0).isNull())
        return std::string(defaultValue);
    return st.value(0).asText();
}

bool TDBIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // The empty default matches neither text below, so a missing value ends at defaultValue, as
    // does a stored text such as "true".
    const std::string v = ReadString(section, key, "");
    if (v == "1")
        return true;
    if (v == "0")
        return false;
    return defaultValue;
}

void TDBIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // One statement, so that two workstations writing the same key cannot collide.
    const dataset::SqlDriver &driver = connection_.driver();
    const std::string_view rowKey[] = {"section", "keyname"};
    const std::string sql =
        "INSERT INTO dbinifile (section, keyname, value) VALUES (:section, :keyname, :value)" +
        driver.onKeyTaken(rowKey) + "value = " + driver.insertedValue("value");
    dataset::Statement st(connection_, sql);
    st.bind("section", section).bind("keyname", key).bind("value", value);
    st.execute();
}

void TDBIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

} // namespace korvel
