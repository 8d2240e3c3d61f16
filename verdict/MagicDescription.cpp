// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/MagicDescription.h"

#include <dlfcn.h>
#include <magic.h>

#include <mutex>

namespace verdict {

namespace {

// libmagic, loaded into the process only when a description is first asked for: most commands
// never print one, and the library and the compression libraries it needs cost more start-up
// time than the whole encryption of a small file.
struct TMagicLibrary {
    void* handle = nullptr;
    decltype(&magic_open) open = nullptr;
    decltype(&magic_load) load = nullptr;
    decltype(&magic_buffer) buffer = nullptr;
    decltype(&magic_close) close = nullptr;

    TMagicLibrary() {
        handle = ::dlopen(LOCKVANE_LIBMAGIC_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        open = reinterpret_cast<decltype(open)>(::dlsym(handle, "magic_open"));
        load = reinterpret_cast<decltype(load)>(::dlsym(handle, "magic_load"));
        buffer = reinterpret_cast<decltype(buffer)>(::dlsym(handle, "magic_buffer"));
        close = reinterpret_cast<decltype(close)>(::dlsym(handle, "magic_close"));
        if (!open || !load || !buffer || !close)
            open = nullptr;
    }
};

// One libmagic handle for the process, its database loaded on first use. A handle may not be
// used by two threads at once, so calls take turns; they are rare (only for bytes already
// judged real) and short.
class TMagic {
public:
    TMagic() {
        if (!fLib.open)
            return;
        fCookie = fLib.open(MAGIC_NONE);
        if (fCookie && fLib.load(fCookie, nullptr) != 0) {
            fLib.close(fCookie);
            fCookie = nullptr;
        }
    }
    ~TMagic() {
        if (fCookie)
            fLib.close(fCookie);
    }
    TMagic(const TMagic&) = delete;
    TMagic& operator=(const TMagic&) = delete;

    std::string Describe(const void* data, size_t size) {
        if (!fCookie)
            return {};
        std::lock_guard lock(fMutex);
        const char* text = fLib.buffer(fCookie, data, size);
        std::string result = text ? text : "";
        if (result == "data")
            result.clear();
        return result;
    }

private:
    TMagicLibrary fLib;
    magic_t fCookie = nullptr;
    std::mutex fMutex;
};

}  // namespace

std::string MagicDescription(const void* Data, size_t Size) {
    static TMagic magic;
    return magic.Describe(Data, Size);
}

}  // namespace verdict
