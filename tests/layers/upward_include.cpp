// Built by a test that expects it not to compile: the document layer may not
// see the owner object's header, which lives in a higher layer.
#include "document/Document.h"
#include "session/ValueStreamTool.h"
