import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { loadP2PQuakeFixture } from "../../tests/fakes/p2pquakeServer.mjs";
import { isActiveTsunamiGrade, TSUNAMI_GRADES, type TsunamiStatus } from "../model/records";
import { MAX_SERVICE_NAME_LENGTH } from "./p2pquakeNormalize";
import {
  firstWaveTime,
  MAX_TSUNAMI_AREAS,
  NO_TSUNAMI_ID,
  normalizeTsunamiItems,
  tsunamiAreaGrade,
} from "./tsunamiNormalize";

const NOW = Date.parse("2026-06-08T01:00:00.000Z");
const recorded = loadP2PQuakeFixture("p2pquake-552-tsunami-4items.json");

const outerZone = process.env.TZ;
beforeEach(() => {
  process.env.TZ = "Asia/Tokyo";
});
afterEach(() => {
  if (outerZone === undefined) delete process.env.TZ;
  else process.env.TZ = outerZone;
});

function bulletin(fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    code: 552,
    id: "tsunami-1",
    time: "2024/01/01 16:12:00.123",
    issue: { source: "気象庁", time: "2024/01/01 16:10:00", type: "Focus" },
    cancelled: false,
    areas: [],
    ...fields,
  };
}

function area(name: string, grade: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return { name, grade, immediate: false, ...extra };
}

/** What every record from the normaliser must satisfy, whatever the service sent. */
function expectWellFormed(record: TsunamiStatus): void {
  expect(TSUNAMI_GRADES).toContain(record.grade);
  expect(record.isActive).toBe(isActiveTsunamiGrade(record.grade));
  expect(Number.isFinite(Date.parse(record.announcedAt))).toBe(true);
  expect(Number.isFinite(Date.parse(record.updatedAt))).toBe(true);
  for (const target of record.targetAreas) {
    expect(target.areaName.trim()).not.toBe("");
    expect(TSUNAMI_GRADES).toContain(target.grade);
    expect(target.maxHeightText).not.toBe("");
  }
  expect(record.summaryText.startsWith(`${record.headline}。対象地域：`)).toBe(true);
  expect(record.summaryText.endsWith(`。${record.actionMessage}`)).toBe(true);
}

describe("normalizeTsunamiItems", () => {
  it("says that no bulletin is in force when no 552 item is there, stamped at the moment of normalisation", () => {
    for (const items of [[], [{ code: 551, id: "quake" }], [null, 7, "text", [bulletin()]]]) {
      const record = normalizeTsunamiItems(items, NOW);
      expect(record).toMatchObject({
        id: NO_TSUNAMI_ID,
        source: "p2p_quake",
        grade: "none",
        targetAreas: [],
        isActive: false,
        headline: "津波注意報・警報は発表されていません",
        summaryText: "現在、津波注意報・津波警報・大津波警報は発表されていません。",
      });
      expect(Date.parse(record.announcedAt)).toBe(NOW);
      expect(record.updatedAt).toBe(record.announcedAt);
    }
    expect(normalizeTsunamiItems([], NOW + 30_000).announcedAt).not.toBe(normalizeTsunamiItems([], NOW).announcedAt);
  });

  it.each([
    {
      case: "a Watch area and a Warning area: the higher grade, both areas named",
      areas: [area("千葉県九十九里・外房", "Watch"), area("福島県", "Warning")],
      cancelled: false,
      grade: "tsunami_warning",
      headline: "津波警報 発表中",
      summary:
        "津波警報 発表中。対象地域：千葉県九十九里・外房・福島県。ただちに高台や避難ビルなど安全な場所へ避難してください",
    },
    {
      case: "a cancellation: every area cleared, whatever its grade text",
      areas: [area("福島県", "Warning"), area("宮城県", "MajorWarning")],
      cancelled: true,
      grade: "cleared",
      headline: "津波注意報・警報は解除されました",
      summary: "津波注意報・警報は解除されました。対象地域：福島県・宮城県。最新の公式情報を確認してください",
    },
    {
      case: "a grade text outside the mapping",
      areas: [area("伊豆諸島", "Unknown")],
      cancelled: false,
      grade: "unknown",
      headline: "津波情報 確認中",
      summary: "津波情報 確認中。対象地域：伊豆諸島。最新の公式情報を確認してください",
    },
    {
      case: "no areas at all",
      areas: undefined,
      cancelled: false,
      grade: "none",
      headline: "津波注意報・警報は発表されていません",
      summary:
        "津波注意報・警報は発表されていません。対象地域：対象地域なし。現在、津波に関する有効な警報・注意報はありません",
    },
    {
      case: "a major warning beside forecasts",
      areas: [area("岩手県", "Forecast"), area("宮城県", "MajorWarningOver"), area("福島県", "Yoho")],
      cancelled: false,
      grade: "major_tsunami_warning",
      headline: "大津波警報 発表中",
      summary: "大津波警報 発表中。対象地域：岩手県・宮城県・福島県。ただちに命を守る行動を取ってください",
    },
  ])("$case", ({ areas, cancelled, grade, headline, summary }) => {
    const record = normalizeTsunamiItems([bulletin({ areas, cancelled })], NOW);
    expect(record).toMatchObject({ id: "tsunami-1", grade, headline, summaryText: summary });
    expect(record.targetAreas).toHaveLength(areas?.length ?? 0);
    if (cancelled) {
      expect(record.targetAreas.map((target) => [target.grade, target.maxHeightText])).toEqual([
        ["cleared", "解除"],
        ["cleared", "解除"],
      ]);
    }
    expectWellFormed(record);
  });

  it("reads each area defensively: names, heights and first-wave times", () => {
    const record = normalizeTsunamiItems(
      [
        bulletin({
          areas: [
            area("　伊豆諸島 ", "Watch", {
              firstHeight: { condition: "第１波の到達を確認", arrivalTime: "2024/01/01 16:10:00" },
              maxHeight: { value: 1, description: " １ｍ " },
            }),
            area("", "Watch", { firstHeight: { arrivalTime: "2024/01/01 16:10:00" }, maxHeight: { value: -1 } }),
            area("小笠原諸島", "", { firstHeight: { arrivalTime: "2024/13/45 99:00:00" }, maxHeight: "3m" }),
            "not an area",
          ],
        }),
      ],
      NOW,
    );
    expect(
      record.targetAreas.map(
        ({ areaName, grade, firstWaveEta, arrivalEta, maxHeightMeter, maxHeightText, arrivalPoint }) => ({
          areaName,
          grade,
          firstWaveEta,
          arrivalEta,
          maxHeightMeter,
          maxHeightText,
          arrivalPoint,
        }),
      ),
    ).toEqual([
      {
        areaName: "伊豆諸島",
        grade: "tsunami_advisory",
        firstWaveEta: "第１波の到達を確認",
        arrivalEta: "第１波の到達を確認",
        maxHeightMeter: 1,
        maxHeightText: "１ｍ",
        arrivalPoint: "伊豆諸島",
      },
      {
        areaName: "対象地域不明",
        grade: "tsunami_advisory",
        firstWaveEta: "16:10",
        arrivalEta: "16:10",
        maxHeightMeter: null,
        maxHeightText: "不明",
        arrivalPoint: null,
      },
      {
        areaName: "小笠原諸島",
        grade: "none",
        firstWaveEta: null,
        arrivalEta: null,
        maxHeightMeter: null,
        maxHeightText: "不明",
        arrivalPoint: "小笠原諸島",
      },
      {
        areaName: "対象地域不明",
        grade: "none",
        firstWaveEta: null,
        arrivalEta: null,
        maxHeightMeter: null,
        maxHeightText: "不明",
        arrivalPoint: null,
      },
    ]);
    expectWellFormed(record);
  });

  it("shows the arrival time in the machine's own zone", () => {
    process.env.TZ = "UTC";
    expect(firstWaveTime({ arrivalTime: "2024/01/01 16:10:00" })).toBe("07:10");
  });

  it("takes the newest bulletin by issue time, then by item time, and fills missing instants", () => {
    const older = bulletin({ id: "older", issue: { time: "2024/01/01 16:10:00" }, areas: [area("福島県", "Warning")] });
    const newer = bulletin({ id: "newer", issue: {}, time: "2024/01/01 16:40:00", cancelled: true });
    const unreadable = bulletin({ id: "unreadable", issue: { time: "later" }, time: null });
    const record = normalizeTsunamiItems([unreadable, older, newer], NOW);
    expect(record).toMatchObject({
      id: "newer",
      grade: "cleared",
      announcedAt: "2024-01-01T16:40:00+09:00",
      updatedAt: "2024-01-01T16:40:00+09:00",
    });

    const registered = normalizeTsunamiItems([bulletin({ timestamp: { register: "2024/01/01 16:11:30" } })], NOW);
    expect([registered.announcedAt, registered.updatedAt]).toEqual([
      "2024-01-01T16:10:00+09:00",
      "2024-01-01T16:11:30+09:00",
    ]);

    const bare = normalizeTsunamiItems([{ code: 552 }], NOW);
    expect(Date.parse(bare.announcedAt)).toBe(NOW);
    // Named by its content, not by the poll: the same item polled again is the same bulletin.
    expect(normalizeTsunamiItems([{ code: 552 }], NOW + 30_000).id).toBe(bare.id);
    expect(normalizeTsunamiItems([{ code: 552, cancelled: true }], NOW).id).not.toBe(bare.id);
  });

  it("takes every recorded bulletin, alone and together, without error", () => {
    const records = recorded.map((item) => normalizeTsunamiItems([item], NOW));
    records.forEach(expectWellFormed);
    expect(records.map((record) => [record.grade, record.targetAreas.length])).toEqual([
      ["tsunami_warning", 8],
      ["cleared", 0],
      ["tsunami_advisory", 1],
      ["tsunami_advisory", 3],
    ]);
    // The 2023 bulletins give the first wave as a clock time and as an arrival note.
    expect(records[2].targetAreas[0].firstWaveEta).toBe("11:30");
    expect(records[3].targetAreas[0].firstWaveEta).toBe("第１波の到達を確認");

    const together = normalizeTsunamiItems(recorded, NOW);
    expect(together.id).toBe("65342d2be076e89cc7e462fe");
  });
});

describe("hostile bulletins", () => {
  const long = (text: string) => text.repeat(100_000);

  it("cuts over-long texts to their cap and keeps the area", () => {
    const record = normalizeTsunamiItems(
      [
        bulletin({
          id: long("t"),
          areas: [
            area(long("岸"), "Warning", {
              maxHeight: { description: long("高"), value: 3 },
              firstHeight: { condition: long("到") },
            }),
          ],
        }),
      ],
      NOW,
    );
    expectWellFormed(record);
    const cut = (text: string) => text.repeat(MAX_SERVICE_NAME_LENGTH);
    expect(record.id).toBe(cut("t"));
    expect(record.targetAreas).toEqual([
      {
        areaName: cut("岸"),
        grade: "tsunami_warning",
        firstWaveEta: cut("到"),
        maxHeightMeter: 3,
        maxHeightText: cut("高"),
        arrivalPoint: cut("岸"),
        arrivalEta: cut("到"),
      },
    ]);
  });

  it("lists the first areas up to the cap, more than the coast has, but grades the bulletin by all", () => {
    const areas = Array.from({ length: MAX_TSUNAMI_AREAS + 1 }, (_, i) =>
      area(`区域${i}`, i === MAX_TSUNAMI_AREAS ? "MajorWarning" : "Watch"),
    );
    const record = normalizeTsunamiItems([bulletin({ areas })], NOW);
    expect(record.targetAreas).toHaveLength(MAX_TSUNAMI_AREAS);
    expect(record.grade).toBe("major_tsunami_warning");
  });
});

describe("tsunamiAreaGrade", () => {
  it.each([
    ["MajorWarning", "major_tsunami_warning"],
    ["MajorWarningHigh", "major_tsunami_warning"],
    ["Warning", "tsunami_warning"],
    ["Watch", "tsunami_advisory"],
    ["Yoho", "forecast"],
    ["None", "none"],
    ["", "none"],
    [undefined, "none"],
    ["toString", "unknown"],
    ["watch", "unknown"],
  ])("%s → %s", (text, grade) => {
    expect(tsunamiAreaGrade(text, false)).toBe(grade);
    expect(tsunamiAreaGrade(text, true)).toBe("cleared");
  });
});
