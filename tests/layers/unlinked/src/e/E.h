#pragma once
#include "a/A.h"
#include "c/C.h"
