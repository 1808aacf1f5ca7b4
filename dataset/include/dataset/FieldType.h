#pragma once

namespace dataset {

enum class FieldType {
    Integer16,
    Integer32,
    Integer64,
    Float,
    String,   // text with a size in characters
    Memo,     // long text
    Date,     // "yyyy-mm-dd"
    DateTime, // "yyyy-mm-dd hh:nn:ss"
    Boolean,  // stored as 'y' / 'n'
};

} // namespace dataset
