#include "viewer_state.h"
