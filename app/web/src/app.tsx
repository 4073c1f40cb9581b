import { useCallback, useEffect, useState } from "preact/hooks";
import { BridgeError, invoke, subscribe, transport } from "./bridge";

interface AppInfo {
  name: string;
  version: string;
}

interface TimeNow {
  instantMs: number;
  julianDayUT: number;
  deltaTSeconds: number;
}

type Load<T> = { phase: "loading" } | { phase: "ready"; value: T } | { phase: "failed"; code: string };

function failure(error: unknown): { phase: "failed"; code: string } {
  return { phase: "failed", code: error instanceof BridgeError ? error.code : "failed" };
}

export function App() {
  const [info, setInfo] = useState<Load<AppInfo>>({ phase: "loading" });
  const [time, setTime] = useState<Load<TimeNow>>({ phase: "loading" });
  const [events, setEvents] = useState(0);

  const askTime = useCallback(() => {
    setTime({ phase: "loading" });
    invoke<TimeNow>("time_now").then(
      (value) => setTime({ phase: "ready", value }),
      (error) => setTime(failure(error)),
    );
  }, []);

  useEffect(() => {
    invoke<AppInfo>("app_info").then(
      (value) => {
        setInfo({ phase: "ready", value });
        document.title = value.name;
      },
      (error) => setInfo(failure(error)),
    );
    askTime();
    return subscribe(() => setEvents((n) => n + 1));
  }, [askTime]);

  return (
    <main class="page">
      <header class="masthead">
        <svg class="mark" viewBox="0 0 48 48" aria-hidden="true">
          <circle cx="24" cy="24" r="9" />
          {Array.from({ length: 12 }, (_, i) => (
            <line x1="24" y1="6" x2="24" y2="11" transform={`rotate(${i * 30} 24 24)`} />
          ))}
        </svg>
        <div>
          <h1 data-testid="app-name">{info.phase === "ready" ? info.value.name : "kirav.sh"}</h1>
          <p class="tagline">Jyotish, Panchang and Sanskrit scripture, calculated on this machine.</p>
        </div>
      </header>

      <section class="card" aria-labelledby="core-title">
        <h2 id="core-title">The core answers</h2>
        {info.phase === "failed" || time.phase === "failed" ? (
          <p class="problem" role="alert" data-testid="bridge-error">
            Something went wrong. Try again. ({info.phase === "failed" ? info.code : (time as { code: string }).code})
          </p>
        ) : null}
        <dl class="facts">
          <dt>Version</dt>
          <dd data-testid="app-version">{info.phase === "ready" ? info.value.version : "…"}</dd>
          <dt>Now (UTC)</dt>
          <dd data-testid="time-iso">
            {time.phase === "ready" ? new Date(time.value.instantMs).toISOString().slice(0, 19).replace("T", " ") : "…"}
          </dd>
          <dt>Julian day (UT)</dt>
          <dd data-testid="time-jd">{time.phase === "ready" ? time.value.julianDayUT.toFixed(5) : "…"}</dd>
          <dt>ΔT</dt>
          <dd data-testid="time-delta-t">
            {time.phase === "ready" ? `${time.value.deltaTSeconds.toFixed(1)} s` : "…"}
          </dd>
        </dl>
        <button type="button" class="action" onClick={askTime} disabled={time.phase === "loading"}>
          Ask again
        </button>
      </section>

      <footer class="status" data-testid="transport">
        Connected through the {transport() === "desktop" ? "desktop window" : "local server"}
        {events > 0 ? ` · ${events} event${events === 1 ? "" : "s"}` : ""}
      </footer>
    </main>
  );
}
