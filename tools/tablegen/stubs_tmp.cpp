/*
 * Four builders that accept the context and leave it untouched.
 */
#include "context.hpp"
namespace tablegen {
void buildName(Context&) {}
void buildEmoji(Context&) {}
void buildBinaryProperties(Context&) {}
void buildNormalization(Context&) {}
}
