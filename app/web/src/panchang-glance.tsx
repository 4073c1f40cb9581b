// The almanac's first card: the day's values once each, the period running now, the balas and
// the special conditions. The core builds every text and marks what runs now; this lays it out.
import { Card, FactRows } from "@kirav/web-ui";
import type { PanchangSnapshot } from "./bridge";
import { useTexts } from "./texts";
import "./almanac.css";

type Glance = NonNullable<PanchangSnapshot["glance"]>;

export function GlanceCard({ glance }: { glance: Glance }) {
  const { t } = useTexts();
  return (
    <Card id="glance" title={glance.title} description={glance.description}>
      <div class="glance" data-testid="glance">
        <FactRows rows={glance.limbs} id="glance-limbs" />
        <FactRows rows={glance.sky} id="glance-sky" />
        <FactRows rows={glance.windows} id="glance-windows" />
        {glance.running.length ? (
          <FactRows rows={glance.running} id="glance-running" heading={t.runningNow} />
        ) : null}
        {glance.balas.length ? <FactRows rows={glance.balas} id="glance-balas" /> : null}
        {glance.conditions.length ? <FactRows rows={glance.conditions} id="glance-conditions" /> : null}
        {glance.lagnas.length ? <FactRows rows={glance.lagnas} id="glance-lagnas" heading={t.lagnas} /> : null}
        {glance.planets.length ? <FactRows rows={glance.planets} id="glance-planets" heading={t.planets} /> : null}
      </div>
    </Card>
  );
}
