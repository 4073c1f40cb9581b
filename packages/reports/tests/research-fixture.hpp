/*
 * Builds, from a record's own natal planets, the JSON that a finished research run leaves behind,
 * so a report can be drawn without running one. Each planet gives one result with its position
 * taken from the record, and a single evidence entry is attached where the planet is the Sun. The
 * summary's one section cites that entry by id, so the two id strings have to stay equal.
 */
#pragma once
// A completed research of the natal chart of a prepared record, as the report tests attach it:
// the Sun's house cited once.

#include "kirav/runtime/json-text.hpp"

#include "kirav/jyotish/research-plan.hpp"

namespace kirav::reports::testing {

inline runtime::Json researchOf(const runtime::Json& record) {
  runtime::Json results = runtime::Json::array();
  for (const runtime::Json& p : record["natal"]["planets"]) {
    // The sign is the record's rashi name put through jyotishSignSearchTerm; the other three
    // values are taken over as they stand.
    const runtime::Json position = {{"planet", p["planet"]},
                                    {"sign", jyotish::jyotishSignSearchTerm(p["rashi"]["name"].get<std::string>())},
                                    {"house", p["house"]},
                                    {"retrograde", p["isRetrograde"]}};
    // Starts as an explicit empty array, so planets other than the Sun still carry the key, with
    // no entries.
    runtime::Json evidence = runtime::Json::array();
    if (p["planet"] == "Sun")
      evidence.push_back({{"id", "Sun:house:/bphs/24/1"},
                          {"facet", "house"},
                          {"applicability", "direct"},
                          {"verse",
                           {{"loc", "/bphs/24/1"},
                            {"literature_name", "BPHS"},
                            {"name_original", ""},
                            {"name_translation", "The Sun in a house makes one steady."},
                            {"name_transliteration", ""}}},
                          {"quote", "makes one steady"},
                          {"reading", "Steadiness."},
                          {"qualifications", runtime::Json::array()}});
    results.push_back({{"position", position},
                       {"evidence", std::move(evidence)},
                       {"gaps", runtime::Json::array()},
                       {"queries", runtime::Json::array()},
                       {"partial", false},
                       {"error", nullptr}});
  }
  return {{"results", std::move(results)},
          {"summary",
           {{"sections", {{{"title", "Sun"}, {"text", "Steady."}, {"evidenceIds", {"Sun:house:/bphs/24/1"}}}}},
            {"limitations", runtime::Json::array()}}}};
}

}  // namespace kirav::reports::testing
