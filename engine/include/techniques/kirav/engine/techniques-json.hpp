/*
 * A single overload set turns the results of the technique calculations into JSON, and the
 * argument's static type picks the converter. Each overload returns an ordered_json, which keeps
 * keys in insertion order; copying the result into a plain nlohmann::json would sort them by name.
 * The library's own conversion hook is spelled to_json, so these functions run only when called
 * explicitly.
 */
#pragma once
// The techniques' records as JSON with the records' field names, in their order.

#include <vector>

#include <nlohmann/json.hpp>

#include "kirav/engine/ashtakavarga.hpp"
#include "kirav/engine/classical-shadbala.hpp"
#include "kirav/engine/compatibility.hpp"
#include "kirav/engine/doshas.hpp"
#include "kirav/engine/jaimini-dasha.hpp"
#include "kirav/engine/jaimini.hpp"
#include "kirav/engine/kp.hpp"
#include "kirav/engine/sade-sati.hpp"
#include "kirav/engine/shadbala.hpp"
#include "kirav/engine/upagrahas.hpp"
#include "kirav/engine/varshaphala.hpp"
#include "kirav/engine/yogas.hpp"

namespace kirav::engine {

nlohmann::ordered_json toJson(const AshtakavargaResult& r);
nlohmann::ordered_json toJson(const AshtakootResult& r);
nlohmann::ordered_json toJson(const PathuPoruthamResult& r);
nlohmann::ordered_json toJson(const PairMangal& r);
nlohmann::ordered_json toJson(const RelationshipMatching& r);
nlohmann::ordered_json toJson(const ComparisonIndex& r);
nlohmann::ordered_json toJson(const MangalDosha& d);
nlohmann::ordered_json toJson(const PitruDosha& d);
nlohmann::ordered_json toJson(const KaalSarp& d);
// KarakaAssignment is only an alias for a vector of string pairs, so argument-dependent lookup
// does not reach this namespace: callers outside it must qualify the call.
nlohmann::ordered_json toJson(const KarakaAssignment& k);
nlohmann::ordered_json toJson(const std::vector<ArudhaEntry>& a);
nlohmann::ordered_json toJson(const std::vector<ArgalaEntry>& a);
// Instants as ISO text, as the other dashas.
nlohmann::ordered_json toJson(const JaiminiDashaResult& r);
nlohmann::ordered_json toJson(const KpPoint& p);
nlohmann::ordered_json toJson(const KpSignificators& s);
nlohmann::ordered_json toJson(const SadeSatiState& s);
nlohmann::ordered_json toJson(const SadeSatiStudy& s);
// The elements hold no graha name; position alone identifies them, 0 for the Sun through 6 for
// Saturn.
nlohmann::ordered_json toJson(const ShadbalaResult& r);
// Keyed by graha name, each strength in virupas with its sub-strengths.
nlohmann::ordered_json toJson(const ClassicalShadbalaResult& r);
nlohmann::ordered_json toJson(const BhavaBalaResult& r);
nlohmann::ordered_json toJson(const Upagrahas& u);
// Records from computeVarshaphalaReturn share this type but come without a chosen year lord.
nlohmann::ordered_json toJson(const VarshaphalaResult& v);
nlohmann::ordered_json toJson(const TithiPraveshaResult& v);
nlohmann::ordered_json toJson(const YearLordSelection& s);
nlohmann::ordered_json toJson(const YogaFinding& f);
nlohmann::ordered_json toJson(const std::vector<YogaFinding>& findings);

}  // namespace kirav::engine
