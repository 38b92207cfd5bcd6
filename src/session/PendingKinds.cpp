#include "session/ValueStreamTool.h"

// Operations of subsystems that are not built yet. Each moves to its own
// source file when its subsystem is built.
namespace quom {

}  // namespace quom
