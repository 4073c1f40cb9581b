// The card result schemas and the card context schema transcribed as strict zod objects: a
// second opinion on every record the C++ test generates. Reads JSON lines
// {schema, value, ok, output} and writes {cases, disagreements, first}.
import { readFileSync, writeFileSync } from "node:fs";
import { z } from "zod";

const T = z.string().max(8000);
const L = z.array(T).max(64);
const D = L.default([]);
const strict = (shape) => z.object(shape).strict();
const MAX_SAFE = Number.MAX_SAFE_INTEGER;

const cards = {
  "divisional-chart": strict({
    chart: T, focus: T, introduction: T, lagna: T, lagnaLord: T.optional(), sameSignAsD1: T.optional(),
    moonRashi: T, placements: L, reference: T,
  }),
  "daily-moon-study": strict({
    calendarDate: T, calendarLabel: T.optional(), tithiPaksha: T.optional(), karanaType: T.optional(),
    varaEnglishName: T.optional(), anandadiYoga: T.optional(), tarabalaEnglishName: T.optional(),
    cautionWindows: L, chandraBalam: T, chandraMasa: T, dayMoonRashi: T,
    houseFromNatalMoon: z.number().int().min(1).max(12), karana: T, markers: L, muhurtaWindows: L, nakshatra: T,
    nakshatraPada: z.number().int().min(1).max(4), tarabala: T, tithi: T, vara: T, yoga: T,
  }),
  "mangal-dosha": strict({
    afflicted: T, assessment: T, cancellations: L, chart: z.literal("D1 Rashi"),
    flaggedReferenceCount: z.number().int().min(0).max(3), fromLagna: T, fromMoon: T, fromVenus: T, severity: T,
  }),
  "vimshottari-dasha": strict({
    activePlacements: L, asOf: T.optional(), periodProgress: D, mahadashaSequence: D, antardashaSequence: D,
    pratyantarSequence: D, upcomingPeriods: D, cycle: D, antardasha: T, basis: T, mahadasa: T, pratyantar: T, status: T,
  }),
  "vimshottari-reference": strict({ asOf: T, basis: T, cycle: L, periodProgress: L.optional(), periods: L }),
  "sade-sati": strict({
    active: z.enum(["yes", "no"]), arcEnd: T, arcStart: T, asOf: T, basis: T, nextArc: T,
    phase: z.union([T, z.number().int().min(1).max(3)]), phaseTimeframes: L.optional(),
  }),
  "current-transits": strict({ asOf: T, basis: T, location: T, positions: L, status: T }),
  ashtakavarga: strict({ basis: T, bindus: L, planetBindus: D }),
  "jaimini-karakas": strict({ jaiminiEight: L, parasharaSeven: L }),
  "kp-cusps": strict({ basis: T, cusps: L }),
  "bhava-chalit": strict({ basis: T, houses: L, housePositions: L.optional(), placements: L }),
  ashtakoot: strict({ factors: L, method: T, order: T, totalScore: T }),
  "pathu-porutham": strict({ factors: L, method: T, order: T, totalPasses: T }),
  "mangal-compatibility": strict({
    boy: T, boyCancellations: L.optional(), vadhuCancellations: L.optional(), cancellations: L, method: T,
    pairCondition: T, roleOrder: T, vadhu: T,
  }),
  "relationship-facts": strict({ birthNakshatras: T, lagnaPair: T, method: T, moonSignDistance: T, moonSignPair: T }),
  "partner-chart-foundation": strict({
    againstVadhu: T, againstVara: T, comparisonChart: T, comparisonPurpose: T, method: T, order: T, pairSummary: T,
    varaPlacements: z.array(T).min(9).max(9).optional(), vadhuPlacements: z.array(T).min(9).max(9).optional(),
    sourcePropositions: L, vadhuAge: T, vadhuCity: T, varaAge: T, varaCity: T, viewedAlone: T,
  }),
  "relationship-signals": strict({ cautionary: L, method: T, nuanced: L, supportive: L }),
  "annual-returns": strict({
    asOf: T.optional(), progressPercent: z.number().min(0).max(100).optional(),
    basis: z.literal("Calculated locally from the saved birth profile."), cycle: z.number().int().min(0).max(MAX_SAFE),
    cycles: z.array(T).max(11).optional(), remainingDays: z.number().int().min(0).max(MAX_SAFE).optional(),
    tithiPravesha: T, varshaphala: T,
  }),
};

const query = z.string().max(500);
const detailText = z.string().max(8000);
cards["card-context"] = strict({
  cardId: z.string().max(160).optional(),
  details: z
    .record(z.string().max(160), z.union([detailText, z.number(), z.array(detailText).max(64)]))
    .refine((o) => Object.keys(o).length <= 64),
  kind: z.enum(["jyotish", "panchang", "literature"]),
  presentation: strict({
    primary: z.array(z.string().max(160)).max(64),
    collections: z.array(strict({ key: z.string().max(160), label: z.string().max(500) })).max(64).optional(),
    contextLabel: z.string().max(500).optional(),
    scope: z.string().max(1000).optional(),
  }).optional(),
  replay: strict({ asOf: z.string().datetime().optional(), calculationSignature: z.string().min(1).max(500).optional() })
    .optional(),
  searchQuery: query.optional(),
  searchOverviewQueries: z.array(query).min(1).max(64).optional(),
  searchQueries: z.array(query).min(1).max(64).optional(),
  title: z.string().max(500),
});

const [input, output] = process.argv.slice(2);
let cases = 0;
const first = [];
let disagreements = 0;
for (const line of readFileSync(input, "utf8").split("\n")) {
  if (!line) continue;
  const c = JSON.parse(line);
  const schema = cards[c.schema];
  if (!schema) throw new Error(`no zod schema for ${c.schema}`);
  const r = schema.safeParse(c.value);
  cases++;
  const same = r.success === c.ok && (!r.success || JSON.stringify(r.data) === JSON.stringify(c.output));
  if (!same) {
    disagreements++;
    if (first.length < 5)
      first.push({ schema: c.schema, ours: c.ok, zod: r.success, value: JSON.stringify(c.value).slice(0, 400),
                   issue: r.success ? null : r.error.issues[0] });
  }
}
writeFileSync(output, JSON.stringify({ cases, disagreements, first }));
