// The birth details form of either subject. The page keeps what is being typed; the core checks
// it, creates the record and stores it. The birthplace comes from a place search or from typed
// coordinates, never from the device's location.
import { useRef, useState } from "preact/hooks";
import type { JSX } from "preact";
import { Button, Notice } from "@kirav/web-ui";
import { invoke } from "../bridge";
import type { BirthPlace, JyotishSnapshot } from "../generated/bridge-types";
import { offer } from "../events";
import { fill, useTexts } from "../texts";
import { usePlaceSearch } from "../place-search";

export type SubjectId = "personal" | "partner";
type FormValues = {
  name: string;
  gender: "" | "male" | "female";
  birthDate: string;
  birthTime: string;
  birthplace: BirthPlace;
};
type Choice = { instantMs: number; label: string };

declare global {
  interface Window {
    // Save to chart on screen, and chart choice to chart on screen (milliseconds), for measurement.
    __kiravJyotishMs?: { kind: string; ms: number }[];
    __kiravJyotishPending?: { kind: string; subject: string; chartId: string; at: number } | null;
  }
}

function markPending(kind: string, subject: string, chartId: string) {
  window.__kiravJyotishPending = { kind, subject, chartId, at: performance.now() };
}
export { markPending };

export function BirthForm(props: {
  subject: SubjectId;
  initial: FormValues;
  editing: boolean;
  onDone: () => void;
  onDiscard: () => void;
}) {
  const { t } = useTexts();
  const { subject } = props;
  const [values, setValues] = useState<FormValues>(props.initial);
  const [consent, setConsent] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [choices, setChoices] = useState<Choice[] | null>(null);
  const [saving, setSaving] = useState(false);
  const { query, setQuery, results, setResults, searching, searchError, search } = usePlaceSearch();
  const [manual, setManual] = useState({ label: "", latitude: "", longitude: "", timezone: "" });
  const [manualError, setManualError] = useState<string | null>(null);
  const inFlight = useRef(false);

  const set = <K extends keyof FormValues>(key: K, value: FormValues[K]) => setValues((v) => ({ ...v, [key]: value }));

  const useManual = (e: JSX.TargetedEvent<HTMLFormElement>) => {
    e.preventDefault();
    invoke("jyotish_check_place", manual).then(
      (answer) => {
        if ("place" in answer) {
          set("birthplace", answer.place);
          setManualError(null);
        } else setManualError(answer.error);
      },
      () => setManualError(t["error.something-went-wrong"] ?? null),
    );
  };

  const save = (chosenInstantMs?: number) => {
    if (inFlight.current) return;  // a second save waits for the first
    inFlight.current = true;
    setSaving(true);
    setMessage(null);
    markPending("save", subject, "D1");
    invoke("jyotish_save", {
      subject,
      form: values,
      consent,
      searchPending: searching,
      ...(chosenInstantMs === undefined ? {} : { chosenInstantMs }),
    }).then(
      ({ outcome, snapshot }) => {
        inFlight.current = false;
        setSaving(false);
        offer("jyotish", snapshot.generation, snapshot);
        if (outcome.ok) {
          setConsent(false);
          setChoices(null);
          props.onDone();
          return;
        }
        window.__kiravJyotishPending = null;
        setMessage(outcome.message);
        setChoices(outcome.choices ?? null);
      },
      () => {
        inFlight.current = false;
        setSaving(false);
        window.__kiravJyotishPending = null;
        setMessage(t["error.something-went-wrong"] ?? null);
      },
    );
  };

  const yours = subject === "personal";
  const submitLabel = yours
    ? props.editing
      ? t.jyotishSavePersonal
      : t.jyotishCalculate
    : props.editing
      ? t.jyotishSaveUpdates
      : t.jyotishSavePartner;
  const place = values.birthplace;
  return (
    <form
      class="birth-form"
      data-testid={`birth-form-${subject}`}
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <label class="field">
        <span>{t.jyotishName}</span>
        <input
          value={values.name}
          maxLength={200}
          placeholder={yours ? t.jyotishNameYou : t.jyotishNameThem}
          onInput={(e) => set("name", e.currentTarget.value)}
          data-testid="birth-name"
        />
      </label>
      <fieldset class="field birth-form__gender">
        <legend>{t.jyotishGender}</legend>
        {(
          [
            ["male", t.jyotishMale],
            ["female", t.jyotishFemale],
            ["", t.jyotishNotSpecified],
          ] as const
        ).map(([value, label]) => (
          <label class="radio" key={value}>
            <input
              type="radio"
              name={`gender-${subject}`}
              checked={values.gender === value}
              onChange={() => set("gender", value)}
              data-testid={`gender-${value || "none"}`}
            />
            {label}
          </label>
        ))}
      </fieldset>
      <div class="field birth-form__place">
        <span>{t.jyotishBirthplace}</span>
        <p class="birth-form__selected" data-testid="birthplace-selected">
          <strong>{[place.label, place.detail].filter(Boolean).join(", ")}</strong>
          <span class="quiet">
            {" "}
            {fill(t.jyotishPlaceSelected, { lat: place.latitude.toFixed(4), lng: place.longitude.toFixed(4), zone: place.timezone })}
          </span>
        </p>
        <div class="search" role="search">
          <input
            type="search"
            value={query}
            maxLength={100}
            placeholder={yours ? t.jyotishFindYours : t.jyotishFindTheirs}
            aria-label={yours ? t.jyotishFindYours : t.jyotishFindTheirs}
            onInput={(e) => setQuery(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                if (query.trim()) search(e as unknown as JSX.TargetedEvent<HTMLFormElement>);
              }
            }}
            data-testid="birthplace-query"
            autocomplete="off"
          />
          <Button
            onClick={() => search({ preventDefault() {} } as JSX.TargetedEvent<HTMLFormElement>)}
            disabled={searching || !query.trim()}
            testId="birthplace-search"
          >
            {searching ? t.searching : t.searchButton}
          </Button>
        </div>
        {searchError ? <Notice tone="alert" testId="birthplace-search-error">{searchError}</Notice> : null}
        {results ? (
          results.length ? (
            <ul class="results" data-testid="birthplace-results">
              {results.map((r, i) => (
                <li key={i}>
                  <button
                    type="button"
                    class="result"
                    onClick={() => {
                      setResults(null);
                      set("birthplace", r);
                    }}
                  >
                    <span class="result__name">{r.label}</span>
                    <span class="quiet">{[r.detail, r.timezone].filter(Boolean).join(" · ")}</span>
                  </button>
                </li>
              ))}
            </ul>
          ) : searchError ? null : (
            <p class="quiet">{t.noResults}</p>
          )
        ) : null}
        <details class="manual">
          <summary>{t.manualEntry}</summary>
          <div class="manual__form">
            {(["label", "latitude", "longitude", "timezone"] as const).map((key) => (
              <label class="field" key={key}>
                <span>{t[key]}</span>
                <input
                  value={manual[key]}
                  maxLength={key === "label" ? 120 : 64}
                  inputMode={key === "latitude" || key === "longitude" ? "decimal" : undefined}
                  onInput={(e) => setManual({ ...manual, [key]: e.currentTarget.value })}
                  data-testid={`birth-manual-${key}`}
                />
              </label>
            ))}
            <Button onClick={() => useManual({ preventDefault() {} } as JSX.TargetedEvent<HTMLFormElement>)} testId="birth-manual-apply">
              {t.usePlace}
            </Button>
            {manualError ? <Notice tone="alert">{manualError}</Notice> : null}
          </div>
        </details>
      </div>
      <div class="birth-form__clock">
        <label class="field">
          <span>{t.jyotishBirthDate}</span>
          <input
            value={values.birthDate}
            maxLength={64}
            placeholder={t.jyotishDatePlaceholder}
            inputMode="numeric"
            onInput={(e) => set("birthDate", e.currentTarget.value)}
            data-testid="birth-date"
          />
        </label>
        <label class="field">
          <span>{t.jyotishBirthTime}</span>
          <input
            value={values.birthTime}
            maxLength={64}
            placeholder={t.jyotishTimePlaceholder}
            inputMode="numeric"
            onInput={(e) => set("birthTime", e.currentTarget.value)}
            data-testid="birth-time"
          />
        </label>
      </div>
      {subject === "partner" ? (
        <label class="consent">
          <input
            type="checkbox"
            checked={consent}
            onChange={(e) => setConsent(e.currentTarget.checked)}
            data-testid="partner-consent"
          />
          {t.jyotishConsent}
        </label>
      ) : null}
      {message ? (
        <Notice tone="alert" testId="birth-form-message">
          {message}
        </Notice>
      ) : null}
      {choices?.length ? (
        <div class="offset-choices" role="group" aria-label={t.jyotishChooseOffset} data-testid="offset-choices">
          <p>{t.jyotishChooseOffset}</p>
          {choices.map((c) => (
            <Button kind="chip" key={c.instantMs} onClick={() => save(c.instantMs)} testId={`offset-${c.label}`}>
              {c.label}
            </Button>
          ))}
        </div>
      ) : null}
      <div class="birth-form__actions">
        <Button type="submit" kind="primary" disabled={saving} testId="birth-save">
          {saving ? t.jyotishSaving : submitLabel}
        </Button>
        {props.editing ? (
          <Button onClick={props.onDiscard} testId="birth-discard">
            {t.jyotishDiscard}
          </Button>
        ) : null}
      </div>
    </form>
  );
}

export type { FormValues };
export type Snapshot = JyotishSnapshot;
