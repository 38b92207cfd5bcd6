// Built by a test that expects it not to compile: a layer may not see the
// header of a layer it does not link, named by QUOM_FORBIDDEN_HEADER.
#include QUOM_FORBIDDEN_HEADER
