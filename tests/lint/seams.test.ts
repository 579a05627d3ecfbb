// The dependency rules in eslint.config.js must keep biting: each case is an
// import that would quietly undo a seam.
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const eslint = new ESLint({ cwd: new URL("../..", import.meta.url).pathname });

async function ruleIds(filePath: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath });
  return result.messages.map((message) => message.ruleId ?? message.message);
}

describe("seam rules", () => {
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
      "a test uses test support",
      "ui/model/x.test.ts",
      'import { quake } from "../../tests/support/mapFixtures";\nexport const a = quake;',
    ],
  ])("allows: %s", async (_, filePath, code) => {
    expect(await ruleIds(filePath, code)).toEqual([]);
  });
});
