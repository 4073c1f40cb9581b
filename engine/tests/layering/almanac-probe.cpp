// Must not compile with the sky layer's include path: the sky may not see the almanac.
#include "kirav/engine/panchang.hpp"
