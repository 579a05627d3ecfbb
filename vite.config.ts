import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The built page is packed into the executable; it must not fetch anything
// from outside its own origin at load time, so everything is bundled.
export default defineConfig(({ command }) => ({
  root: "ui",
  base: "/",
  plugins: [react()],
  // The host packs assets/ beside the build ("/data/…", "/sounds/…"); the dev
  // server serves it the same way. A build leaves it out, or the pack would
  // find every file twice.
  publicDir: command === "serve" ? "../assets" : false,
  build: {
    outDir: "../build/ui-dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // One style sheet. What the first screen does not show (the settings drawer's
    // panel, the tsunami detail window) is a script chunk of its own, imported
    // once the screen is up; the host packs and serves every file it finds.
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: 0,
  },
}));
