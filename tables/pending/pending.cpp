#include "tables/pending/pending.h"

#include "tables/frame/calls.h"
