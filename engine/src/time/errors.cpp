#include "kirav/engine/errors.hpp"
