// The application frame: the tab bar, the route of the address (redirects included) and the
// screen it names. The core resolves every address; the page follows its answer.
import { useCallback, useEffect, useState } from "preact/hooks";
import { Button, Card, Notice, TabBar, type TabItem } from "@kirav/web-ui";
import { BridgeError, invoke, subscribe, transport } from "./bridge";
import { PanchangScreen } from "./panchang";
import { navigate, useLocation } from "./router";
import { texts } from "./texts";

interface AppInfo {
  name: string;
  version: string;
}

interface TimeNow {
  instantMs: number;
  julianDayUT: number;
  deltaTSeconds: number;
}

interface RouteAnswer {
  route: { screen: string; tab: string; redirect: string | null; built: boolean; title: string; params: string[] };
  tabs: TabItem[];
  account: { isLoggedIn: boolean; isLoading: boolean };
}

type Load<T> = { phase: "loading" } | { phase: "ready"; value: T } | { phase: "failed"; code: string };

function failure(error: unknown): { phase: "failed"; code: string } {
  return { phase: "failed", code: error instanceof BridgeError ? error.code : "failed" };
}

const FALLBACK_TABS: TabItem[] = [
  { id: "home", title: "kirav.sh", path: "/" },
  { id: "search", title: "Search", path: "/search" },
  { id: "duzeziri", title: "duzezIRI", path: "/duzeziri" },
  { id: "jyotish", title: "Jyotish", path: "/jyotish" },
  { id: "profile", title: "Profile", path: "/profile" },
];

export function App() {
  const location = useLocation();
  const [info, setInfo] = useState<Load<AppInfo>>({ phase: "loading" });
  const [route, setRoute] = useState<Load<RouteAnswer>>({ phase: "loading" });
  const [events, setEvents] = useState(0);

  useEffect(() => {
    invoke<AppInfo>("app_info").then(
      (value) => setInfo({ phase: "ready", value }),
      (error) => setInfo(failure(error)),
    );
    return subscribe(() => setEvents((n) => n + 1));
  }, []);

  useEffect(() => {
    let live = true;
    invoke<RouteAnswer>("route_resolve", { path: location.path.slice(0, 2048), search: location.search.slice(0, 4096) }).then(
      (value) => {
        if (!live) return;
        if (value.route.redirect) {
          navigate(value.route.redirect, { replace: true });
          return;
        }
        setRoute({ phase: "ready", value });
      },
      (error) => live && setRoute(failure(error)),
    );
    return () => {
      live = false;
    };
  }, [location.path, location.search]);

  const answer = route.phase === "ready" ? route.value : null;
  const screen = answer?.route.screen;
  useEffect(() => {
    if (info.phase === "ready") document.title = info.value.name;
  }, [info]);

  return (
    <div class="frame">
      <header class="frame__bar">
        <a
          class="brand"
          href="/"
          onClick={(e) => {
            e.preventDefault();
            navigate("/");
          }}
        >
          <svg class="mark" viewBox="0 0 48 48" aria-hidden="true">
            <circle cx="24" cy="24" r="9" />
            {Array.from({ length: 12 }, (_, i) => (
              <line x1="24" y1="6" x2="24" y2="11" transform={`rotate(${i * 30} 24 24)`} />
            ))}
          </svg>
          <span class="brand__name" data-testid="app-name">
            {info.phase === "ready" ? info.value.name : "kirav.sh"}
          </span>
        </a>
        <TabBar
          tabs={answer?.tabs ?? FALLBACK_TABS}
          current={answer?.route.tab ?? ""}
          onSelect={(tab) => navigate(tab.path)}
          label={texts("en").tabs}
        />
      </header>
      <main class="frame__main">
        {route.phase === "failed" ? (
          <div class="screen">
            <Notice tone="alert" testId="bridge-error">
              Something went wrong. Try again. ({route.code})
            </Notice>
          </div>
        ) : null}
        {answer && screen === "panchang" ? <PanchangScreen search={location.search} /> : null}
        {answer && screen === "home" ? <HomeScreen title={answer.route.title} /> : null}
        {answer && screen === "not-found" ? <NotFound /> : null}
        {answer && screen !== "panchang" && screen !== "home" && screen !== "not-found" ? (
          <NotBuilt title={answer.route.title} />
        ) : null}
      </main>
      <footer class="frame__status">
        <span data-testid="app-version">{info.phase === "ready" ? info.value.version : "…"}</span>
        <span data-testid="transport">
          Connected through the {transport() === "desktop" ? "desktop window" : "local server"}
          {events > 0 ? ` · ${events} event${events === 1 ? "" : "s"}` : ""}
        </span>
      </footer>
    </div>
  );
}

function PanchangLink() {
  const t = texts("en");
  return (
    <Button kind="primary" onClick={() => navigate("/panchang")} testId="open-panchang">
      {t.openPanchang}
    </Button>
  );
}

function NotBuilt({ title }: { title: string }) {
  const t = texts("en");
  return (
    <div class="screen narrow" data-testid="not-built">
      <Card title={title} description={t.notBuilt}>
        <p class="quiet">{t.notBuiltHint}</p>
        <PanchangLink />
      </Card>
    </div>
  );
}

function NotFound() {
  const t = texts("en");
  return (
    <div class="screen narrow" data-testid="not-found">
      <Card title="Page not found" description={t.notFound}>
        <Button onClick={() => navigate("/")}>{t.goHome}</Button>
      </Card>
    </div>
  );
}

interface ReaderAccess {
  status: "loading" | "ready" | "unavailable";
  error: string | null;
}

// The reading service's token is asked for at start-up; the library needs it.
function ReaderNotice() {
  const [access, setAccess] = useState<ReaderAccess | null>(null);
  const ask = useCallback((retry: boolean) => {
    let polls = 0;
    let live = true;
    const poll = (name: string) =>
      invoke<ReaderAccess>(name).then(
        (value) => {
          if (!live) return;
          setAccess(value);
          // The core answers at once and keeps loading; look again shortly, a bounded number of times.
          if (value.status === "loading" && ++polls < 40) setTimeout(() => poll("reader_bootstrap"), 500);
        },
        () => live && setAccess({ status: "unavailable", error: "Something went wrong" }),
      );
    void poll(retry ? "reader_bootstrap_retry" : "reader_bootstrap");
    return () => {
      live = false;
    };
  }, []);
  useEffect(() => ask(false), [ask]);
  if (access?.status !== "unavailable") return null;
  return (
    <Notice tone="info" testId="reader-notice">
      {access.error}{" "}
      <Button onClick={() => ask(true)} testId="reader-retry">
        Try again
      </Button>
    </Notice>
  );
}

function HomeScreen({ title }: { title: string }) {
  const t = texts("en");
  const [time, setTime] = useState<Load<TimeNow>>({ phase: "loading" });
  const askTime = useCallback(() => {
    setTime({ phase: "loading" });
    invoke<TimeNow>("time_now").then(
      (value) => setTime({ phase: "ready", value }),
      (error) => setTime(failure(error)),
    );
  }, []);
  useEffect(askTime, [askTime]);
  return (
    <div class="screen narrow" data-testid="home">
      <ReaderNotice />
      <Card title={title} description={t.notBuilt}>
        <p class="quiet">{t.notBuiltHint}</p>
        <PanchangLink />
      </Card>
      <Card title="This machine" description="Calculated here, by the core.">
        {time.phase === "failed" ? (
          <Notice tone="alert" testId="bridge-error">
            Something went wrong. Try again. ({time.code})
          </Notice>
        ) : null}
        <dl class="facts">
          <dt>Now (UTC)</dt>
          <dd data-testid="time-iso">
            {time.phase === "ready" ? new Date(time.value.instantMs).toISOString().slice(0, 19).replace("T", " ") : "…"}
          </dd>
          <dt>Julian day (UT)</dt>
          <dd data-testid="time-jd">{time.phase === "ready" ? time.value.julianDayUT.toFixed(5) : "…"}</dd>
          <dt>ΔT</dt>
          <dd data-testid="time-delta-t">{time.phase === "ready" ? `${time.value.deltaTSeconds.toFixed(1)} s` : "…"}</dd>
        </dl>
        <Button onClick={askTime} disabled={time.phase === "loading"}>
          Ask again
        </Button>
      </Card>
    </div>
  );
}
