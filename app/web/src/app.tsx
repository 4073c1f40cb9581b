// The application frame: the tab bar, the route of the address (redirects included) and the
// screen it names. The core resolves every address; the page follows its answer.
import { useCallback, useEffect, useState } from "preact/hooks";
import { Button, Card, Notice, TabBar, type TabItem } from "@kirav/web-ui";
import { BridgeError, invoke, transport } from "./bridge";
import { offer, startEvents, useEventCount, useTopic } from "./events";
import { PanchangScreen } from "./panchang";
import { JyotishScreen } from "./jyotish/workspace";
import { LabsWorkspace } from "./labs/workspace";
import { SearchScreen } from "./search/search-screen";
import { navigate, useLocation } from "./router";
import { BlogPostScreen, DocumentScreen } from "./literature/documents";
import { FavouritesScreen } from "./literature/favourites";
import { LibraryScreen } from "./literature/library";
import { ReaderScreen } from "./literature/reader";
import { fill, useTexts } from "./texts";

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

// The tabs are the core's, in the page's language; none are drawn before its first answer.
const NO_TABS: TabItem[] = [];

export function App() {
  const location = useLocation();
  const [info, setInfo] = useState<Load<AppInfo>>({ phase: "loading" });
  const [route, setRoute] = useState<Load<RouteAnswer>>({ phase: "loading" });
  const events = useEventCount();
  const { language, t } = useTexts();

  useEffect(() => {
    invoke("app_info", {}).then(
      (value) => setInfo({ phase: "ready", value }),
      (error) => setInfo(failure(error)),
    );
    return startEvents();
  }, []);

  useEffect(() => {
    let live = true;
    invoke("route_resolve", { path: location.path.slice(0, 2048), search: location.search.slice(0, 4096), language }).then(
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
  }, [location.path, location.search, language]);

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
          tabs={answer?.tabs ?? NO_TABS}
          current={answer?.route.tab ?? ""}
          onSelect={(tab) => navigate(tab.path)}
          label={t.tabs ?? ""}
        />
      </header>
      <main class="frame__main">
        {route.phase === "failed" ? (
          <div class="screen">
            <Notice tone="alert" testId="bridge-error">
              {fill(t.bridgeError, { code: route.code })}
            </Notice>
          </div>
        ) : null}
        {answer && screen === "panchang" ? <PanchangScreen search={location.search} /> : null}
        {answer && screen === "home" ? <HomeScreen search={location.search} title={answer.route.title} /> : null}
        {answer && screen === "reader" ? <ReaderScreen path={location.path} /> : null}
        {answer && (screen === "profile-docs" || screen === "doc-chapter") ? (
          <DocumentScreen params={answer.route.params} />
        ) : null}
        {answer && screen === "blog-post" ? <BlogPostScreen name={answer.route.params[0] ?? ""} /> : null}
        {answer && screen === "profile-favourites" ? <FavouritesScreen /> : null}
        {answer && screen === "not-found" ? <NotFound title={answer.route.title} /> : null}
        {answer && screen?.startsWith("jyotish") ? <JyotishScreen screen={screen} /> : null}
        {answer && screen === "search" ? <SearchScreen path={location.path} search={location.search} /> : null}
        {answer && !answer.route.built && screen !== "home" ? <NotBuilt title={answer.route.title} /> : null}
      </main>
      <footer class="frame__status">
        <span data-testid="app-version">{info.phase === "ready" ? info.value.version : "…"}</span>
        <span data-testid="transport">
          {transport() === "desktop" ? t.connectedDesktop : t.connectedServed}
          {events === 1 ? t.oneEvent : events > 1 ? fill(t.events, { n: events }) : ""}
        </span>
      </footer>
    </div>
  );
}

function PanchangLink() {
  const { t } = useTexts();
  return (
    <Button kind="primary" onClick={() => navigate("/panchang")} testId="open-panchang">
      {t.openPanchang}
    </Button>
  );
}

function NotBuilt({ title }: { title: string }) {
  const { t } = useTexts();
  return (
    <div class="screen narrow" data-testid="not-built">
      <Card title={title} description={t.notBuilt}>
        <p class="quiet">{t.notBuiltHint}</p>
        <PanchangLink />
      </Card>
    </div>
  );
}

function NotFound({ title }: { title: string }) {
  const { t } = useTexts();
  return (
    <div class="screen narrow" data-testid="not-found">
      <Card title={title} description={t.notFound}>
        <Button onClick={() => navigate("/")}>{t.goHome}</Button>
      </Card>
    </div>
  );
}

interface ReaderAccess {
  status: "loading" | "ready" | "unavailable";
  error: string | null;
  errorId?: string | null;
}

// The reading service's token is asked for at start-up; the library needs it. The core
// publishes each change of its status on the "reader" topic.
function ReaderNotice() {
  const { t } = useTexts();
  const published = useTopic("reader");
  const [failed, setFailed] = useState(false);
  const ask = useCallback((retry: boolean) => {
    setFailed(false);
    invoke(retry ? "reader_bootstrap_retry" : "reader_bootstrap", {}).then(
      // The answer is the status at the time of asking; any event already held is newer.
      (value) => offer("reader", 0, value),
      () => setFailed(true),
    );
  }, []);
  const access: ReaderAccess | null = failed
    ? { status: "unavailable", error: null, errorId: "error.something-went-wrong" }
    : published;
  useEffect(() => ask(false), [ask]);
  if (access?.status !== "unavailable") return null;
  return (
    <Notice tone="info" testId="reader-notice">
      {(access.errorId && t[access.errorId]) ?? access.error}{" "}
      <Button onClick={() => ask(true)} testId="reader-retry">
        {t["recovery.retry"]}
      </Button>
    </Notice>
  );
}

// The library home: its view ("library" or "blog") is the address's first "view" value; the
// Labs workspace.
function HomeScreen({ search }: { search: string; title: string }) {
  const view = new URLSearchParams(search).get("view");
  return (
    <div data-testid="home">
      <div class="screen narrow lit-slot">
        <ReaderNotice />
      </div>
      {view === "blog" ? <LibraryScreen view="blog" /> : view === "labs" ? <LabsWorkspace active /> : <LibraryScreen view="library" />}
      <TimeCard panchangLink={view !== "labs"} />
    </div>
  );
}

// The machine's own clock and the engine's time scales, as the start page showed them.
function TimeCard({ panchangLink }: { panchangLink: boolean }) {
  const { t } = useTexts();
  const [time, setTime] = useState<Load<TimeNow>>({ phase: "loading" });
  const askTime = useCallback(() => {
    setTime({ phase: "loading" });
    invoke("time_now", {}).then(
      (value) => setTime({ phase: "ready", value }),
      (error) => setTime(failure(error)),
    );
  }, []);
  useEffect(askTime, [askTime]);
  return (
    <div class="screen narrow">
      <Card title={t.thisMachine ?? ""} description={t.calculatedHere}>
        {time.phase === "failed" ? (
          <Notice tone="alert" testId="bridge-error">
            {fill(t.bridgeError, { code: time.code })}
          </Notice>
        ) : null}
        <dl class="facts">
          <dt>{t.nowUtc}</dt>
          <dd data-testid="time-iso">
            {time.phase === "ready" ? new Date(time.value.instantMs).toISOString().slice(0, 19).replace("T", " ") : "…"}
          </dd>
          <dt>{t.julianDay}</dt>
          <dd data-testid="time-jd">{time.phase === "ready" ? time.value.julianDayUT.toFixed(5) : "…"}</dd>
          <dt>{t.deltaT}</dt>
          <dd data-testid="time-delta-t">
            {time.phase === "ready" ? fill(t.seconds, { n: time.value.deltaTSeconds.toFixed(1) }) : "…"}
          </dd>
        </dl>
        <Button onClick={askTime} disabled={time.phase === "loading"}>
          {t.askAgain}
        </Button>
        {panchangLink ? <PanchangLink /> : null}
      </Card>
    </div>
  );
}
