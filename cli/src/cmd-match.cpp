// kirav match: Ashtakoot, Pathu Porutham and the pair Mangal check of two births, with the
// comparison index from both sides.

#include "birth-args.hpp"
#include "kirav/engine/techniques-json.hpp"
#include "kirav/jyotish/compatibility.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

using nlohmann::ordered_json;
using runtime::numberToString;

// Compares two births by computing a chart for each and matching the charts in both orders. The
// vara-first matching supplies the detailed tables and the first comparison index; the swapped
// matching supplies only the second index. A failure in the swapped order is tolerated and leaves
// that view empty, while a failure in the first order ends the command. The headline and the
// factor list are then built from whichever views exist, and everything is printed as one JSON
// object or as text.
int runMatch(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  // The names with a prefix belong to one person each; tz, offset, ayanamsa, node and houses have
  // no prefix and are given once for the pair.
  o.expectOnly({"vara", "vara-lat", "vara-lon", "vara-elevation", "vara-tz", "vara-offset", "vadhu", "vadhu-lat",
                "vadhu-lon", "vadhu-elevation", "vadhu-tz", "vadhu-offset", "tz", "offset", "ayanamsa", "node",
                "houses"});
  const BirthArgs vara = readBirthArgs(o, "vara");
  const BirthArgs vadhu = readBirthArgs(o, "vadhu");
  // Each chart uses the options of its own birth, so the two people's settings are not mixed up.
  const engine::RashiChart boy = engine::computeRashiChart(vara.birth, vara.place, vara.options());
  const engine::RashiChart girl = engine::computeRashiChart(vadhu.birth, vadhu.place, vadhu.options());
  // The argument order matters: the vara's chart comes first. The tables printed below all come
  // from this result.
  const engine::RelationshipMatching m = jyotish::computeRelationshipMatching(boy, girl);
  const engine::ComparisonIndex varaView = engine::relationshipComparisonIndex(m);
  // Stays empty if the swapped matching throws. The code below tests it before each use.
  std::optional<engine::ComparisonIndex> vadhuView;
  try {
    vadhuView = engine::relationshipComparisonIndex(jyotish::computeRelationshipMatching(girl, boy), "vadhu");
  } catch (const std::exception&) {
    // The headline then says the reverse view is unavailable.
  }
  // Without the second view the headline receives nullopt in place of a score, so a missing view
  // is not mistaken for a score of 0.
  const std::string headline =
      engine::comparisonHeadline(varaView.score, vadhuView ? std::optional<int>(vadhuView->score) : std::nullopt);

  if (o.json()) {
    ordered_json factors = ordered_json::array();
    // Factors compare the two views side by side, so the array stays empty when the second one is
    // missing.
    if (vadhuView)
      for (const auto& f : engine::relationshipComparisonFactors(varaView, *vadhuView))
        factors.push_back(
            {{"axis", f.axis}, {"label", f.label}, {"source", f.source}, {"vara", f.vara}, {"vadhu", f.vadhu}});
    printJson(inv.out, {{"matching", engine::toJson(m)},
                        {"comparison",
                         {{"vara", engine::toJson(varaView)},
                          {"vadhu", vadhuView ? engine::toJson(*vadhuView) : ordered_json(nullptr)},
                          {"factors", factors},
                          {"headline", headline}}}});
    return 0;
  }
  inv.out << "Vara  " << describeEntered(vara.entered) << "\nVadhu " << describeEntered(vadhu.entered)
          << "\n\nAshtakoot " << numberToString(m.ashtakoot.totalScore) << "/36\n";
  // Names are padded to 14 columns and the score pair to 7, so the descriptions line up: "2/2"
  // gets four spaces after it.
  for (const auto& k : m.ashtakoot.koots)
    inv.out << "  " << padTo(k.name, 14) << padTo(numberToString(k.score) + "/" + numberToString(k.maxScore), 7)
            << k.description << "\n";
  for (const auto& c : m.ashtakoot.cancellations) inv.out << "  cancelled: " << c << "\n";
  inv.out << "\nPathu Porutham " << m.pathuPorutham.totalPasses << "/10\n";
  // A pass is tested before a veto, so VETO appears only for a check that failed; a failed check
  // without a veto reads "fail".
  for (const auto& p : m.pathuPorutham.poruthams)
    inv.out << "  " << padTo(p.name, 16)
            << padTo(p.passes ? "pass"
                     : p.veto ? "VETO"
                              : "fail",
                     6)
            << p.description << "\n";
  inv.out << "\nMangal Dosha: " << m.mangal.description << "\n";
  inv.out << "\n" << engine::kVaraViewLabel << ": " << varaView.score << "/100";
  // Left out of the text when the view is missing, whereas the JSON output keeps the key with
  // null.
  if (vadhuView) inv.out << "   " << engine::kVadhuViewLabel << ": " << vadhuView->score << "/100";
  inv.out << "\nComparison index: " << headline << "\n";
  return 0;
}

// The points and weights in this help are plain text and must be kept in step with the engine's
// matching code.
const Registrar kMatch{{"match", "Compatibility of two births: Ashtakoot, Pathu Porutham, Mangal Dosha",
                        "Usage: kirav match --vara TIME --vara-lat D --vara-lon D [--vara-elevation M] --vadhu TIME\n"
                        "                   --vadhu-lat D --vadhu-lon D [--vadhu-elevation M] [--ayanamsa TYPE]\n"
                        "                   [--node mean|true] [--houses SYSTEM] [--json]\n\n"
                        "Compares the Vara (the groom, --vara: birth instant and place) with the Vadhu (the bride,\n"
                        "--vadhu) by their Moons: the eight koots of Ashtakoot (36 points), the ten checks of Pathu\n"
                        "Porutham with their vetoes, and Mangal Dosha of the pair; then the weighted comparison index\n"
                        "(Ashtakoot 45%, Pathu Porutham 35%, Mangal Dosha 20%) from both sides.\n"
                        "--vara-elevation and --vadhu-elevation are the heights of the birthplaces in metres,\n"
                        "-500 to 9000 (default 0).\n",
                        &runMatch, kWallTimeHelp}};

}  // namespace
}  // namespace kirav::cli
