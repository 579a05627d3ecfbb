import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { isCoastlineCollection } from "./ui/map/coastLines";
import { encodeCoastline, PACKED_COASTLINE_PATH } from "./ui/map/coastlinePack";

const COASTLINE_SOURCE = fileURLToPath(new URL("assets/data/japan-coastline-gsi.geojson", import.meta.url));

/** The packaged coastline in the form the page reads, made from the GeoJSON at each build. */
function packedCoastline(): Plugin {
  const pack = () => {
    const source: unknown = JSON.parse(readFileSync(COASTLINE_SOURCE, "utf8"));
    if (!isCoastlineCollection(source)) throw new Error(`${COASTLINE_SOURCE} is not a GeoJSON FeatureCollection`);
    return new Uint8Array(encodeCoastline(source));
  };
  return {
    name: "tremora-packed-coastline",
    configureServer(server) {
      server.middlewares.use(PACKED_COASTLINE_PATH, (_request, response) => {
        response.setHeader("Content-Type", "application/octet-stream");
        response.end(pack());
      });
    },
    generateBundle() {
      this.emitFile({ type: "asset", fileName: PACKED_COASTLINE_PATH.slice(1), source: pack() });
    },
  };
}

// The built page is packed into the executable; it must not fetch anything
// from outside its own origin at load time, so everything is bundled.
export default defineConfig(({ command }) => ({
  root: "ui",
  base: "/",
  plugins: [react(), packedCoastline()],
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
