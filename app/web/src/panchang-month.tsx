// The almanac's other views beside the day: the month calendar and the festival list, both
// computed in the core and published on the "panchang.month" topic; and printing.
import { Button } from "@kirav/web-ui";
import type { PanchangSnapshot } from "./bridge";
import { useTexts } from "./texts";

export type AlmanacView = "day" | "month" | "festivals";

export function AlmanacViews(props: {
  view: AlmanacView;
  onView: (view: AlmanacView) => void;
  snapshot: PanchangSnapshot;
  openDay: (date: string) => void;
}) {
  const { t } = useTexts();
  return (
    <div class="panchang__views" role="group" aria-label={t.viewDay}>
      {(["day", "month", "festivals"] as const).map((view) => (
        <Button kind="chip" key={view} pressed={props.view === view} onClick={() => props.onView(view)} testId={`view-${view}`}>
          {view === "day" ? t.viewDay : view === "month" ? t.viewMonth : t.viewFestivals}
        </Button>
      ))}
      <Button onClick={() => window.print()} testId="print">
        {t.print}
      </Button>
    </div>
  );
}
