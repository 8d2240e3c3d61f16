#include "verdict/MagicDescription.h"

#include <magic.h>

#include <mutex>

namespace verdict {

namespace {

// One libmagic handle for the process, its database loaded on first use. A handle may not be
// used by two threads at once, so calls take turns; they are rare (only for bytes already
// judged real) and short.
class TMagic {
public:
    TMagic() : fCookie(magic_open(MAGIC_NONE)) {
        if (fCookie && magic_load(fCookie, nullptr) != 0) {
            magic_close(fCookie);
            fCookie = nullptr;
        }
    }
    ~TMagic() {
        if (fCookie)
            magic_close(fCookie);
    }
    TMagic(const TMagic&) = delete;
    TMagic& operator=(const TMagic&) = delete;

    std::string Describe(const void* data, size_t size) {
        if (!fCookie)
            return {};
        std::lock_guard lock(fMutex);
        const char* text = magic_buffer(fCookie, data, size);
        std::string result = text ? text : "";
        if (result == "data")
            result.clear();
        return result;
    }

private:
    magic_t fCookie;
    std::mutex fMutex;
};

}  // namespace

std::string MagicDescription(const void* Data, size_t Size) {
    static TMagic magic;
    return magic.Describe(Data, Size);
}

}  // namespace verdict
