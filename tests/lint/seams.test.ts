// The dependency rules in eslint.config.js must keep biting: each case is an
// import that would quietly undo a seam.
import { ESLint } from "eslint";
import { beforeAll, describe, expect, it } from "vitest";

const eslint = new ESLint({ cwd: new URL("../..", import.meta.url).pathname });

async function ruleIds(filePath: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath });
  return result.messages.map((message) => message.ruleId ?? message.message);
}

describe("seam rules", () => {
  // The first lint loads the parser and the config: seconds on a busy machine, once.
  beforeAll(() => ruleIds("ui/model/x.ts", ""), 60_000);

  it.each([
    ["the vocabulary uses React", "ui/model/x.ts", 'import { useState } from "react";\nexport const a = useState;'],
    [
      "the vocabulary calls into geo",
      "ui/model/x.ts",
      'import { resolveEpicenter } from "../geo/epicenter";\nexport const a = resolveEpicenter;',
    ],
    [
      "a product view imports a test helper",
      "ui/screens/X.tsx",
      'import { quake } from "../../tests/support/mapFixtures";\nexport const a = quake;',
    ],
    ["product code imports a test library", "ui/feeds/x.ts", 'import { vi } from "vitest";\nexport const a = vi;'],
    [
      "the log reaches back into the feeds",
      "ui/logging/realtimeLog.ts",
      'import { topAreaConfidence } from "../feeds/p2pquakeNormalize";\nexport const a = topAreaConfidence;',
    ],
    [
      "the log reaches into alerting",
      "ui/logging/x.ts",
      'import type { PlaybackResult } from "../alerting/playbackResult";\nexport type A = PlaybackResult;',
    ],
    [
      "a feed calls up into the built-in scenarios",
      "ui/feeds/earthquakeFeed.ts",
      'import { StartupScenarios } from "../scenarios/startupScenarios";\nexport const a = StartupScenarios;',
    ],
    [
      "alerting calls up into the 3.11 reproduction",
      "ui/alerting/x.ts",
      'import { TohokuReproduction } from "../scenarios/tohokuReproduction";\nexport const a = TohokuReproduction;',
    ],
    [
      "a pure module reaches the host",
      "ui/geo/x.ts",
      'import { invokeHost } from "../bridge/host";\nexport const a = invokeHost;',
    ],
  ])("refuses: %s", async (_, filePath, code) => {
    expect(await ruleIds(filePath, code)).toContain("no-restricted-imports");
  });

  it("refuses network work in a pure module", async () => {
    expect(await ruleIds("ui/feeds/mergeEvents.ts", "export const a = () => fetch('/x');")).toContain(
      "no-restricted-globals",
    );
  });

  it.each([
    [
      "a view uses React and the vocabulary",
      "ui/screens/X.tsx",
      'import { useState } from "react";\nimport { utcStamp } from "../model/records";\nexport const a = [useState, utcStamp];',
    ],
    [
      "the log uses the model and the host bridge",
      "ui/logging/x.ts",
      'import { utcStamp } from "../model/records";\nimport { invokeHost } from "../bridge/host";\nexport const a = [utcStamp, invokeHost];',
    ],
    [
      "a feed writes to the log",
      "ui/feeds/x.ts",
      'import { writeRealtimeRecord } from "../logging/realtimeLog";\nexport const a = writeRealtimeRecord;',
    ],
    [
      "the scenarios drive alerting and write the test log",
      "ui/scenarios/x.ts",
      'import { soundEngine } from "../alerting/soundEngine";\nimport { writeTestLogRecord } from "../logging/testLog";\nexport const a = [soundEngine, writeTestLogRecord];',
    ],
    [
      "a test uses test support",
      "ui/model/x.test.ts",
      'import { quake } from "../../tests/support/mapFixtures";\nexport const a = quake;',
    ],
  ])("allows: %s", async (_, filePath, code) => {
    expect(await ruleIds(filePath, code)).toEqual([]);
  });
});
