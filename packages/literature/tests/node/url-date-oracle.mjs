// Locations through WHATWG URL and blog dates through Intl, as the page computes them.
// Input: {origin, hosts, references: [text], dates: [iso]}.
// Output: {locations: [path|null], publication: [text], navigation: [text]}.
import { readFileSync, writeFileSync } from 'node:fs';

const [input, output] = process.argv.slice(2);
const { origin, hosts, references, dates } = JSON.parse(readFileSync(input, 'utf8'));
const site = new URL(origin);
const location = (ref) => {
  if (typeof ref !== 'string' || ref.trim() === '') return null;
  if (ref.startsWith('/')) {
    if (ref.startsWith('//') || ref.startsWith('/\\')) return null;
    try {
      const u = new URL(ref, site);
      return u.origin === site.origin ? u.pathname : null;
    } catch {
      return null;
    }
  }
  try {
    const u = new URL(ref);
    return u.protocol === 'https:' && u.port === '' && hosts.includes(u.hostname) ? u.pathname : null;
  } catch {
    return null;
  }
};
const long = new Intl.DateTimeFormat('en-US', { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric', timeZone: 'UTC' });
const short = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric', timeZone: 'UTC' });
const suffix = (d) => (d % 100 >= 11 && d % 100 <= 13 ? 'th' : ['th', 'st', 'nd', 'rd'][d % 10] ?? 'th');
const valid = (iso) => {
  const d = new Date(iso);
  return iso && !Number.isNaN(d.getTime()) ? d : null;
};
const publication = dates.map((iso) => {
  const d = valid(iso);
  if (!d) return '';
  const p = Object.fromEntries(long.formatToParts(d).map((x) => [x.type, x.value]));
  return `${p.weekday}, ${p.month} ${p.day}${suffix(Number(p.day))}, ${p.year}`;
});
const navigation = dates.map((iso) => {
  const d = valid(iso);
  return d ? short.format(d) : '';
});
writeFileSync(output, JSON.stringify({ locations: references.map(location), publication, navigation }));
