#pragma once

namespace tvx {

// Where a call was made, for a log line. std::source_location needs a
// builtin that clang 14 lacks; these two both compilers have, and as a
// default argument they name the caller, as source_location does.
struct CallSite {
    static constexpr CallSite here(const char *file = __builtin_FILE(), int line = __builtin_LINE())
    {
        return {file, line};
    }

    const char *file = "";
    int line = 0;
};

} // namespace tvx
