#include "sprite/gif/gif_library.h"

#include "sprite/io/shared_library.h"

namespace sprite::gif {

Result<GifLibrary> loadGifLibrary(const std::string& soname) {
    Result<SharedLibrary> library = SharedLibrary::open(soname);
    if (!library) {
        return library.error();
    }
    GifLibrary table;
#define SPRITE_GIF_FIND(name)                                             \
    if (Status found = library.value().find(table.name, #name); !found) { \
        return found.error();                                             \
    }
    SPRITE_GIF_FUNCTIONS(SPRITE_GIF_FIND)
#undef SPRITE_GIF_FIND
    return table;
}

const Result<GifLibrary>& gifLibrary() {
    static const Result<GifLibrary> library = loadGifLibrary(kGifLibrary);
    return library;
}

}  // namespace sprite::gif
