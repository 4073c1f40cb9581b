/*
 * Scores a boy and girl for marriage matching by two methods and folds the outcome, with a Mars
 * check, into comparison indexes. Ashtakoot awards points in eight factors, while Pathu Porutham
 * runs ten pass or fail checks. Both validate their inputs first, then use sign and nakshatra
 * indexes to read the constant tables at the top. Argument order matters throughout, since several
 * tables and distances are read from the boy's side or the girl's. The index functions work on
 * finished results: percentages per method, then a weighted score, then factor rows that line up
 * two such indexes.
 */
#include "kirav/engine/compatibility.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/validation.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::engine {

using runtime::numberToString;

namespace {

// The enumerator values index kVashyaNames and both dimensions of kVashyaPoints, so a reordering
// must be made in all three.
enum Vashya { Quadruped, Human, Water, Wild, Insect };
constexpr std::array<std::string_view, 5> kVashyaNames = {"quadruped", "human", "water", "wild", "insect"};
constexpr std::array<int, 12> kVashyaBySign = {Quadruped, Quadruped, Human, Water,     Wild,  Human,
                                               Human,     Insect,    Human, Quadruped, Human, Water};
// Rows are the boy's category and columns the girl's, and the table is not symmetric: a quadruped
// boy with an insect girl scores 1, but an insect boy with a quadruped girl scores 0.5.
constexpr double kVashyaPoints[5][5] = {
    {2, 0, 1, 0, 1}, {0, 2, 0.5, 0, 0.5}, {1, 0.5, 2, 0, 0.5}, {0, 0, 0, 2, 0}, {0.5, 0.5, 0.5, 0, 2}};

// Indexed by rashi % 4, so the four varnas repeat three times round the zodiac. kVarnaRank runs
// parallel to it, with the higher number being the higher rank: rashi 3 is brahmin, rank 4.
constexpr std::array<std::string_view, 4> kVarnaCycle = {"kshatriya", "vaishya", "shudra", "brahmin"};
constexpr std::array<int, 4> kVarnaRank = {3, 2, 1, 4};

// The order must match kAnimalNames and the rows and columns of kYoniPoints, which are looked up
// by these values.
enum Animal { Horse, Elephant, Sheep, Snake, Dog, Cat, Rat, Cow, Buffalo, Tiger, Deer, Monkey, Mongoose, Lion };
constexpr std::array<std::string_view, 14> kAnimalNames = {"horse", "elephant", "sheep",    "snake",   "dog",
                                                           "cat",   "rat",      "cow",      "buffalo", "tiger",
                                                           "deer",  "monkey",   "mongoose", "lion"};
constexpr int kYoniPoints[14][14] = {
    {4, 2, 2, 3, 2, 2, 2, 1, 0, 1, 3, 3, 2, 1}, {2, 4, 3, 3, 2, 2, 2, 2, 3, 1, 2, 3, 2, 0},
    {2, 3, 4, 2, 1, 2, 1, 3, 3, 1, 2, 0, 3, 1}, {3, 3, 2, 4, 2, 1, 1, 1, 1, 2, 2, 2, 0, 2},
    {2, 2, 1, 2, 4, 2, 1, 2, 2, 1, 0, 2, 1, 1}, {2, 2, 2, 1, 2, 4, 0, 2, 2, 1, 3, 3, 2, 1},
    {2, 2, 1, 1, 1, 0, 4, 2, 2, 2, 2, 2, 1, 2}, {1, 2, 3, 1, 2, 2, 2, 4, 3, 0, 3, 2, 2, 1},
    {0, 3, 3, 1, 2, 2, 2, 3, 4, 1, 2, 2, 2, 1}, {1, 1, 1, 2, 1, 1, 2, 0, 1, 4, 1, 1, 2, 2},
    {3, 2, 2, 2, 0, 3, 2, 3, 2, 1, 4, 2, 2, 1}, {3, 3, 0, 2, 2, 3, 2, 2, 2, 1, 2, 4, 3, 2},
    {2, 2, 3, 0, 1, 2, 1, 2, 2, 2, 2, 3, 4, 2}, {1, 0, 1, 2, 1, 1, 2, 1, 1, 2, 1, 2, 2, 4}};
// These are the seven pairs that score 0 in kYoniPoints. Ashtakoot reads the points and Pathu
// Porutham reads this list, so a change to one needs the same change in the other. Each pair is
// listed once, and the caller tests both directions.
constexpr std::pair<int, int> kYoniEnemies[] = {{Horse, Buffalo}, {Elephant, Lion}, {Sheep, Monkey}, {Snake, Mongoose},
                                                {Dog, Deer},      {Cat, Rat},       {Cow, Tiger}};

enum Gana { Deva, Manushya, Rakshasa };
constexpr std::array<std::string_view, 3> kGanaNames = {"deva", "manushya", "rakshasa"};
// Symmetric, indexed by Gana. The two pairings at 1 or below, deva with rakshasa and manushya with
// rakshasa, are the ones that computeAshtakoot may cancel.
constexpr double kGanaPoints[3][3] = {{6, 5, 1}, {5, 6, 0}, {1, 0, 6}};
constexpr std::array<std::string_view, 3> kNadiNames = {"adi", "madhya", "antya"};
constexpr std::array<std::string_view, 5> kRajjuNames = {"Pada", "Kati", "Nabhi", "Kantha", "Sira"};

// One row per nakshatra index, 0 to 26. The fields are themselves indexes into the animal, gana,
// nadi and rajju tables, so one validated nakshatra is enough for those lookups.
struct NakshatraTraits {
  int animal, gana, nadi, rajju;
};
// Rajju: 0 Pada, 1 Kati, 2 Nabhi, 3 Kantha, 4 Sira.
constexpr std::array<NakshatraTraits, 27> kTraits = {{
    {Horse, Deva, 0, 0},        {Elephant, Manushya, 1, 1}, {Sheep, Rakshasa, 2, 2}, {Snake, Manushya, 2, 3},
    {Snake, Deva, 1, 4},        {Dog, Manushya, 0, 3},      {Cat, Deva, 0, 2},       {Sheep, Deva, 1, 1},
    {Cat, Rakshasa, 2, 0},      {Rat, Rakshasa, 2, 0},      {Rat, Manushya, 1, 1},   {Cow, Manushya, 0, 2},
    {Buffalo, Deva, 0, 3},      {Tiger, Rakshasa, 1, 4},    {Buffalo, Deva, 2, 3},   {Tiger, Rakshasa, 2, 2},
    {Deer, Deva, 1, 1},         {Deer, Rakshasa, 0, 0},     {Dog, Rakshasa, 0, 0},   {Monkey, Manushya, 1, 1},
    {Mongoose, Manushya, 2, 2}, {Monkey, Deva, 2, 3},       {Lion, Rakshasa, 1, 4},  {Horse, Rakshasa, 0, 3},
    {Lion, Manushya, 0, 2},     {Cow, Manushya, 1, 1},      {Elephant, Deva, 2, 0},
}};

// Graha Maitri by the two views (row: the boy's lord's view, column: the girl's), indexed
// enemy 0, neutral 1, friend 2. The usual guna-milan table: a friend with an enemy scores 1
// and a neutral with an enemy 0.5, so that a friendlier view never scores less.
constexpr double kMaitriPoints[3][3] = {{0, 0.5, 1}, {0.5, 3, 4}, {1, 4, 5}};
constexpr std::array<std::string_view, 3> kViewNames = {"enemy", "neutral", "friend"};

// Values are inclusive nakshatra distances from girl to boy, so they are compared with the 1 to 27
// result of nakshatraDistance and not with raw index differences.
constexpr int kMahendra[] = {4, 7, 10, 13, 16, 19, 22, 25};
// The mapping is mutual (0 gives 17 and 17 gives 0), so looking up the boy's side alone finds
// every pair. Nakshatra 13 has no partner, and its -1 cannot equal a valid index.
constexpr int kVedhaPartner[27] = {17, 16, 15, 14, 22, 21, 20, 19, 18, 26, 25, 24, 23, -1,
                                   3,  2,  1,  0,  8,  7,  6,  5,  4,  12, 11, 10, 9};

// Inclusive count from a to b, so a sign to itself is 1 and the result is 1 to 12. Adding 12
// before the remainder keeps it non-negative for indexes 0 to 11: from 11 to 0 is (0 - 11 + 12) %
// 12 + 1 = 2.
int signDistance(int a, int b) { return ((b - a + 12) % 12) + 1; }
int nakshatraDistance(int a, int b) { return ((b - a + 27) % 27) + 1; }

// relationship of `from` viewing `to`: 0 enemy, 1 neutral, 2 friend.
int view(int from, int to) { return NATURAL_RELATIONSHIP[from][to] + 1; }
// Excludes a graha paired with itself. Callers treat a shared lord as a separate, earlier case
// with its own wording.
bool mutualFriends(int a, int b) { return a != b && view(a, b) == 2 && view(b, a) == 2; }

// Takes the distances counted both ways. For two different signs they add up to 14, so 2 goes with
// 12, 5 with 9 and 6 with 8; the same sign gives (1, 1) and is not doshic.
bool doshicPair(int n, int r) {
  return (n == 2 && r == 12) || (n == 12 && r == 2) || (n == 5 && r == 9) || (n == 9 && r == 5) || (n == 6 && r == 8) ||
         (n == 8 && r == 6);
}

// Input after validation, with indexes ready for table lookups. An optional field stays empty when
// the caller did not supply it, and the cancellations that need it are then skipped.
struct Checked {
  int rashi, nakshatra;
  std::optional<int> lagna, navamsa, pada;
};

// The label prefixes each field name, so an error message tells whose input was wrong, as in
// "boy.rashi".
Checked check(const MatchingInput& in, const std::string& label) {
  Checked c;
  c.rashi = checkIndex(in.rashi, 12, label + ".rashi");
  c.nakshatra = checkIndex(in.nakshatra, 27, label + ".nakshatra");
  if (in.lagnaRashi) c.lagna = checkIndex(*in.lagnaRashi, 12, label + ".lagnaRashi");
  if (in.navamsaRashi) c.navamsa = checkIndex(*in.navamsaRashi, 12, label + ".navamsaRashi");
  if (in.nakshatraPada) {
    const double p = *in.nakshatraPada;
    // Tests for a finite whole number before the cast below, because converting NaN or an
    // out-of-range double to int is undefined. Thus 2.5, 0 and 5 all throw.
    if (!(std::isfinite(p) && std::trunc(p) == p && p >= 1 && p <= 4))
      throw RangeError(label + ".nakshatraPada must be integer in [1, 4], got " + numberToString(p));
    c.pada = static_cast<int>(p);
  }
  return c;
}

// The remainder is a nakshatra distance mod 9, so 0 to 8. Distances 9, 18 and 27 give 0, which
// counts as auspicious. The bad remainders here must match those in taraPoints.
std::string taraText(int rem) {
  const bool bad = rem == 3 || rem == 5 || rem == 7;
  return std::to_string(rem) + (bad ? " (inauspicious)" : " (auspicious)");
}
// Scores one direction, so the two directions together give 0, 1.5 or 3.
double taraPoints(int rem) { return rem == 3 || rem == 5 || rem == 7 ? 0 : 1.5; }

Koot vashyaKoot(int boyCategory, int girlCategory) {
  return {"Vashya", kVashyaPoints[boyCategory][girlCategory], 2,
          std::string(kVashyaNames[boyCategory]) + " \u2194 " + std::string(kVashyaNames[girlCategory])};
}

}  // namespace

// Both signs must already be 0 to 11, as they index the table directly; vashyaCategory is the
// variant that folds other values into range.
double vashyaPoints(int boySign, int girlSign) {
  return kVashyaPoints[kVashyaBySign[boySign]][kVashyaBySign[girlSign]];
}

// Appends the koots in order of rising maximum, 1 to 8, which adds up to the 36 used by
// relationshipComparisonIndex. Validation comes first because everything after it indexes
// fixed-size arrays. Each cancellation both restores the full score and adds a line to
// r.cancellations, so the two stay in step.
AshtakootResult computeAshtakoot(const MatchingInput& boyIn, const MatchingInput& girlIn,
                                 const AshtakootOptions& options) {
  const Checked boy = check(boyIn, "boy"), girl = check(girlIn, "girl");
  const NakshatraTraits& bt = kTraits[boy.nakshatra];
  const NakshatraTraits& gt = kTraits[girl.nakshatra];
  const int boyLord = SIGN_LORDS[boy.rashi], girlLord = SIGN_LORDS[girl.rashi];
  const bool sameLord = boyLord == girlLord;
  const bool friends = mutualFriends(boyLord, girlLord);
  AshtakootResult r;

  const int bv = boy.rashi % 4, gv = girl.rashi % 4;
  // The point is given when the boy's rank is at least the girl's. A kshatriya boy (3) with a
  // brahmin girl (4) scores 0; the reverse scores 1.
  r.koots.push_back(
      {"Varna", kVarnaRank[bv] >= kVarnaRank[gv] ? 1.0 : 0.0, 1,
       "Boy's varna (" + std::string(kVarnaCycle[bv]) + ") vs girl's (" + std::string(kVarnaCycle[gv]) + ")"});
  r.koots.push_back(vashyaKoot(kVashyaBySign[boy.rashi], kVashyaBySign[girl.rashi]));

  // Counted in both directions because they usually differ. For boy 0 and girl 4 the distances are
  // 5 and 24, with remainders 5 and 6, so the koot scores 0 + 1.5.
  const int t = nakshatraDistance(boy.nakshatra, girl.nakshatra) % 9;
  const int n = nakshatraDistance(girl.nakshatra, boy.nakshatra) % 9;
  r.koots.push_back({"Tara", taraPoints(t) + taraPoints(n), 3,
                     "Boy\u2192Girl rem " + taraText(t) + "; Girl\u2192Boy rem " + taraText(n)});

  r.koots.push_back({"Yoni", static_cast<double>(kYoniPoints[bt.animal][gt.animal]), 4,
                     std::string(kAnimalNames[bt.animal]) + " \u2194 " + std::string(kAnimalNames[gt.animal])});

  // A shared lord takes full marks directly, so the view tables are only consulted for two
  // different grahas.
  if (sameLord) {
    r.koots.push_back({"Graha Maitri", 5, 5, "Same rashi-lord (graha " + std::to_string(boyLord) + "), full marks"});
  } else {
    const int bView = view(boyLord, girlLord), gView = view(girlLord, boyLord);
    r.koots.push_back({"Graha Maitri", kMaitriPoints[bView][gView], 5,
                       "Boy lord views girl lord as " + std::string(kViewNames[bView]) +
                           "; girl lord views boy lord as " + std::string(kViewNames[gView])});
  }

  Koot gana{"Gana", kGanaPoints[bt.gana][gt.gana], 6,
            std::string(kGanaNames[bt.gana]) + " \u2194 " + std::string(kGanaNames[gt.gana])};
  // Only this cancellation depends on an option; those for Bhakoot and Nadi apply regardless. The
  // limit of 1 leaves the deva and manushya pairing, at 5, untouched.
  if (options.ganaCancellation && gana.score <= 1 && (sameLord || friends)) {
    const std::string why = sameLord ? "same rashi-lord" : "mutual friendship of rashi-lords";
    gana.score = 6;
    gana.description += ", cancelled by " + why;
    r.cancellations.push_back("Gana: " + why);
  }
  r.koots.push_back(gana);

  const int bn = signDistance(boy.rashi, girl.rashi), br = signDistance(girl.rashi, boy.rashi);
  Koot bhakoot{"Bhakoot", 7, 7, "Distance (" + std::to_string(bn) + ", " + std::to_string(br) + ")"};
  // For boy rashi 0 and girl rashi 7 the distances are (8, 6), so the 7 points drop to 0 unless a
  // reason below restores them.
  if (doshicPair(bn, br)) {
    bhakoot.score = 0;
    bhakoot.description = "Doshic distance (" + std::to_string(bn) + ", " + std::to_string(br) + ")";
    // The first reason that holds is the one recorded. The order is same rashi-lord, mutual
    // friendship, then the lagna tests, which need both lagnas.
    std::optional<std::string> why;
    if (sameLord)
      why = "same rashi-lord";
    else if (friends)
      why = "mutual friendship of rashi-lords";
    else if (boy.lagna && girl.lagna) {
      // Adding 6 to the lagna index gives the seventh house counted inclusively, so lagna 8 looks
      // at sign (8 + 6) % 12 = 2.
      if (SIGN_LORDS[*boy.lagna] == SIGN_LORDS[*girl.lagna])
        why = "same lagna-lord";
      else if (SIGN_LORDS[(*boy.lagna + 6) % 12] == SIGN_LORDS[(*girl.lagna + 6) % 12])
        why = "same 7th-house lord";
    }
    // Stands outside the chain so that it is also tried when both lagnas were given but neither
    // lagna test matched.
    if (!why && boy.navamsa && girl.navamsa && SIGN_LORDS[*boy.navamsa] == SIGN_LORDS[*girl.navamsa])
      why = "same Navamsa lord";
    if (why) {
      bhakoot.score = 7;
      bhakoot.description += ", cancelled by " + *why;
      r.cancellations.push_back("Bhakoot: " + *why);
    }
  }
  r.koots.push_back(bhakoot);

  Koot nadi{"Nadi", bt.nadi == gt.nadi ? 0.0 : 8.0, 8,
            std::string(kNadiNames[bt.nadi]) + " \u2194 " + std::string(kNadiNames[gt.nadi])};
  // Sharing a nadi is the fault here, so equal values score 0 and different ones 8. The same
  // nakshatra implies the same nadi, so that case reaches this branch and is cancelled by its
  // first test.
  if (bt.nadi == gt.nadi) {
    std::optional<std::string> why;
    if (boy.nakshatra == girl.nakshatra)
      why = "same nakshatra";
    else if (boy.rashi == girl.rashi)
      why = "same rashi";
    if (why) {
      nadi.score = 8;
      nadi.description += ", cancelled by " + *why;
      r.cancellations.push_back("Nadi: " + *why);
    }
  }
  r.koots.push_back(nadi);

  // Summed last so that the total includes the points restored by cancellations.
  for (const Koot& k : r.koots) r.totalScore += k.score;
  return r;
}

// Every check adds one entry, whether it passes or fails, so the list has ten entries. Yoni, Rajju
// and Vedha can also set a veto, which outweighs the count of passes. None of the cancellations
// from computeAshtakoot apply here.
PathuPoruthamResult computePathuPorutham(const MatchingInput& boyIn, const MatchingInput& girlIn) {
  const Checked boy = check(boyIn, "boy"), girl = check(girlIn, "girl");
  const NakshatraTraits& bt = kTraits[boy.nakshatra];
  const NakshatraTraits& gt = kTraits[girl.nakshatra];
  // Counted from the girl to the boy, and shared by Dina, Mahendra and SthreeDeergha. With girl 0
  // and boy 3 it is 4: Dina passes (4 is even), Mahendra passes (4 is in the set) and
  // SthreeDeergha fails (not above 13).
  const int d = nakshatraDistance(girl.nakshatra, boy.nakshatra);
  const std::string dText = "Girl\u2192Boy nakshatra distance " + std::to_string(d);
  PathuPoruthamResult r;
  auto& p = r.poruthams;

  const int m = d % 9;
  // Even remainders pass, including 0, so distances 9, 18 and 27 are auspicious.
  const bool dina = m % 2 == 0;
  p.push_back(
      {"Dina", dina, dText + " (mod 9 = " + std::to_string(m) + "), " + (dina ? "auspicious" : "inauspicious")});

  // Narrower than the low scores in kGanaPoints: deva with rakshasa earns only 1 point in
  // Ashtakoot but passes here.
  const bool ganaClash = (bt.gana == Manushya && gt.gana == Rakshasa) || (bt.gana == Rakshasa && gt.gana == Manushya);
  p.push_back({"Gana", !ganaClash,
               "Boy " + std::string(kGanaNames[bt.gana]) + " \u2194 Girl " + std::string(kGanaNames[gt.gana]) +
                   (ganaClash ? ", clash" : "")});

  const bool mahendra = std::find(std::begin(kMahendra), std::end(kMahendra), d) != std::end(kMahendra);
  p.push_back({"Mahendra", mahendra,
               dText + ", " + (mahendra ? "in Mahendra set {4,7,10,13,16,19,22,25}" : "not in Mahendra set")});

  const bool deergha = d > 13;
  p.push_back({"SthreeDeergha", deergha,
               dText + ", " + (deergha ? "longevity favorable (> 13)" : "longevity weak (\u2264 13)")});

  bool enemies = false;
  for (auto [a, b] : kYoniEnemies)
    if ((bt.animal == a && gt.animal == b) || (bt.animal == b && gt.animal == a)) enemies = true;
  // The last value is the veto flag, so an enemy pair both fails this check and blocks the
  // recommendation.
  p.push_back({"Yoni", !enemies,
               std::string(kAnimalNames[bt.animal]) + " \u2194 " + std::string(kAnimalNames[gt.animal]) + ", " +
                   (enemies ? "enemies" : "not enemies"),
               enemies});

  const int n = signDistance(boy.rashi, girl.rashi), rr = signDistance(girl.rashi, boy.rashi);
  // Leaves out the 5 and 9 distance that doshicPair includes. Signs 0 and 4 therefore pass here,
  // while Bhakoot treats them as doshic.
  const bool rashiDosha = (n == 2 && rr == 12) || (n == 12 && rr == 2) || (n == 6 && rr == 8) || (n == 8 && rr == 6);
  p.push_back(
      {"Rashi", !rashiDosha,
       "Rashi distance (" + std::to_string(n) + ", " + std::to_string(rr) + ")" + (rashiDosha ? ", doshic" : "")});

  const int boyLord = SIGN_LORDS[boy.rashi], girlLord = SIGN_LORDS[girl.rashi];
  if (boyLord == girlLord) {
    p.push_back(
        {"Rashyathipathi", true, "Same rashi-lord (graha index " + std::to_string(boyLord) + "), full compatibility"});
  } else {
    const int bView = view(boyLord, girlLord), gView = view(girlLord, boyLord);
    // Neutral is good enough; the check fails as soon as either lord sees the other as an enemy.
    p.push_back({"Rashyathipathi", bView != 0 && gView != 0,
                 "Boy lord views girl lord as " + std::string(kViewNames[bView]) + "; girl lord views boy lord as " +
                     std::string(kViewNames[gView])});
  }

  // Any score above zero passes, so 0.5 is enough. The boy must stay the first argument because
  // the table is not symmetric.
  const double vp = vashyaPoints(boy.rashi, girl.rashi);
  p.push_back({"Vasya", vp > 0,
               std::string(kVashyaNames[kVashyaBySign[boy.rashi]]) + " \u2194 " +
                   std::string(kVashyaNames[kVashyaBySign[girl.rashi]]) + " (Ashtakoot Vashya score " +
                   numberToString(vp) + "/2)"});

  // Same rajju is a fault, as with nadi, and carries a veto.
  if (bt.rajju == gt.rajju)
    p.push_back({"Rajju", false,
                 "Both in " + std::string(kRajjuNames[bt.rajju]) + " Rajju, strong veto (longevity threat)", true});
  else
    p.push_back({"Rajju", true,
                 "Boy " + std::string(kRajjuNames[bt.rajju]) + " \u2194 Girl " + std::string(kRajjuNames[gt.rajju]) +
                     ", different rajju"});

  if (kVedhaPartner[boy.nakshatra] == girl.nakshatra)
    p.push_back({"Vedha", false,
                 "Boy nakshatra " + std::to_string(boy.nakshatra) + " \u2194 Girl nakshatra " +
                     std::to_string(girl.nakshatra) + " are vedha partners, strong veto",
                 true});
  else
    p.push_back({"Vedha", true, "No Vedha obstruction"});

  bool vetoed = false;
  for (const Porutham& x : p) {
    r.totalPasses += x.passes;
    vetoed = vetoed || x.veto;
  }
  // Five passes are needed and no veto may be set: nine passes with a shared rajju still give
  // false.
  r.recommended = !vetoed && r.totalPasses >= 5;
  return r;
}

// The pair counts as afflicted only when exactly one of the two is. If both are, they cancel each
// other and the reason is recorded; the individual results are kept either way.
PairMangal computeMangalCompatibility(const RashiChart& boyChart, const RashiChart& girlChart) {
  PairMangal r;
  r.boy = computeMangalDosha(boyChart);
  r.girl = computeMangalDosha(girlChart);
  if (r.boy.afflicted && r.girl.afflicted) {
    r.cancellations.push_back("both natives Manglik, mutual cancellation");
    r.description = "both natives Manglik (" + r.boy.severity + " / " + r.girl.severity + "), mutually cancelled";
  } else if (r.boy.afflicted || r.girl.afflicted) {
    r.afflicted = true;
    const bool boy = r.boy.afflicted;
    r.description = std::string("only the ") + (boy ? "boy" : "girl") + " is Manglik (" +
                    (boy ? r.boy.severity : r.girl.severity) + "), dosha stands";
  } else {
    r.description = "neither native is Manglik";
  }
  return r;
}

// Folds any sign into 0 to 11, negatives included: -1 becomes 11, which is water.
int vashyaCategory(int sign) { return kVashyaBySign[((sign % 12) + 12) % 12]; }
Koot vashyaKootOf(int boyCategory, int girlCategory) { return vashyaKoot(boyCategory, girlCategory); }

// The percentages are display text for the 45, 35 and 20 multipliers in
// relationshipComparisonIndex, and the second field matches the source id given to the factor axes
// there. Keep both in step.
const std::array<ComparisonWeight, 3> relationshipComparisonWeightLabels = {{
    {"Ashtakoot", "ashtakoot", "45%",
     "Eight scored factors give the broadest comparative record: Moon-sign relation, temperament groupings, "
     "sign-lord affinity, and Nakshatra rhythm."},
    {"Pathu Porutham", "pathu-porutham", "35%",
     "Ten distinct pass/fail checks add the South Indian matching lens. Their corroboration is broad, though less "
     "granular than Ashtakoot's point system."},
    {"Mangal Dosha", "mangal", "20%",
     "This is a focused Mars condition, assessed after recorded cancellations. It matters to the pair, but covers a "
     "narrower question than the two multi-factor methods."},
}};

namespace {
// Clamps the ratio to 0 to 1, so the result is 0 to 100, and returns 0 when max is not positive
// instead of dividing by it.
int percent(double x, double max) {
  const double f = max > 0 ? std::clamp(x / max, 0.0, 1.0) : 0.0;
  return static_cast<int>(runtime::mathRound(100 * f));
}
}  // namespace

ComparisonIndex relationshipComparisonIndex(const RelationshipMatching& m, std::string_view mangalFirstRole) {
  ComparisonIndex r;
  r.axes.ashtakoot = percent(m.ashtakoot.totalScore, 36);
  r.axes.pathuPorutham = percent(m.pathuPorutham.totalPasses, 10);
  r.axes.mangal = m.mangal.afflicted ? 0 : 100;
  // Weights the already rounded axes, so the score can be recomputed from the figures shown. With
  // 27 of 36 points, 6 passes and no affliction the axes are 75, 60 and 100, giving 74.75, rounded
  // to 75.
  r.score = static_cast<int>(
      runtime::mathRound((r.axes.ashtakoot * 45.0 + r.axes.pathuPorutham * 35.0 + r.axes.mangal * 20.0) / 100));
  // The source prefix keeps the axis keys unique, since Gana and Yoni occur in both methods.
  for (const Koot& k : m.ashtakoot.koots)
    r.factorAxes.push_back({"ashtakoot:" + k.name, k.name, "ashtakoot", percent(k.score, k.maxScore)});
  for (const Porutham& p : m.pathuPorutham.poruthams)
    r.factorAxes.push_back({"pathu-porutham:" + p.name, p.name, "pathu-porutham", p.passes ? 100 : 0});
  // The role says who sits in the boy's slot of the Mangal result; any value other than "vadhu"
  // means "vara". Keys carry the role and not the slot, so the same person's axes match between
  // indexes built with opposite slots.
  const std::string first = mangalFirstRole == "vadhu" ? "vadhu" : "vara";
  const std::string second = first == "vara" ? "vadhu" : "vara";
  const auto person = [&](const MangalDosha& d, const std::string& role) {
    const std::string label = role == "vara" ? "Vara" : "Vadhu";
    const std::pair<const char*, const MangalReference*> refs[] = {
        {"Lagna", &d.fromLagna}, {"Moon", &d.fromMoon}, {"Venus", &d.fromVenus}};
    for (auto [point, ref] : refs)
      r.factorAxes.push_back(
          {"mangal:" + role + ":" + point, label + " \u00B7 " + point, "mangal", ref->afflicted ? 0 : 100});
  };
  person(m.mangal.boy, first);
  person(m.mangal.girl, second);
  r.factorAxes.push_back({"mangal:pair", "Pair", "mangal", r.axes.mangal});
  return r;
}

// Merges the two indexes by axis key, in order of first appearance with vara's axes leading. A key
// found in only one index is kept, with 0 for the other side.
std::vector<ComparisonFactor> relationshipComparisonFactors(const ComparisonIndex& vara, const ComparisonIndex& vadhu) {
  std::vector<ComparisonFactor> out;
  // Returns a pointer into the caller's index, valid because the indexes are not modified while
  // the rows are built.
  const auto find = [](const ComparisonIndex& v, const std::string& axis) -> const FactorAxis* {
    for (const FactorAxis& f : v.factorAxes)
      if (f.axis == axis) return &f;
    return nullptr;
  };
  std::set<std::string> seen;
  for (const ComparisonIndex* v : {&vara, &vadhu})
    for (const FactorAxis& f : v->factorAxes) {
      // insert reports false for a key already handled, so an axis present in both indexes gives
      // one row.
      if (!seen.insert(f.axis).second) continue;
      const FactorAxis* a = find(vara, f.axis);
      const FactorAxis* b = find(vadhu, f.axis);
      out.push_back({f.axis, f.label, f.source, a ? a->value : 0, b ? b->value : 0});
    }
  return out;
}

// Averages the two scores, so 74 and 80 give "77/100". Without a second score it returns the fixed
// unavailable text and not a figure based on one side. Dividing by 2.0 keeps the half for the
// rounding step.
std::string comparisonHeadline(int varaScore, std::optional<int> vadhuScore) {
  if (!vadhuScore) return std::string(kReverseComparisonUnavailable);
  return numberToString(runtime::mathRound((varaScore + *vadhuScore) / 2.0)) + "/100";
}

}  // namespace kirav::engine
