#include "loaded_sprite.h"
