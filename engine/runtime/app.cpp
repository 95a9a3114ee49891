// The one application object's pointer, reachable from every layer that reads or writes the App's state.
#include "engine/runtime/app.h"

App* theApp = nullptr;
