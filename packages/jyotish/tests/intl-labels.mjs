// The study date labels as Node's Intl writes them for "en-IN", for instants spread over
// 1900-2220 in the given zones, with the zone's offset as Node's own zone data has it (so that
// the caller can leave out zone-years whose data differ from the system's).
// Usage: node intl-labels.mjs COUNT ZONE...
// Prints: zone <TAB> ms <TAB> offset seconds <TAB> label <TAB> day <TAB> short date <TAB> year
const [count, ...zones] = process.argv.slice(2);
const n = Number(count);
const start = Date.UTC(1900, 0, 1), end = Date.UTC(2221, 0, 1);
const lines = [];
for (const timeZone of zones) {
  const label = new Intl.DateTimeFormat("en-IN", {
    timeZone, day: "numeric", month: "short", year: "numeric", hour: "numeric", minute: "2-digit", hour12: true,
  });
  const day = new Intl.DateTimeFormat("en-IN", {timeZone, weekday: "long", day: "numeric", month: "long", year: "numeric"});
  const short = new Intl.DateTimeFormat("en-IN", {timeZone, day: "numeric", month: "short", year: "numeric"});
  const year = new Intl.DateTimeFormat("en-IN", {timeZone, year: "numeric"});
  const clock = new Intl.DateTimeFormat("en-CA", {
    timeZone, year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", second: "2-digit",
    hourCycle: "h23",
  });
  const per = Math.floor(n / zones.length);
  for (let i = 0; i < per; i++) {
    // Even spread, with the time of day and the seconds varied; every 50th lands just after midnight UTC.
    let t = start + Math.floor((i * (end - start)) / per) + ((i * 7919) % 86400) * 1000;
    if (i % 50 === 0) t = start + Math.floor((i * (end - start)) / per / 86400000) * 86400000 + 300000;
    const d = new Date(t);
    const p = Object.fromEntries(clock.formatToParts(d).map((x) => [x.type, x.value]));
    const wall = Date.UTC(+p.year, +p.month - 1, +p.day, +p.hour, +p.minute, +p.second);
    const offset = Math.round((wall - Math.floor(t / 1000) * 1000) / 1000);
    lines.push([timeZone, t, offset, label.format(d), day.format(d), short.format(d), year.format(d)].join("\t"));
  }
}
process.stdout.write(lines.join("\n") + "\n");
