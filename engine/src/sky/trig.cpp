/*
 * Exposes the inline sine and cosine kernels as ordinary engine functions.
 */
#include "kirav/engine/trig.hpp"

#include "trig-kernel.hpp"

namespace kirav::engine {

double engineSin(double x) { return trig::sin(x); }

double engineCos(double x) { return trig::cos(x); }

}  // namespace kirav::engine
