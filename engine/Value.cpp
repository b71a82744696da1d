#include "engine/Value.h"
