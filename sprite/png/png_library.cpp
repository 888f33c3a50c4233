#include "sprite/png/png_library.h"

#include "sprite/io/shared_library.h"

namespace sprite::png {

Result<SpngLibrary> loadSpngLibrary(const std::string& soname) {
    Result<SharedLibrary> library = SharedLibrary::open(soname);
    if (!library) {
        return library.error();
    }
    SpngLibrary table;
#define SPRITE_SPNG_FIND(name)                                            \
    if (Status found = library.value().find(table.name, #name); !found) { \
        return found.error();                                             \
    }
    SPRITE_SPNG_FUNCTIONS(SPRITE_SPNG_FIND)
#undef SPRITE_SPNG_FIND
    return table;
}

const Result<SpngLibrary>& spngLibrary() {
    static const Result<SpngLibrary> library = loadSpngLibrary(kSpngLibrary);
    return library;
}

}  // namespace sprite::png
