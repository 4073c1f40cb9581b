// The divisional chart sheet: the chart choice, the chart's heading and facts, the North and
// South Indian diagrams drawn from the core's view models, and the house list.
import type { JyotishSnapshot } from "../generated/bridge-types";
import { useTexts } from "../texts";

type Subject = NonNullable<NonNullable<JyotishSnapshot["records"]>["personal"]>;
export type ChartView = NonNullable<Subject["chart"]>;
type Diagram = ChartView["north"];
type Cell = Diagram["cells"][number];
type Graha = Cell["grahas"][number];

// The North Indian square's canvas; the South Indian grid uses the same.
const SIZE = 400;

function grahaText(g: Graha): string {
  return g.abbreviation + (g.isRetrograde ? "℞" : "");
}

function CentrePanel(props: { diagram: Diagram; x: number; y: number; width: number; height: number }) {
  const { t } = useTexts();
  const c = props.diagram.centre;
  const lines = [c.signName, `${t.jyotishHouse ?? ""} ${c.house}`];
  const rows: string[] = [];
  for (let i = 0; i < c.grahas.length; i += c.columns)
    rows.push(c.grahas.slice(i, i + c.columns).map((g) => `${g.symbol} ${g.name}`).join("   "));
  const cx = props.x + props.width / 2;
  return (
    <g class="chart-centre">
      <rect x={props.x} y={props.y} width={props.width} height={props.height} rx="10" />
      {lines.map((line, i) => (
        <text x={cx} y={props.y + 28 + i * 20} class={i === 0 ? "chart-centre__sign" : "chart-centre__house"}>
          {line}
        </text>
      ))}
      {rows.map((row, i) => (
        <text x={cx} y={props.y + 78 + i * 18} class={c.glyphAboveName ? "chart-centre__grahas small" : "chart-centre__grahas"}>
          {row}
        </text>
      ))}
    </g>
  );
}

function NorthIndian({ diagram }: { diagram: Diagram }) {
  const { t } = useTexts();
  return (
    <svg class="chart-diagram" viewBox={`0 0 ${SIZE} ${SIZE}`} role="img" data-testid="north-indian" data-chart={diagram.chartId}>
      {diagram.cells.map((cell) => (
        <polygon
          class={`chart-cell chart-cell--${cell.tint}`}
          points={(cell.outline ?? []).map((p) => `${p.x},${p.y}`).join(" ")}
          data-house={cell.house}
        />
      ))}
      <g class="chart-lines">
        <rect x="1" y="1" width={SIZE - 2} height={SIZE - 2} />
        <polygon points={`${SIZE / 2},1 ${SIZE - 1},${SIZE / 2} ${SIZE / 2},${SIZE - 1} 1,${SIZE / 2}`} />
        <line x1="1" y1="1" x2={SIZE - 1} y2={SIZE - 1} />
        <line x1={SIZE - 1} y1="1" x2="1" y2={SIZE - 1} />
      </g>
      {diagram.cells.map((cell) => {
        const x = (cell.centre?.x ?? 0.5) * SIZE;
        const y = (cell.centre?.y ?? 0.5) * SIZE;
        return (
          <g class="chart-label" data-house={cell.house} data-sign={cell.sign}>
            <text x={x} y={y - 14} class="chart-label__house">
              {`${t.jyotishHouseShort ?? "H"}${cell.house} ${cell.signSymbol}`}
            </text>
            <text x={x} y={y + 1} class="chart-label__sign">
              {cell.signName}
            </text>
            <text x={x} y={y + 17} class="chart-label__grahas">
              {cell.grahas.map(grahaText).join(" ")}
            </text>
          </g>
        );
      })}
      <CentrePanel
        diagram={diagram}
        x={(SIZE * (1 - diagram.geometry.centrePanelWidth)) / 2}
        y={(SIZE * (1 - diagram.geometry.centrePanelMaxHeight)) / 2}
        width={SIZE * diagram.geometry.centrePanelWidth}
        height={SIZE * diagram.geometry.centrePanelMaxHeight}
      />
    </svg>
  );
}

function SouthIndian({ diagram }: { diagram: Diagram }) {
  const { t } = useTexts();
  const cell = SIZE / 4;
  return (
    <svg class="chart-diagram" viewBox={`0 0 ${SIZE} ${SIZE}`} role="img" data-testid="south-indian" data-chart={diagram.chartId}>
      {diagram.cells.map((c: Cell) => {
        const x = ((c.column ?? 1) - 1) * cell;
        const y = ((c.row ?? 1) - 1) * cell;
        return (
          <g data-sign={c.sign} data-house={c.house}>
            <rect class={`chart-cell chart-cell--${c.tint} chart-grid`} x={x} y={y} width={cell} height={cell} />
            <text x={x + 6} y={y + 16} class="chart-south__top">
              {`${c.signSymbol} ${t.jyotishHouseShort ?? "H"}${c.house}`}
            </text>
            <text x={x + cell / 2} y={y + cell / 2 + 5} class={`chart-south__grahas chart-south__grahas--${c.glyphScale ?? "normal"}`}>
              {c.grahas.map((g) => g.symbol + (g.isRetrograde ? "℞" : "")).join(" ")}
            </text>
            <text x={x + cell / 2} y={y + cell - 8} class="chart-south__sign">
              {c.signName}
            </text>
          </g>
        );
      })}
      <CentrePanel diagram={diagram} x={cell + 4} y={cell + 4} width={cell * 2 - 8} height={cell * 2 - 8} />
    </svg>
  );
}

export function ChartSheet(props: {
  chart: ChartView | null;
  chartId: string;
  pending: boolean;
  error: string | null;
  choices: JyotishSnapshot["chartChoices"];
  subject: "personal" | "partner";
  onChoose: (id: string) => void;
}) {
  const { t } = useTexts();
  const { chart } = props;
  return (
    <section class="chart-sheet" aria-label={t.jyotishChart} data-testid={`chart-sheet-${props.subject}`}>
      <label class="field chart-sheet__choice">
        <span>{t.jyotishChart}</span>
        <select
          value={props.chartId}
          onChange={(e) => props.onChoose(e.currentTarget.value)}
          data-testid={`chart-choice-${props.subject}`}
        >
          {props.choices.map((c) => (
            <option value={c.id} key={c.id}>
              {c.label}
            </option>
          ))}
        </select>
      </label>
      {props.error ? (
        <p class="ui-notice ui-notice--alert" role="alert" data-testid="chart-unavailable">
          {props.error}
        </p>
      ) : null}
      {chart ? (
        <div class={props.pending ? "chart-sheet__body is-pending" : "chart-sheet__body"} data-chart-id={chart.id}>
          <h3 class="chart-sheet__title" data-testid="chart-title">
            {chart.title}
          </h3>
          <p class="quiet">{chart.introduction}</p>
          {chart.facts.length ? (
            <dl class="chart-sheet__facts">
              {chart.facts.map((f) => (
                <div key={f.id} data-item={f.id}>
                  <dt>{f.label}</dt>
                  <dd>{f.value || "—"}</dd>
                </div>
              ))}
            </dl>
          ) : null}
          <div class="chart-sheet__diagrams">
            <figure>
              <NorthIndian diagram={chart.north} />
              <figcaption>{t.jyotishNorth}</figcaption>
            </figure>
            <figure>
              <SouthIndian diagram={chart.south} />
              <figcaption>{t.jyotishSouth}</figcaption>
            </figure>
          </div>
          <h4 class="chart-sheet__houses-title">{t.jyotishHouses}</h4>
          <ol class="house-list" data-testid="house-list">
            {chart.houses.map((h) => (
              <li key={h.house} class={h.isLagna ? "house-list__lagna" : undefined}>
                <span class="house-list__label">{`${t.jyotishHouseShort ?? "H"}${h.house}`}</span>
                {h.isLagna ? <span class="badge">{t.jyotishLagna}</span> : null}
                <span class="house-list__sign">{h.signName}</span>
                <span class="house-list__grahas">
                  {h.grahas
                    .map((g) => `${g.name} (${g.motion === "retrograde" ? t.jyotishRetrograde : t.jyotishDirect})`)
                    .join(", ")}
                </span>
              </li>
            ))}
          </ol>
          <p class="quiet small">{chart.reference}</p>
        </div>
      ) : props.pending ? (
        <p class="quiet">{t.calculating}</p>
      ) : null}
    </section>
  );
}
