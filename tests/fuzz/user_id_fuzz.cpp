#include "line_user_id.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Restoring undoes scrambling for any text, and never changes the groups or their count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string scrambled = nimbrel::scrambleUserId(text);
    if (nimbrel::restoreUserId(scrambled) != text || scrambled.size() != text.size())
        std::abort();
    (void)nimbrel::restoreUserId(text);
    return 0;
}
