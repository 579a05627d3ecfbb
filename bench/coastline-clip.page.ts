// Runs in Chromium: loads the packaged coastline as the map does and times the
// 3.11 reproduction's clip. The first run is the one a user waits for (cold
// code, once per bulletin); the warm runs show the steady cost.
import type { TsunamiStatus } from "../ui/model/records";
import { tsunamiCoastLines, type CoastlineCollection } from "../ui/map/coastLines";

const WARM_RUNS = 20;

const reproduction: TsunamiStatus = {
  id: "test-20110311-tsunami-major-warning",
  source: "manual_dummy",
  announcedAt: "2011-03-11T14:49:00+09:00",
  updatedAt: "2011-03-11T14:49:00+09:00",
  grade: "major_tsunami_warning",
  headline: "3.11再現テスト：大津波警報",
  actionMessage: "",
  targetAreas: [],
  summaryText: "",
  isActive: true,
};

async function run() {
  const loadStart = performance.now();
  const response = await fetch("/data/japan-coastline-gsi.geojson");
  const collection = (await response.json()) as CoastlineCollection;
  const loadMs = performance.now() - loadStart;

  const time = () => {
    const start = performance.now();
    const lines = tsunamiCoastLines(reproduction, collection, true);
    return { ms: performance.now() - start, lines: lines.length };
  };
  const first = time();
  const warm = Array.from({ length: WARM_RUNS }, () => time().ms).sort((a, b) => a - b);
  return {
    lines: first.lines,
    firstMs: first.ms,
    warmMedianMs: warm[Math.floor(warm.length / 2)],
    warmMinMs: warm[0],
    warmMaxMs: warm[warm.length - 1],
    loadAndParseMs: loadMs,
  };
}

const target = window as unknown as { __benchResult?: unknown; __benchError?: string };
run().then(
  (result) => (target.__benchResult = result),
  (error: unknown) => (target.__benchError = String(error)),
);
