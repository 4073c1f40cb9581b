import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import preact from "@preact/preset-vite";

const pkg = JSON.parse(readFileSync(new URL("./package.json", import.meta.url), "utf8")) as { version: string };

// What the build is, for the shell and for bug reports; no time stamp, so that two builds of
// the same sources are the same bytes.
function buildMetadata(): Plugin {
  return {
    name: "kirav-build-metadata",
    apply: "build",
    generateBundle() {
      this.emitFile({
        type: "asset",
        fileName: "metadata.json",
        source: JSON.stringify({ name: "kirav.sh", version: pkg.version }) + "\n",
      });
    },
  };
}

// The build output is embedded into the executable; the shell serves it from its own origin
// with a strict policy, so nothing may be inlined as a data: script or need eval.
export default defineConfig({
  plugins: [preact(), buildMetadata()],
  base: "/",
  resolve: {
    // The shared pieces live outside this folder; they use this folder's Preact.
    alias: { "@kirav/web-ui": fileURLToPath(new URL("../../packages/web-ui/src/index.tsx", import.meta.url)) },
    dedupe: ["preact"],
  },
  build: {
    target: "es2022",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    sourcemap: false,
    reportCompressedSize: false,
  },
});
