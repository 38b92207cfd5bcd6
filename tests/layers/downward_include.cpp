// The counterpart that must compile: the document layer sees its own headers
// and those of the layers it links (fields, platform), through the same
// include paths.
#include "document/Document.h"
#include "fields/FieldDefinitions.h"
#include "platform/Platform.h"
