// Any picture with any value: formatDateTime must return, within a bounded length; the picture
// read as ISO text must parse only into a date that prints back the same way.

#include <cstdlib>

#include "FuzzInput.h"
#include "dataset/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input;
    // Folded values land between 0001-01-01 and 9999-12-31 (and a little beyond either end).
    if (!fuzz::readInput(data, size, 1'132'436.0, 1'830'000.0, input))
        return 0;
    const std::string text = dataset::formatDateTime(input.picture, input.value);
    // The longest token is a nested long date and time, well under 100 bytes.
    if (text.size() > 100 * (input.picture.size() + 1))
        std::abort();

    if (const auto parsed = dataset::parseIsoDateTime(input.picture)) {
        const std::string iso = dataset::toIsoDateTime(*parsed);
        if (dataset::parseIsoDateTime(iso) != parsed || iso.compare(0, 10, input.picture, 0, 10))
            std::abort();
    }
    return 0;
}
