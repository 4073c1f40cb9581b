// The latest snapshot of each topic the core publishes ("panchang", "reader"). Screens render
// from here, so what they show is whatever the core last published; a snapshot of an older
// generation than the one held (a reply overtaken by a later event) is ignored.
import { useEffect, useState } from "preact/hooks";
import { subscribe, type BridgeEvent } from "./bridge";
import type { EventPayloads } from "./generated/bridge-types";

interface Held {
  generation: number;
  payload: unknown;
}

// The topics screens render from; events of any other topic (the probe's ticks, progress
// streams) are only counted, for the status line.
type SnapshotTopic =
  | "panchang"
  | "panchang.month"
  | "reader"
  | "jyotish"
  | "labs"
  | "library"
  | "reader.view"
  | "documents"
  | "favourites"
  | "search"
  | "report";
const SNAPSHOT_TOPICS = new Set<string>([
  "panchang",
  "panchang.month",
  "reader",
  "jyotish",
  "labs",
  "library",
  "reader.view",
  "documents",
  "favourites",
  "search",
  "report",
] satisfies SnapshotTopic[]);
const MAX_LATENCIES = 200;
const held = new Map<string, Held>();
const watchers = new Map<string, Set<() => void>>();
let received = 0;
const counters = new Set<(n: number) => void>();

declare global {
  interface Window {
    // Core publish to page arrival of each event, in milliseconds, for measurement.
    __kiravEventMs?: number[];
  }
}

// Keeps `payload` as the topic's snapshot unless the same or a later generation is already
// held (the reply to an action repeats the event the core published just before it).
export function offer<K extends SnapshotTopic>(topic: K, generation: number, payload: EventPayloads[K]): void {
  keep(topic, generation, payload);
}

function keep(topic: string, generation: number, payload: unknown): void {
  const current = held.get(topic);
  if (!SNAPSHOT_TOPICS.has(topic) || (current && generation <= current.generation)) return;
  held.set(topic, { generation, payload });
  watchers.get(topic)?.forEach((notify) => notify());
}

function record(event: BridgeEvent & { sentAtMs?: unknown }) {
  if (typeof event.sentAtMs === "number" && event.sentAtMs > 0) {
    const list = (window.__kiravEventMs ??= []);
    list.push(Math.round((performance.timeOrigin + performance.now() - event.sentAtMs) * 100) / 100);
    if (list.length > MAX_LATENCIES) list.shift();
  }
  if (SNAPSHOT_TOPICS.has(event.topic)) return;
  received += 1;
  counters.forEach((notify) => notify(received));
}

// Listens to the core's events for the page's lifetime; returns the way to stop.
export function startEvents(): () => void {
  return subscribe((event) => {
    record(event);
    keep(event.topic, event.generation, event.payload);
  });
}

// The topic's latest snapshot (null until the first one), re-rendering on each new one.
export function useTopic<K extends SnapshotTopic>(topic: K): EventPayloads[K] | null {
  const [, setTick] = useState(0);
  useEffect(() => {
    const notify = () => setTick((n) => n + 1);
    let set = watchers.get(topic);
    if (!set) watchers.set(topic, (set = new Set()));
    set.add(notify);
    notify();  // a snapshot may have arrived between the render and this subscription
    return () => {
      set.delete(notify);
    };
  }, [topic]);
  // Payloads passed the core's schema for their topic before they were published.
  return (held.get(topic)?.payload as EventPayloads[K] | undefined) ?? null;
}

// How many events of other topics have arrived, for the status line.
export function useEventCount(): number {
  const [count, setCount] = useState(received);
  useEffect(() => {
    counters.add(setCount);
    return () => {
      counters.delete(setCount);
    };
  }, []);
  return count;
}
