#include <SDL_ttf.h>
#include "base/Base.h"
#include "base/plat/Window.h"
