// The decomposition data: canonical and compatibility decompositions in
// full (one pool of code points), canonical combining classes, and the
// pairs that compose canonically (composition exclusions left out).
#pragma once

#include "ucd/tables/decomp.inc"
