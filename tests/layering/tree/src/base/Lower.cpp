#include "base/plat/Window.h"
