// The reader's settings beside the verses: its modes (focus, monochrome) and the stack of layers
// under each verse (type, option, on or off, order), kept by the core in device storage.
import { invoke, type CommandArgs } from "../bridge";
import { offer } from "../events";
import { useTexts } from "../texts";
import type { ReaderSnapshot } from "./reader";

function apply<N extends "reader_edit_layers" | "reader_set_preferences" | "reader_set_panel">(name: N, args: CommandArgs<N>) {
  invoke(name, args).then((s) => offer("reader.view", s.generation, s as ReaderSnapshot));
}

export function ReaderModes({ snapshot }: { snapshot: ReaderSnapshot }) {
  const { t } = useTexts();
  const p = snapshot.preferences;
  return (
    <div class="lit-panel lit-modes" role="group" aria-label={t.readerModes}>
      <button
        type="button"
        class="ui-button ui-button--quiet"
        aria-pressed={p.focus}
        title={t.readerFocusHint}
        data-testid="focus-mode"
        onClick={() => apply("reader_set_preferences", { focus: !p.focus })}
      >
        {t.readerFocus}
      </button>
      <button
        type="button"
        class="ui-button ui-button--quiet"
        aria-pressed={p.monochrome}
        title={t.readerMonochromeHint}
        data-testid="monochrome-mode"
        onClick={() => apply("reader_set_preferences", { monochrome: !p.monochrome })}
      >
        {t.readerMonochrome}
      </button>
      <label class="lit-layer-row">
        <span>{t.readerTranslation}</span>
        <select
          data-testid="reader-translation"
          value={p.translation}
          onChange={(e) =>
            apply("reader_set_preferences", {
              translation: (e.target as HTMLSelectElement).value as "english" | "hindi",
            })
          }
        >
          <option value="english">{t.readerTranslationEnglish}</option>
          <option value="hindi">{t.readerTranslationHindi}</option>
        </select>
      </label>
      {p.error ? (
        <p class="quiet" role="alert" data-testid="preferences-error">
          {t["recovery.title"]}{" "}
          <button type="button" class="ui-button ui-button--quiet" onClick={() => apply("reader_edit_layers", { action: "retry" })}>
            {t["recovery.retry"]}
          </button>
        </p>
      ) : null}
    </div>
  );
}

export function LayersPanel({ snapshot }: { snapshot: ReaderSnapshot }) {
  const { t } = useTexts();
  const layers = snapshot.layers;
  return (
    <details
      class="lit-panel"
      data-testid="layers-panel"
      open={snapshot.panels.layers}
      onToggle={(e) => {
        const open = (e.currentTarget as HTMLDetailsElement).open;
        if (open !== snapshot.panels.layers) apply("reader_set_panel", { key: "layers", open });
      }}
    >
      <summary>{t.readerLayers}</summary>
      {layers.error ? (
        <p class="quiet" role="alert">
          {t["recovery.title"]}{" "}
          <button type="button" class="ui-button ui-button--quiet" onClick={() => apply("reader_edit_layers", { action: "retry" })}>
            {t["recovery.retry"]}
          </button>
        </p>
      ) : null}
      <label class="lit-layer-row">
        <span>{t.readerLayerSource}</span>
        <select
          data-testid="layer-source"
          value={layers.source}
          onChange={(e) =>
            apply("reader_edit_layers", { action: "source", source: (e.target as HTMLSelectElement).value as "en" | "sa" })
          }
        >
          <option value="en">{t.readerSourceEnglish}</option>
          <option value="sa">{t.readerSourceOriginal}</option>
        </select>
      </label>
      {layers.items.map((layer, i) => (
        <div class="lit-layer-row" data-testid="layer-row" data-key={layer.key}>
          <input
            type="checkbox"
            checked={layer.enabled}
            aria-label={t.readerLayerEnabled}
            data-testid="layer-enabled"
            onChange={(e) =>
              apply("reader_edit_layers", { action: "change", key: layer.key, enabled: (e.target as HTMLInputElement).checked })
            }
          />
          <select
            aria-label={t.readerLayerType}
            data-testid="layer-type"
            value={layer.name}
            onChange={(e) =>
              apply("reader_edit_layers", { action: "change", key: layer.key, name: (e.target as HTMLSelectElement).value })
            }
          >
            {layers.names.map((n) => (
              <option value={n.value}>{n.label}</option>
            ))}
          </select>
          <select
            aria-label={t.readerLayerValue}
            data-testid="layer-value"
            value={layer.value}
            onChange={(e) =>
              apply("reader_edit_layers", { action: "change", key: layer.key, value: (e.target as HTMLSelectElement).value })
            }
          >
            {layer.options.map((o) => (
              <option value={o.value}>{o.label}</option>
            ))}
          </select>
          <button
            type="button"
            class="ui-button ui-button--quiet"
            disabled={i === 0}
            aria-label={t.readerLayerUp}
            onClick={() => apply("reader_edit_layers", { action: "move", key: layer.key, delta: -1 })}
          >
            ↑
          </button>
          <button
            type="button"
            class="ui-button ui-button--quiet"
            disabled={i === layers.items.length - 1}
            aria-label={t.readerLayerDown}
            onClick={() => apply("reader_edit_layers", { action: "move", key: layer.key, delta: 1 })}
          >
            ↓
          </button>
          <button
            type="button"
            class="ui-button ui-button--quiet"
            data-testid="layer-remove"
            onClick={() => apply("reader_edit_layers", { action: "remove", key: layer.key })}
          >
            {t.readerLayerRemove}
          </button>
        </div>
      ))}
      <button
        type="button"
        class="ui-button ui-button--quiet"
        disabled={!layers.canAdd}
        data-testid="layer-add"
        onClick={() => apply("reader_edit_layers", { action: "add" })}
      >
        {t.readerLayerAdd}
      </button>
    </details>
  );
}
