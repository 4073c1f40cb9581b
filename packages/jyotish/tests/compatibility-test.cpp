/*
 * Checks the matching of two Moon positions, first koot by koot and porutham by porutham, then as
 * one combined score. The tests sit in the engine namespace, so an unqualified compute call
 * reaches the plain engine form and a jyotish:: prefix the form that also weighs pada, degree or
 * further vedha groups; several tests run both on the same input to pin the difference. Results
 * are lists of named entries, which two lookup helpers search. The last test adds the Mars check
 * of both charts and follows the result into the comparison index, its factor axes and its
 * headline.
 */
#include "kirav/jyotish/compatibility.hpp"
#include "kirav/engine/techniques-json.hpp"

#include <gtest/gtest.h>

#include "technique-fixture.hpp"

namespace kirav::engine {
namespace {

// Rashi and nakshatra are zero-based, so moon(0, 0) is Mesha with Ashwini. The other four fields
// start out empty, and a test sets the pada or degree itself when the refined rules need it.
MatchingInput moon(double rashi, double nakshatra) { return {rashi, nakshatra, {}, {}, {}, {}}; }

// The reference points into r, so it is usable only while that result lives. An unknown name
// throws, which fails the test instead of comparing against a wrong entry.
const Koot& koot(const AshtakootResult& r, const std::string& name) {
  for (const Koot& k : r.koots)
    if (k.name == name) return k;
  throw std::logic_error("no koot " + name);
}
const Porutham& porutham(const PathuPoruthamResult& r, const std::string& name) {
  for (const Porutham& p : r.poruthams)
    if (p.name == name) return p;
  throw std::logic_error("no porutham " + name);
}

TEST(Compatibility, SameNakshatraNadiInEngineAndByPada) {
  MatchingInput boy = moon(0, 0), girl = moon(0, 0);
  AshtakootResult r = computeAshtakoot(boy, girl);
  EXPECT_EQ(koot(r, "Bhakoot").score, 7);
  EXPECT_EQ(koot(r, "Nadi").score, 8);
  EXPECT_EQ(r.cancellations, std::vector<std::string>{"Nadi: same nakshatra"});
  // The plain form above cancelled the Nadi fault on the shared nakshatra alone. The refined form
  // is given padas here and grants the exception because 1 and 2 differ; with 1 and 1 below, the
  // score falls to 0 and no cancellation is listed.
  boy.nakshatraPada = 1, girl.nakshatraPada = 2;
  r = jyotish::computeAshtakoot(boy, girl);
  EXPECT_EQ(koot(r, "Nadi").score, 8);
  EXPECT_EQ(koot(r, "Nadi").description, "Same nakshatra, different pada; Nadi exception applied");
  EXPECT_EQ(r.cancellations, std::vector<std::string>{"Nadi: same nakshatra, different pada"});
  girl.nakshatraPada = 1;
  r = jyotish::computeAshtakoot(boy, girl);
  EXPECT_EQ(koot(r, "Nadi").score, 0);
  EXPECT_TRUE(r.cancellations.empty());
  // Checked on the result whose Nadi was refused, so a total that still counted those 8 points
  // would not match the sum.
  double sum = 0;
  for (const Koot& k : r.koots) sum += k.score;
  EXPECT_EQ(r.totalScore, sum);
  // Krittika and Rohini in Vrishabha, both antya: the one rashi cancels it.
  r = computeAshtakoot(moon(1, 2), moon(1, 3));
  EXPECT_EQ(koot(r, "Nadi").description, "antya \u2194 antya, cancelled by same rashi");
  EXPECT_EQ(r.cancellations, std::vector<std::string>{"Nadi: same rashi"});
}

TEST(Compatibility, HalfSignVashya) {
  MatchingInput boy = moon(8, 20), girl = moon(0, 0);
  // Sign 8 is Dhanu, and 20 degrees lies past its middle at 15. The refined form therefore counts
  // the boy as quadruped, like Mesha, and gives 2 points, while the plain form ignores the degree
  // and gives 0.
  boy.degreeInRashi = 20;
  EXPECT_EQ(koot(computeAshtakoot(boy, girl), "Vashya").score, 0);  // human-quadruped
  const AshtakootResult refined = jyotish::computeAshtakoot(boy, girl);
  EXPECT_EQ(koot(refined, "Vashya").score, 2);
  EXPECT_EQ(koot(refined, "Vashya").description, "quadruped \u2194 quadruped");
  MatchingInput makara = moon(9, 22);
  makara.degreeInRashi = 16;  // second half of Makara: water, as Karka
  EXPECT_EQ(koot(jyotish::computeAshtakoot(makara, moon(3, 7)), "Vashya").score, 2);
  // The range is half open, since 30 degrees would already be the start of the next sign.
  boy.degreeInRashi = 30;
  EXPECT_EQ(fixture::failure([&] { jyotish::computeAshtakoot(boy, girl); }),
            "RangeError: Moon degree must be in [0, 30)");
  // The assignment inside the argument first clears the refused degree of 30 from boy. This form
  // leaves the verdict empty, which is different from a verdict of false.
  const PathuPoruthamResult p = jyotish::computePathuPorutham(boy = moon(8, 20), girl);
  EXPECT_FALSE(p.recommended.has_value());
}

TEST(Compatibility, PoruthamVetoesAndGanaClash) {
  // Deva with rakshasa passes Gana; manushya with rakshasa fails it.
  EXPECT_TRUE(porutham(computePathuPorutham(moon(0, 0), moon(0, 2)), "Gana").passes);
  // Held by value on purpose: porutham returns a reference into the temporary result, which is
  // gone once this statement ends.
  const Porutham clash = porutham(computePathuPorutham(moon(0, 1), moon(0, 2)), "Gana");
  EXPECT_FALSE(clash.passes);
  EXPECT_EQ(clash.description, "Boy manushya \u2194 Girl rakshasa, clash");
  // Same rajju (Ashwini and Ashlesha, both Pada): vetoed, never recommended.
  const PathuPoruthamResult rajju = computePathuPorutham(moon(0, 0), moon(3, 8));
  EXPECT_TRUE(porutham(rajju, "Rajju").veto);
  EXPECT_EQ(porutham(rajju, "Rajju").description, "Both in Pada Rajju, strong veto (longevity threat)");
  // The verdict is an optional bool, so comparing it with false demands that it is present and
  // false; an empty one would fail here.
  EXPECT_EQ(rajju.recommended, false);
  EXPECT_EQ(toJson(rajju)["poruthams"][8]["veto"], true);
  EXPECT_FALSE(toJson(rajju)["poruthams"][0].contains("veto"));
  // Yoni enemies: horse (Ashwini) with buffalo (Hasta).
  EXPECT_TRUE(porutham(computePathuPorutham(moon(0, 0), moon(5, 12)), "Yoni").veto);
  // Mrigashira with Chitra: no table pair, the refined form vetoes; Dhanishtha vetoes in both.
  EXPECT_TRUE(porutham(computePathuPorutham(moon(1, 4), moon(5, 13)), "Vedha").passes);
  // The three nakshatras of this group lie nine apart, at 4, 13 and 22. The plain form passes 4
  // with 13 and refuses 4 with 22, whereas the refined form refuses both pairs.
  const PathuPoruthamResult refined = jyotish::computeRefinedPathuPorutham(moon(1, 4), moon(5, 13));
  EXPECT_FALSE(porutham(refined, "Vedha").passes);
  EXPECT_EQ(porutham(refined, "Vedha").description, "Mrigashira\u2013Chitra\u2013Dhanishtha Vedha obstruction");
  EXPECT_EQ(refined.recommended, false);
  const Porutham dh = porutham(computePathuPorutham(moon(1, 4), moon(9, 22)), "Vedha");
  EXPECT_FALSE(dh.passes);
  EXPECT_EQ(dh.description, "Boy nakshatra 4 \u2194 Girl nakshatra 22 are vedha partners, strong veto");
  EXPECT_FALSE(porutham(jyotish::computeRefinedPathuPorutham(moon(1, 4), moon(9, 22)), "Vedha").passes);
}

TEST(Compatibility, PairMangalAndRelationshipIndex) {
  // Afflicted: Mars in Kanya, 4th from a Mithuna lagna. Clear: nothing flagged.
  const RashiChart manglik = fixture::chartInSigns(2, {0, 1, 5, 0, 0, 1, 0, 3, 9});
  const RashiChart clear = fixture::chartInSigns(7, {0, 1, 9, 0, 0, 5, 0, 2, 8});
  PairMangal p = computeMangalCompatibility(manglik, manglik);
  EXPECT_FALSE(p.afflicted);
  EXPECT_EQ(p.description, "both natives Manglik (anshik / anshik), mutually cancelled");
  EXPECT_EQ(p.cancellations, std::vector<std::string>{"both natives Manglik, mutual cancellation"});
  // The first chart is the boy's and the second the girl's, so the description has to name the
  // girl.
  p = computeMangalCompatibility(clear, manglik);
  EXPECT_TRUE(p.afflicted);
  EXPECT_EQ(p.description, "only the girl is Manglik (anshik), dosha stands");
  EXPECT_EQ(computeMangalCompatibility(clear, clear).description, "neither native is Manglik");

  // A default matching has no points and no Mars affliction. Filling both totals to their maximum
  // gives 100, and below, empty totals with an affliction give 0, which fixes both ends of the
  // scale.
  RelationshipMatching best;
  best.ashtakoot.totalScore = 36;
  best.pathuPorutham.totalPasses = 10;
  ComparisonIndex idx = relationshipComparisonIndex(best);
  EXPECT_EQ(idx.score, 100);
  RelationshipMatching worst;
  worst.mangal.afflicted = true;
  EXPECT_EQ(relationshipComparisonIndex(worst).score, 0);

  const RelationshipMatching m = jyotish::computeRelationshipMatching(manglik, clear);
  const ComparisonIndex vara = relationshipComparisonIndex(m);
  const ComparisonIndex vadhu =
      relationshipComparisonIndex(jyotish::computeRelationshipMatching(clear, manglik), "vadhu");
  // Eight koots, ten poruthams, three Mars references for each partner and one axis for the pair.
  // The order fixes the indexes used below: poruthams start at 8, the Vara's Mars axes at 18, the
  // Vadhu's at 21, and the pair comes last at 24.
  ASSERT_EQ(vara.factorAxes.size(), 8u + 10u + 6u + 1u);
  EXPECT_EQ(vara.factorAxes[0].axis, "ashtakoot:Varna");
  EXPECT_EQ(vara.factorAxes[8].axis, "pathu-porutham:Dina");
  EXPECT_EQ(vara.factorAxes[18].axis, "mangal:vara:Lagna");
  EXPECT_EQ(vara.factorAxes[18].label, "Vara \u00B7 Lagna");
  EXPECT_EQ(vara.factorAxes[18].value, 0);  // the boy's lagna reference is flagged
  EXPECT_EQ(vara.factorAxes[21].axis, "mangal:vadhu:Lagna");
  EXPECT_EQ(vara.factorAxes.back().label, "Pair");
  EXPECT_EQ(vara.axes.mangal, 0);
  // The weights 45, 35 and 20 add up to 100. With the Mars axis at 0 this couple can reach 80 at
  // most.
  const int expected = static_cast<int>(
      std::round((vara.axes.ashtakoot * 45.0 + vara.axes.pathuPorutham * 35.0 + vara.axes.mangal * 20.0) / 100));
  EXPECT_EQ(vara.score, expected);
  const auto factors = relationshipComparisonFactors(vara, vadhu);
  EXPECT_EQ(factors.size(), vara.factorAxes.size());
  // In the reverse view the Vara's axes still name the Vara's chart: its lagna stays flagged.
  for (const auto& f : factors) {
    if (f.axis == "mangal:vara:Lagna") {
      EXPECT_EQ(f.vadhu, 0);
    }
  }
  // The headline is the rounded mean of both directions: (71 + 80) / 2 = 75.5, shown as 76.
  // Without the reverse score there is no mean to show.
  EXPECT_EQ(comparisonHeadline(71, 80), "76/100");
  EXPECT_EQ(comparisonHeadline(71, std::nullopt), "Reverse comparison unavailable");
  // An empty verdict is left out of the JSON altogether, so a reader can tell it from false.
  EXPECT_FALSE(toJson(m).at("pathuPorutham").contains("recommended"));
}

}  // namespace
}  // namespace kirav::engine
