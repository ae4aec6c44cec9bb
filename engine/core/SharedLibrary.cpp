/*
 * Opens a native library once, trying its names in order, and looks up symbols in it; in browser
 * builds opening fails with a message.
 */
#include "engine/core/SharedLibrary.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace tb {

SharedLibrary::SharedLibrary(const char* what, std::initializer_list<const char*> sonames)
    : what_(what), sonames_(sonames) {}

bool SharedLibrary::Open(std::string* why) {
    // One attempt serves all callers: a failure is kept in error_ and reported again by later
    // calls, not retried.
    std::call_once(once_, [this] {
#ifndef __EMSCRIPTEN__
        std::string tried;
        for (const char* name : sonames_) {
            if ((handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL))) return;
            const char* e = dlerror();
            tried += std::string(tried.empty() ? "" : "; ") + (e ? e : name);
        }
        error_ = std::string("the ") + what_ + " library cannot be loaded: " + tried;
#else
        error_ = std::string("no ") + what_ + " library in the browser";
#endif
    });
    if (!handle_ && why) *why = error_;
    return handle_ != nullptr;
}

void* SharedLibrary::Find(const char* symbol) {
#ifndef __EMSCRIPTEN__
    return Open() ? dlsym(handle_, symbol) : nullptr;
#else
    (void)symbol;
    return nullptr;
#endif
}

}  // namespace tb
