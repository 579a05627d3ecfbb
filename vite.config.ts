import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The built page is packed into the executable; it must not fetch anything
// from outside its own origin at load time, so everything is bundled.
export default defineConfig({
  root: "ui",
  base: "/",
  plugins: [react()],
  publicDir: false,
  build: {
    outDir: "../build/ui-dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // One script bundle and one style sheet.
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
      },
    },
  },
});
