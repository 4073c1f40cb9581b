import { defineConfig } from "vite";
import preact from "@preact/preset-vite";

// The build output is embedded into the executable; the shell serves it from its own origin
// with a strict policy, so nothing may be inlined as a data: script or need eval.
export default defineConfig({
  plugins: [preact()],
  base: "/",
  build: {
    target: "es2022",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    sourcemap: false,
    reportCompressedSize: false,
  },
});
