// Compiles with the sky layer's include path: the control beside almanac-probe.cpp.
#include "kirav/engine/sun.hpp"
