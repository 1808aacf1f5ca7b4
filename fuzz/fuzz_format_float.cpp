// Any picture with any value: formatFloat must return, within a bounded length.

#include <cstdlib>

#include "FuzzInput.h"
#include "dataset/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input;
    if (!fuzz::readInput(data, size, 0.0, 1e12, input))
        return 0;
    const std::string text = dataset::formatFloat(input.picture, input.value);
    // A picture character prints at most a digit and a separator; the number itself at most
    // the 309 digits of the largest double with their separators, and a sign.
    if (text.size() > 2 * input.picture.size() + 500)
        std::abort();
    return 0;
}
