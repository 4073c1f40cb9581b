// The page's only way into the core: commands answered with a result or an error text, and
// events pushed by the core. In the desktop window the web view carries both; in a browser
// (kirav-sh --serve) they travel over HTTP on the page's own origin. The names, arguments and
// results are typed from the core's own command table (generated/bridge-types.ts).
import type { EventPayloads, JsonCommands, RawCommands } from "./generated/bridge-types";

export type { ObserverPlace, PanchangSnapshot, ReaderStatus } from "./generated/bridge-types";

export { argumentBounds } from "./generated/bridge-types";
export type CommandName = keyof JsonCommands;
export type CommandArgs<N extends CommandName> = JsonCommands[N]["args"];
export type CommandResult<N extends CommandName> = JsonCommands[N]["result"];
export type EventTopic = keyof EventPayloads;

export interface BridgeEvent {
  topic: string;
  payload: unknown;
  generation: number;
}

export class BridgeError extends Error {
  readonly code: string;
  constructor(code: string) {
    super(code);
    this.name = "BridgeError";
    this.code = code;
  }
}

interface DesktopHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { kirav?: DesktopHandler } };
  }
}

const TOKEN_KEY = "kirav.serve-token";
const TOKEN_HEADER = "x-kirav-token";
const DESKTOP_EVENT = "kirav:event";
// An answer larger than this is not one of ours.
const MAX_ANSWER_BYTES = 1 << 20;

export type Transport = "desktop" | "served";

function desktopHandler(): DesktopHandler | undefined {
  return window.webkit?.messageHandlers?.kirav;
}

export function transport(): Transport {
  return desktopHandler() ? "desktop" : "served";
}

function serveToken(): string {
  try {
    return window.sessionStorage.getItem(TOKEN_KEY) ?? "";
  } catch {
    return "";
  }
}

// False only in a browser tab that was never opened with the address `kirav-sh --serve`
// printed: without the launch token every command would be refused.
export function canReachCore(): boolean {
  return transport() === "desktop" || serveToken() !== "";
}

function errorCode(value: unknown): string {
  if (value instanceof Error && value.message) return value.message.slice(0, 200);
  return "failed";
}

export async function invoke<N extends CommandName>(name: N, args: CommandArgs<N>): Promise<CommandResult<N>> {
  const desktop = desktopHandler();
  if (desktop) {
    try {
      return (await desktop.postMessage({ command: name, args })) as CommandResult<N>;
    } catch (error) {
      throw new BridgeError(errorCode(error));
    }
  }
  return post(name, JSON.stringify(args), { "content-type": "application/json" });
}

// A raw-body command (commit_report_pdf): the bytes travel as they are, never as JSON. Both
// transports take it as a POST on the page's own origin.
export async function invokeBytes<N extends keyof RawCommands>(
  name: N,
  body: Uint8Array<ArrayBuffer>,
  headers: Record<string, string> = {}): Promise<RawCommands[N]["result"]> {
  return post(name, body, { ...headers, "content-type": "application/octet-stream" });
}

async function post<T>(name: string, body: BodyInit, headers: Record<string, string>): Promise<T> {
  const sent: Record<string, string> = { ...headers };
  if (!desktopHandler()) sent[TOKEN_HEADER] = serveToken();
  let response: Response;
  try {
    response = await fetch(`/bridge/invoke/${encodeURIComponent(name)}`, {
      method: "POST",
      headers: sent,
      body,
      cache: "no-store",
      credentials: "omit",
      redirect: "error",
    });
  } catch {
    throw new BridgeError("unavailable");
  }
  const text = await response.text();
  if (text.length > MAX_ANSWER_BYTES) throw new BridgeError("failed");
  let envelope: unknown;
  try {
    envelope = JSON.parse(text);
  } catch {
    throw new BridgeError(response.ok ? "failed" : `http_${response.status}`);
  }
  const record = envelope as { ok?: unknown; result?: unknown; error?: unknown };
  if (record && record.ok === true) return record.result as T;
  throw new BridgeError(typeof record?.error === "string" ? record.error.slice(0, 200) : "failed");
}

function isBridgeEvent(value: unknown): value is BridgeEvent {
  const v = value as BridgeEvent;
  return !!v && typeof v.topic === "string" && typeof v.generation === "number";
}

// Calls `listener` for every event until the returned function is called.
export function subscribe(listener: (event: BridgeEvent) => void): () => void {
  if (desktopHandler()) {
    const onEvent = (e: Event) => {
      const detail = (e as CustomEvent<unknown>).detail;
      if (isBridgeEvent(detail)) listener(detail);
    };
    window.addEventListener(DESKTOP_EVENT, onEvent);
    return () => window.removeEventListener(DESKTOP_EVENT, onEvent);
  }
  // EventSource cannot send a header, so the stream is read through fetch.
  const abort = new AbortController();
  void (async () => {
    try {
      const response = await fetch("/bridge/events", {
        headers: { [TOKEN_HEADER]: serveToken(), accept: "text/event-stream" },
        cache: "no-store",
        credentials: "omit",
        signal: abort.signal,
      });
      if (!response.ok || !response.body) return;
      const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
      let pending = "";
      for (;;) {
        const { value, done } = await reader.read();
        if (done) return;
        pending += value;
        if (pending.length > MAX_ANSWER_BYTES) return;
        let end: number;
        while ((end = pending.indexOf("\n\n")) >= 0) {
          const block = pending.slice(0, end);
          pending = pending.slice(end + 2);
          const data = block
            .split("\n")
            .filter((line) => line.startsWith("data:"))
            .map((line) => line.slice(5).trimStart())
            .join("\n");
          if (!data) continue;
          try {
            const parsed: unknown = JSON.parse(data);
            if (isBridgeEvent(parsed)) listener(parsed);
          } catch {
            // A malformed block is skipped; the stream goes on.
          }
        }
      }
    } catch {
      // Aborted or the server went away: the caller sees no more events.
    }
  })();
  return () => abort.abort();
}
