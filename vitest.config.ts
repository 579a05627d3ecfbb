import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          include: [
            "ui/**/*.test.{ts,tsx}",
            "tests/fakes/**/*.test.ts",
            "tests/support/**/*.test.ts",
            "tests/lint/**/*.test.ts",
            "host/tests/**/*.test.ts",
          ],
          environment: "node",
          // A guard against a hang, not a speed check: a jsdom render on a loaded 2-core machine can pass 5 s.
          testTimeout: 30_000,
        },
      },
      {
        extends: true,
        test: {
          name: "browser",
          include: ["tests/browser/**/*.test.ts"],
          environment: "node",
          testTimeout: 60_000,
          hookTimeout: 60_000,
          fileParallelism: false,
        },
      },
    ],
  },
});
