// Small P2PQuake items for the browser tests, in the service's wire form.

const JST_OFFSET_MS = 9 * 60 * 60 * 1000;

/** "2026/06/08 09:49:13" in Japan time, as the service writes its times. */
export function serviceTime(epochMs: number): string {
  const iso = new Date(epochMs + JST_OFFSET_MS).toISOString();
  return `${iso.slice(0, 10).replace(/-/g, "/")} ${iso.slice(11, 19)}`;
}

export interface JmaItemOptions {
  id: string;
  /** Origin time, epoch ms; the report is issued a minute later. */
  occurredMs: number;
  name: string;
  latitude?: number;
  longitude?: number;
  magnitude?: number;
  depth?: number;
  /** Service scale: 10 = 1 … 70 = 7. */
  maxScale?: number;
}

/** A JMA earthquake report (code 551). */
export function jmaQuakeItem(options: JmaItemOptions): Record<string, unknown> {
  const occurred = serviceTime(options.occurredMs);
  const issued = serviceTime(options.occurredMs + 60_000);
  return {
    code: 551,
    id: options.id,
    time: `${issued}.000`,
    issue: { source: "気象庁", time: issued, type: "DetailScale", correct: "None" },
    earthquake: {
      time: occurred,
      hypocenter: {
        name: options.name,
        latitude: options.latitude ?? 35.6,
        longitude: options.longitude ?? 140.1,
        depth: options.depth ?? 40,
        magnitude: options.magnitude ?? 4.1,
      },
      maxScale: options.maxScale ?? 30,
      domesticTsunami: "None",
      foreignTsunami: "Unknown",
    },
    points: [],
  };
}

/** A tsunami bulletin (code 552) with its areas as [name, grade text] pairs. */
export function tsunamiItem(options: {
  id: string;
  issuedMs: number;
  areas: readonly (readonly [string, string])[];
  cancelled?: boolean;
}): Record<string, unknown> {
  return {
    code: 552,
    id: options.id,
    time: `${serviceTime(options.issuedMs + 20_000)}.123`,
    issue: { source: "気象庁", time: serviceTime(options.issuedMs), type: "Focus" },
    cancelled: options.cancelled ?? false,
    areas: options.areas.map(([name, grade]) => ({
      name,
      grade,
      immediate: false,
      firstHeight: { condition: "ただちに津波来襲と予測" },
      maxHeight: { description: "１０ｍ超", value: 10 },
    })),
  };
}
