#pragma once
// Libraries that only some runs need (the window, its GL, the sound device)
// are opened on first use rather than at process start, so a headless run
// maps none of them. Native builds only.
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace tb {

class SharedLibrary {
  public:
    // The first of the sonames that opens is used; what names it in errors.
    SharedLibrary(const char* what, std::initializer_list<const char*> sonames);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the library once (from any thread); false, with why set, when none opens.
    bool Open(std::string* why = nullptr);
    // The symbol's address; null when the library or the symbol is missing.
    void* Find(const char* symbol);

  private:
    const char* what_;
    std::vector<const char*> sonames_;
    std::once_flag once_;
    void* handle_ = nullptr;
    std::string error_;
};

// The window's, its GL's and the sound device's libraries.
SharedLibrary& GlfwLibrary();
SharedLibrary& GlesLibrary();
SharedLibrary& OpenALLibrary();

}  // namespace tb

// Defines tb::accessor(): the library of the first soname that opens.
#define TB_SHARED_LIBRARY(accessor, what, ...)                   \
    namespace tb {                                               \
    SharedLibrary& accessor() {                                  \
        static SharedLibrary library(what, {__VA_ARGS__});       \
        return library;                                          \
    }                                                            \
    }                                                            \
    using tb::accessor;

// Defines the C function `name` declared by a library's header so that it
// calls the library's own, looked up on the first call. Without the library
// it does nothing and returns a zero value: callers check Open() first.
#define TB_LIBRARY_FUNCTION(library, ret, name, params, args)             \
    extern "C" ret name params {                                          \
        using Fn = decltype(&::name);                                     \
        static const Fn fn = reinterpret_cast<Fn>((library).Find(#name)); \
        using R = ret;                                                    \
        if (!fn) return R();                                              \
        return fn args;                                                   \
    }
