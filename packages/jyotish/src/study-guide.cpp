// The reading guides of the study cards and their helpful-tool texts.

#include <algorithm>

#include "kirav/jyotish/catalog.hpp"

namespace kirav::jyotish {

// Built once, on the first call, and kept for the rest of the program, so references and pointers
// into it stay valid. The strings are views of literals and own nothing; a text assembled at run
// time must not be put here. Ids have to be unique, as the lookup stops at the first match.
// Adjacent literals are joined with nothing between them, so a piece that continues a sentence
// must carry its own space at the end or the start of the next.
const std::vector<std::pair<std::string_view, JyotishStudyGuide>>& jyotishStudyGuides() {
  static const std::vector<std::pair<std::string_view, JyotishStudyGuide>> guides = {
      {"vimshottari-reference",
       {"The 120-year sequence places your current planetary period within the full cycle of Mahadashas and their "
        "sub-periods.",
        "", "Reference bubbles retain pre-birth context separately from the remaining birth balance.",
        "Velmora Vimshottari sequence and proportional subdivisions; utils/jyotish/dasha referenceAntardashas.", ""}},
      {"bhava-chalit",
       {"House boundaries show where a planet changes houses from D1 while its zodiac sign stays the same.", "",
        "Sripati boundaries lie halfway between house centres. Chalit houses must not replace D1 signs or be treated "
        "as KP cuspal sub-lords. House placement alone is not a prediction.",
        "Velmora computeSripatiLagna; Sripati centre-to-boundary adapter in utils/jyotish/chalit. House-effect "
        "passages require separate applicability review.",
        ""}},
      {"divisional-chart",
       {"Divisional charts examine specific life themes; finer divisions require a more precise birth time.", "",
        "A varga placement is a separate record, not a replacement for D1. Finer divisions are especially sensitive to "
        "the saved birth time.",
        "Brihat Parashara Hora Shastra, divisions of a Rashi; Phaladeepika, chapter 3.", "/phaladeepika/3"}},
      {"daily-moon-study",
       {"The day’s Moon is compared with your birth Moon to assess Chandra Balam and Tarabala for personal timing.", "",
        "These are personal Moon comparisons. A favourable factor is not a guarantee or a complete Muhurta selection.",
        "Traditional Chandra Balam and nine-Tara counting; local Panchang calculation.", ""}},
      {"mangal-dosha",
       {"Mars’s houses from Lagna, Moon and Venus are checked for marriage-matching concerns and applicable "
        "cancellation rules.",
        "",
        "A natal flag is not a relationship verdict. Pair matching requires a separately consented partner "
        "calculation.",
        "Declared Mangal Dosha rule set and cancellation conditions from the local calculator.", ""}},
      {"vimshottari-dasha",
       {"Major planetary periods and their sub-periods identify the planets governing the current phase and its finer "
        "timing.",
        "",
        "The birth Moon determines the starting balance. Dates use Lahiri and a 365.25-day year; other settings can "
        "differ. Sub-period duration equals parent duration × the lord’s years / 120. Timing alone does not establish "
        "an event or lifespan.",
        "Phaladeepika, chapters 19–21: periods, house lords and sub-periods.", "/phaladeepika/19"}},
      {"sade-sati",
       {"Saturn’s passage around the birth Moon identifies the Sade Sati phase; retrograde motion can repeat a phase.",
        "",
        "This is a Moon-centred transit convention. It does not establish adversity, and it remains distinct from the "
        "active Dasha.",
        "Declared Saturn-from-Moon transit convention; not a direct verse claim from the indexed corpus.", ""}},
      {"current-transits",
       {"Current planetary positions show which natal houses are occupied, counted from your birth Lagna.", "",
        "A transit from Lagna cannot be read as a transit from Chandra. One position alone is not an event prediction.",
        "Phaladeepika, chapter 26; distinguish its stated transit reference from this card's Lagna basis.",
        "/phaladeepika/26"}},
      {"ashtakavarga",
       {"Planetary points compare support across signs; Sodhana shows the totals after traditional reductions.", "",
        "Bindus are contribution counts, not percentages or probabilities. Do not use unreduced thresholds on reduced "
        "values.",
        "Phaladeepika 23.1–9: bindu allocation; 24.15–22: Trikona and Ekadhipatya Sodhana.", "/phaladeepika/23"}},
      {"jaimini-karakas",
       {"Planets receive roles such as self and partner according to their degrees within a sign.", "",
        "Do not combine role assignments from different schemes. A role requires its placement and the chosen Jaimini "
        "method for interpretation.",
        "Declared seven-Parashara and eight-Jaimini variants of the local calculator.", ""}},
      {"kp-cusps",
       {"House boundaries and their sign, star and sub lords provide the starting points for a KP reading.", "",
        "KP cusps are not interchangeable with whole-sign D1 house boundaries. Small birth-time changes can alter a "
        "cusp's sub-lord.",
        "Krishnamurti Paddhati; declared KP cusp settings in the local calculator.", ""}},
      {"annual-returns",
       {"Solar and lunar-phase returns compare annual charts for the current cycle and the next eight.", "",
        "The two return charts are distinct annual reference frames, not competing accuracy scores or guaranteed "
        "yearly outcomes.",
        "Lahiri sidereal returns at the birthplace. The year lord follows a modern Tajika textbook, sections 28.4–28.6 "
        "(five offices and sign aspects), and the Tajikasara, verse 73, for constant Tajaka friendship. Tithi Pravesha "
        "repeats the natal lunar phase in the natal solar sign.",
        ""}},
      {"ashtakoot",
       {"Eight Moon-based matching factors show where the pair’s traditional compatibility indications agree or "
        "differ.",
        "",
        "A total cannot explain which factors agree or differ. It is not a probability of relationship success, and "
        "thresholds do not replace a full reading.",
        "Eight-Koota matching. Vashya uses half-sign boundaries, as a published almanac gives them; Nadi exceptions "
        "require same star/different pada or same sign/different star, as an astrologers’ federation states them.",
        ""}},
      {"pathu-porutham",
       {"Ten birth-star matching factors identify areas of agreement and concern in traditional partner matching.", "",
        "Do not convert a factor count into an Ashtakoot score or a relationship verdict. Regional conventions can "
        "differ.",
        "Ten-Porutham matching with five-category Vashya. Vedha includes the Mrigashira–Chitra–Dhanishtha triad, "
        "as South Indian porutham tables give it. Regional Vasya and cancellation rules vary.",
        ""}},
      {"mangal-compatibility",
       {"Both partners’ Mars placements and cancellation rules are compared to assess Mangal Dosha together.", "",
        "Similarity between flags is not proof of compatibility or a prediction of harm. This card needs both "
        "consented profiles.",
        "Declared pair Mangal comparison and natal cancellation rules.", ""}},
      {"relationship-facts",
       {"Both birth records place rising signs, Moon signs and birth stars side by side as the basis for comparison.",
        "",
        "Shared or different signs alone do not establish compatibility. The facts do not supply an unstated matching "
        "score.",
        "Two consented natal calculations and the declared Vara–Vadhu order.", ""}},
      {"partner-chart-foundation",
       {"The same divisional chart is shown for both partners so their placements can be compared for one life theme.",
        "",
        "Different vargas address different questions. Do not compare one person's D1 against the other's D9 or infer "
        "a verdict from one shared placement.",
        "Phaladeepika, chapter 3; declared paired-varga study scope.", "/phaladeepika/3"}},
      {"relationship-signals",
       {"Matching results are grouped into supportive, mixed and cautionary indications to guide closer study.", "",
        "These groups retain each factor’s source method. They are not a weighted index, probability, or relationship "
        "verdict.",
        "Local grouping of the independent Ashtakoot, Pathu Porutham and Mangal results.", ""}},
  };
  // Callers get the shared table itself, in the order written above, not a copy.
  return guides;
}

namespace {
// Hand-written hints on which tool to use next, keyed by the same card ids as the guides. An entry
// here takes the place of the sentence that jyotishHelpfulTool would otherwise build from the
// catalog, so a change to a card's catalog wording does not show for ids in this table. When a
// tool is renamed, its name has to be changed in these texts by hand, as nothing links the two.
const std::vector<std::pair<std::string_view, std::string_view>>& helpfulTools() {
  static const std::vector<std::pair<std::string_view, std::string_view>> tools = {
      {"annual-returns",
       "Use studyVimshottariDasha only when the question asks how this annual cycle meets the active period."},
      {"ashtakavarga",
       "Use studyCurrentTransits only when the question asks about a present Graha moving through this bindu context."},
      {"ashtakoot",
       "Use studyRelationshipFacts for a requested Moon, Lagna, or Nakshatra basis; use studyPathuPorutham only as its "
       "separate matching method."},
      {"current-transits",
       "Use studyVimshottariDasha for a requested period question; use studyAshtakavarga only for an explicit bindu or "
       "transit-support question."},
      {"daily-moon-study", "Use studyD1Rashi only when the reader asks how the daily Moon relates to the natal chart."},
      {"divisional-chart",
       "Use studyD1Rashi as natal reference for a non-D1 varga; use one timing study only when the reader asks when "
       "that named domain is active."},
      {"jaimini-karakas",
       "Use studyD1Rashi or one named varga only when the reader asks where a calculated Karaka is placed."},
      {"mangal-compatibility",
       "Use studyMangalDosha only when the reader asks for each natal D1 check alongside this separate pair result."},
      {"mangal-dosha",
       "Use studyMangalCompatibility only after a consented partner study is established and the reader asks for the "
       "pair check."},
      {"partner-chart-foundation",
       "Use studyRelationshipFacts for an explicit shared Moon or Nakshatra question; use studyAshtakoot, "
       "studyPathuPorutham, or studyMangalCompatibility only for that named method."},
      {"pathu-porutham",
       "Use studyRelationshipFacts for a requested shared basis; use studyAshtakoot only as its separate eight-factor "
       "method."},
      {"relationship-facts",
       "Use one named method—studyAshtakoot, studyPathuPorutham, or studyMangalCompatibility—only when the reader asks "
       "for that calculation."},
      {"relationship-signals",
       "Use the underlying named relationship method when the reader asks to inspect a specific factor; do not convert "
       "this grouping into a verdict."},
      {"sade-sati", "Use studyCurrentTransits or studyVimshottariDasha only for an explicit timing comparison."},
      {"vimshottari-dasha",
       "Use studyCurrentTransits when the reader asks how a present transit relates to the active period."},
  };
  return tools;
}
}  // namespace

// Looks in the hand-written table first, then falls back to the catalog. "kp-cusps",
// "bhava-chalit" and "vimshottari-reference" have guides but no entry in the table, so their text
// depends on the catalog. An id known to neither gives an empty string, not an error, so a caller
// that prints the result should be ready for that.
std::string jyotishHelpfulTool(std::string_view cardId) {
  for (const auto& [id, text] : helpfulTools())
    if (id == cardId) return std::string(text);
  const JyotishCardDefinition* card = getJyotishCard(cardId);
  if (!card) return "";
  // The catalog's useWhen is placed straight after "only when", so it has to read as a clause that
  // continues the sentence. Any closing full stop must come from useWhen as well, since none is
  // added here.
  return "Use " + card->tool.name + " only when " + card->tool.useWhen;
}

// Finds a guide by exact, case-sensitive id, walking the table from the start; with a list this
// short no index is needed. The pointer refers to the static table, so the caller must not free it
// and may keep it. An unknown id gives null, which the two functions below turn into an empty
// result.
const JyotishStudyGuide* jyotishStudyGuideFor(std::string_view id) {
  // The binding must stay a reference. With a plain auto, guide would belong to a local copy, and
  // the address returned would dangle as soon as the loop ended.
  for (const auto& [key, guide] : jyotishStudyGuides())
    if (key == id) return &guide;
  return nullptr;
}

// One running text made of the guide's meaning and, when there is one, its inspect note. The
// boundary and source are left out on purpose of length and are available through
// jyotishStudyGuideContext. An unknown id gives an empty string, which looks the same as a guide
// whose two texts are both empty.
std::string jyotishStudyDescription(std::string_view id) {
  const JyotishStudyGuide* g = jyotishStudyGuideFor(id);
  if (!g) return "";
  std::string out(g->meaning);
  // The space is added only between two texts that are both present, so the result never starts or
  // ends with a separator. The conversion to std::string is needed because a string_view cannot be
  // joined to a literal with + here.
  if (!g->inspect.empty()) out += (out.empty() ? "" : " ") + std::string(g->inspect);
  return out;
}

// The same guide as separate items instead of one text, in a fixed order: meaning, inspect,
// boundary, then the source. Empty texts are skipped rather than kept as blanks, so a position in
// the list does not identify a field: without an inspect note, the boundary moves from the third
// place to the second. An unknown id gives an empty list. The items are owned copies and do not
// depend on the table.
std::vector<std::string> jyotishStudyGuideContext(std::string_view id) {
  const JyotishStudyGuide* g = jyotishStudyGuideFor(id);
  if (!g) return {};
  std::vector<std::string> out;
  for (std::string_view t : {g->meaning, g->inspect, g->boundary})
    if (!t.empty()) out.emplace_back(t);
  // The source is handled outside the loop because it alone gets a prefix, which tells a reader of
  // the flat list that this item names the method and is not advice about the card.
  if (!g->source.empty()) out.push_back("Method reference: " + std::string(g->source));
  return out;
}

}  // namespace kirav::jyotish
