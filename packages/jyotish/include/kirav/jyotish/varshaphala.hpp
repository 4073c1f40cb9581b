#pragma once
// The study layer's annual return: the engine's return with the Tajika year lord.

#include "kirav/engine/varshaphala.hpp"

namespace kirav::jyotish {

engine::YearLordSelection selectYearLord(const engine::VarshaphalaResult& v, int natalLagnaSign);
// The engine's return with the Tajika year lord. The engine's own year lord (Shadbala of its
// candidates) is never computed: it would be replaced, and it fails where the Sun does not
// rise.
engine::VarshaphalaResult computeVarshaphala(engine::Instant birth, double yearAge, const engine::GeoLocation& location,
                                             const engine::ChartOptions& options = {});

}  // namespace kirav::jyotish
