#pragma once
// The console's records that its modules fill for each other: a user, an employee, a partner,
// a product. Ids are 0 when nothing was found. Text fields hold at most the width in their
// type, the width of the column they come from (or of the display text built from them).

#include <cstdint>

#include "host/ShortString.h"

namespace korvel {

// A console user (table `user`), as the security module finds or chooses one.
struct TUserDesc {
    std::int32_t UserID = 0;
    TShortString<50> FirstName;
    TShortString<50> LastName;

    friend bool operator==(const TUserDesc &, const TUserDesc &) = default;
};

// An employee (table `employee`), as the employee module's chooser gives one. A name, one blank
// and a surname fit the 51 characters of a driver's display text.
struct TEmployeeDesc {
    std::int32_t EmployeeID = 0;
    TShortString<25> FirstName;
    TShortString<25> LastName;

    friend bool operator==(const TEmployeeDesc &, const TEmployeeDesc &) = default;
};

// A business partner (table `partner`), as the partner module's chooser gives one. The name is
// the first field.
struct TPartnerDesc {
    TShortString<100> Name;
    std::int32_t PartnerID = 0;
    TShortString<50> ContactPerson;

    friend bool operator==(const TPartnerDesc &, const TPartnerDesc &) = default;
};

// A product (table `product`), as the product module's chooser gives one.
struct TProductDesc {
    std::int32_t ProductID = 0;
    TShortString<100> Name;
    double Price = 0;

    friend bool operator==(const TProductDesc &, const TProductDesc &) = default;
};

} // namespace korvel
