#include "frame_export.h"
