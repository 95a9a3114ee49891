// The story's 128 variables: set and add.
#include "scenario/commands/command.h"

namespace commands {

void SetVar(const Command& c) {
  int32_t* v = c.Variable(ScriptCommand::Uint16(c.bytes, 2));
  if (!v) return;
  *v = c.Word(1);
  c.Proceed();
}

void AddVar(const Command& c) {
  int32_t* v = c.Variable(ScriptCommand::Uint16(c.bytes, 2));
  if (!v) return;
  // Added as 32-bit two's complement, as the machine did.
  *v = static_cast<int32_t>(static_cast<uint32_t>(*v) + static_cast<uint32_t>(c.Word(1)));
  c.Proceed();
}

}  // namespace commands
