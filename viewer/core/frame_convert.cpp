#include "frame_convert.h"
