// The app library's one exported entry.
#include "engine/AppEntry.h"

extern "C" __attribute__((visibility("default"))) int brightnook_app_main(engine::AppContext* context)
{
    (void)context;
    return 0;
}
