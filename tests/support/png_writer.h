// The PNG writer lives in the harness library; tests keep their old name for it.
#pragma once

#include "harness/png_writer.h"

namespace mvtest {
using harness::WritePng;
}  // namespace mvtest
