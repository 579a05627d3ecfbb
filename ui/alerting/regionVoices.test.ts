import { describe, expect, it } from "vitest";
import { readJsonFixture } from "../../tests/fixtures/fixtures.mjs";
import { normalizeP2PQuakeItems, type P2PQuakeItem } from "../feeds/p2pquakeNormalize";
import type { NotificationCandidate } from "./notificationCandidate";
import {
  INTENSITY_VOICE_CLIPS,
  PHRASE_CLIPS,
  REGION_ALIASES,
  REGION_AREAS,
  REGION_ROWS,
  VOICE_CATALOGUE,
  buildRegionVoiceSequence,
  buildVoiceSequence,
  characterVoiceKey,
  findRegionVoice,
  hasRegionVoice,
  normalizeRegionName,
} from "./regionVoices";

const clip = (area: string, id: string) => `/sounds/character/regions/${area}/${id}.mp3`;
const { checkScreen, deJishinDesu, deKinkyuJishinSokuhoDesu, deTsuyoiJishinDesu, saidaiShindo } = VOICE_CATALOGUE;

type VoiceFields = Pick<
  NotificationCandidate,
  "type" | "soundTarget" | "characterVoiceRegionName" | "characterVoiceEarthquakeKind"
>;

function earthquake(
  kind: NotificationCandidate["characterVoiceEarthquakeKind"],
  place: string | null | undefined,
  intensity: NotificationCandidate["soundTarget"]["intensity"] = null,
): VoiceFields {
  return {
    type: "earthquake",
    soundTarget: { severity: "warning", intensity, tsunamiGrade: null },
    characterVoiceRegionName: place,
    characterVoiceEarthquakeKind: kind,
  };
}

function other(
  type: NotificationCandidate["type"],
  tsunamiGrade: NotificationCandidate["soundTarget"]["tsunamiGrade"] = null,
): VoiceFields {
  return { type, soundTarget: { severity: "danger", intensity: null, tsunamiGrade } };
}

describe("region table", () => {
  it("has 370 rows: 47 prefectures, 185 areas, 138 epicenter names", () => {
    const count = (type: string) => REGION_ROWS.filter((row) => row.type === type).length;
    expect(REGION_ROWS).toHaveLength(370);
    expect([count("prefecture"), count("area"), count("epicenter")]).toEqual([47, 185, 138]);
  });

  it("runs area by area in order, prefectures, then areas, then epicenter names", () => {
    const perArea = REGION_AREAS.map((area) => REGION_ROWS.filter((row) => row.area === area).length);
    expect(perArea).toEqual([59, 46, 48, 58, 25, 28, 17, 61, 28]);
    const order = ["prefecture", "area", "epicenter"];
    REGION_ROWS.forEach((row, index) => {
      const previous = REGION_ROWS[index - 1];
      if (!previous) return;
      expect(REGION_AREAS.indexOf(row.area)).toBeGreaterThanOrEqual(REGION_AREAS.indexOf(previous.area));
      if (row.area === previous.area)
        expect(order.indexOf(row.type)).toBeGreaterThanOrEqual(order.indexOf(previous.type));
    });
  });

  it("names each clip after its area and id, each path once", () => {
    for (const row of REGION_ROWS) {
      expect(row.id).toMatch(/^[a-z0-9]+(-[a-z0-9]+)*$/);
      expect(row.url).toBe(clip(row.area, row.id));
    }
    expect(new Set(REGION_ROWS.map((row) => row.url)).size).toBe(370);
  });

  it("lists 22 phrase clips, each once", () => {
    expect(PHRASE_CLIPS).toHaveLength(22);
    expect(new Set(PHRASE_CLIPS).size).toBe(22);
    expect(INTENSITY_VOICE_CLIPS["0"]).toBeUndefined();
    expect(INTENSITY_VOICE_CLIPS.unknown).toBeUndefined();
  });
});

describe("normalizeRegionName", () => {
  it.each([
    [" 福島県 沖\u3000", "福島県沖"],
    ["山梨県東部･富士五湖", "山梨県東部・富士五湖"],
    ["東京都２３区", "東京都23区"],
    ["ｻﾊﾘﾝ西方沖", "サハリン西方沖"],
    ["\t\n", ""],
  ])("%j → %j", (name, normalized) => {
    expect(normalizeRegionName(name)).toBe(normalized);
  });
});

describe("findRegionVoice", () => {
  it.each([
    // aliases and dots
    ["山梨東部・富士五湖", "chubu", "yamanashi-tobu-fujigoko"],
    ["富士五湖付近", "chubu", "yamanashi-tobu-fujigoko"],
    ["山梨県東部･富士五湖", "chubu", "yamanashi-tobu-fujigoko"],
    ["伊豆東方沖", "kanto", "izu-hanto-toho-oki"],
    // a label in two areas: the first one
    ["日本海北部", "hokkaido", "nihonkai-hokubu"],
    ["東海道南方沖", "kanto", "tokaido-nanpo-oki"],
    // spaces and full-width digits
    ["  福島県沖  ", "tohoku", "fukushima-oki"],
    ["東京都23区", "kanto", "tokyo-23ku"],
    // exact before partial, though longer labels contain these
    ["久米島", "okinawa", "kumejima"],
    ["北海道", "hokkaido", "hokkaido"],
    // partial: the longest label inside the name, or containing it
    ["千葉県東方沖付近", "kanto", "chiba-toho-oki"],
    ["三陸沖北部", "tohoku", "sanriku-oki"],
    ["宮城", "tohoku", "miyagi-hokubu"],
  ])("%j finds %s/%s", (name, area, id) => {
    expect(findRegionVoice(name)?.url).toBe(clip(area, id));
  });

  it.each([null, undefined, "", "  ", "震源調査中", "震源地不明", "不明", "P2P地震感知", "関東地方", "アラスカ州南方"])(
    "%j finds nothing",
    (name) => {
      expect(findRegionVoice(name)).toBeNull();
    },
  );

  it("finds every row by its own label, and every alias its target", () => {
    for (const row of REGION_ROWS) {
      const first = REGION_ROWS.find((candidate) => candidate.label === row.label);
      expect(findRegionVoice(row.label)).toEqual({ id: first?.id, label: row.label, url: first?.url });
    }
    for (const [alias, target] of REGION_ALIASES) {
      expect(findRegionVoice(alias)?.label).toBe(target);
    }
  });

  it("finds the clip of every place the recorded JMA bulletins name", () => {
    const items = [
      ...readJsonFixture<P2PQuakeItem[]>("p2pquake", "p2pquake-551-issue-types-7items.json"),
      ...readJsonFixture<P2PQuakeItem[]>("p2pquake", "p2pquake-556-eew-20220811-soya.json"),
    ];
    const found = new Map<string, string | null>();
    for (const event of normalizeP2PQuakeItems(items)) {
      const place = event.hypocenter.name ?? "";
      found.set(place, findRegionVoice(place)?.url ?? null);
    }
    expect(Object.fromEntries(found)).toEqual({
      サハリン西方沖: clip("hokkaido", "sakhalin-seiho-oki"),
      胆振地方中東部: clip("hokkaido", "iburi-chutobu"),
      宗谷地方北部: clip("hokkaido", "soya-hokubu"),
      三宅島近海: clip("kanto", "miyakejima-kinkai"),
      山形県沖: clip("tohoku", "yamagata-oki"),
      震源地不明: null,
    });
  });
});

describe("buildVoiceSequence", () => {
  const fukushimaOki = clip("tohoku", "fukushima-oki");
  it.each<[string, VoiceFields, string[]]>([
    [
      "an EEW at a known place",
      earthquake("eew", "福島県沖", "3"),
      [fukushimaOki, deKinkyuJishinSokuhoDesu, checkScreen],
    ],
    [
      "a strong report names the maximum intensity",
      earthquake("strong", "石川県能登地方", "5+"),
      [
        clip("chubu", "ishikawa-noto-chiho"),
        deTsuyoiJishinDesu,
        saidaiShindo,
        "/sounds/character/shindo-5-kyou.mp3",
        checkScreen,
      ],
    ],
    [
      "a strong report without an intensity clip skips it",
      earthquake("strong", "福島県沖", "unknown"),
      [fukushimaOki, deTsuyoiJishinDesu, checkScreen],
    ],
    ["a normal report", earthquake("normal", "福島県沖", "2"), [fukushimaOki, deJishinDesu, checkScreen]],
    [
      "a user-quake at a known place",
      earthquake("normal", "茨城県南部"),
      [clip("kanto", "ibaraki-nanbu"), deJishinDesu, checkScreen],
    ],
    ["a user-quake without a place", earthquake("normal", null), [VOICE_CATALOGUE.earthquakeInfo, checkScreen]],
    ["an EEW still locating", earthquake("eew", "震源調査中", "5-"), [VOICE_CATALOGUE.intensity4OrMore, checkScreen]],
    [
      "an unknown place, intensity 4",
      earthquake("strong", "震源地不明", "4"),
      [VOICE_CATALOGUE.intensity4OrMore, checkScreen],
    ],
    [
      "an unknown place, intensity 3",
      earthquake("normal", "震源地不明", "3"),
      [VOICE_CATALOGUE.earthquakeInfo, checkScreen],
    ],
    [
      "a cancelled EEW (no voice fields)",
      earthquake(undefined, undefined),
      [VOICE_CATALOGUE.earthquakeInfo, checkScreen],
    ],
    [
      "a major tsunami warning",
      other("tsunami", "major_tsunami_warning"),
      [VOICE_CATALOGUE.majorTsunamiWarning, checkScreen],
    ],
    ["a tsunami warning", other("tsunami", "tsunami_warning"), [VOICE_CATALOGUE.tsunamiWarning, checkScreen]],
    ["a tsunami advisory", other("tsunami", "tsunami_advisory"), [VOICE_CATALOGUE.tsunamiAdvisory, checkScreen]],
    ["a tsunami forecast", other("tsunami", "forecast"), []],
    ["shaking at home", other("vibration"), []],
    ["an overseas earthquake", other("world_earthquake"), []],
    ["a system notice", other("system"), []],
  ])("%s", (_, candidate, clips) => {
    expect(buildVoiceSequence(candidate)).toEqual(clips);
  });

  it("only earthquakes have a region: a tsunami candidate with a place name says its grade", () => {
    const tsunami = { ...other("tsunami", "tsunami_warning"), characterVoiceRegionName: "福島県沖" };
    expect(hasRegionVoice(tsunami)).toBe(false);
    expect(buildRegionVoiceSequence(tsunami)).toEqual([]);
    expect(characterVoiceKey(tsunami)).toBe("tsunamiWarning");
    expect(hasRegionVoice(earthquake("normal", "福島県沖"))).toBe(true);
  });
});
