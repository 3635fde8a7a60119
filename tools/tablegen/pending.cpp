/*
 * Defines three table builders whose bodies do nothing with the context.
 */
#include "context.hpp"
namespace tablegen {
void buildEmoji(Context&) {}
void buildBinaryProperties(Context&) {}
void buildNormalization(Context&) {}
}
