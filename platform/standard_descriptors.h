// Standard input, output and error closed by whoever started the process.
#pragma once

namespace plat {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed: otherwise the next file, pipe or socket the
// process opens takes that number, and standard error's lines land in it (a lock file, the display's connection).
// Called first in main, before anything opens a file.
void OpenClosedStandardDescriptors();

}  // namespace plat
