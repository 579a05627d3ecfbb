// Fixed texts about the official sources and the data this application uses,
// shared by the panels that point to them.

export const DISCLAIMER_TEXT =
  "このアプリは非公式の情報表示ツールです。避難判断・防災行動は必ず気象庁・自治体等の公式情報を確認してください。";

export interface InformationLink {
  id: string;
  label: string;
  url: string;
}

export type OfficialLinkCategory = "earthquake" | "tsunami" | "government" | "local";

export interface OfficialLink extends InformationLink {
  category: OfficialLinkCategory;
}

export const JMA_MAP_URL = "https://www.jma.go.jp/bosai/map.html";

export const OFFICIAL_LINKS: readonly OfficialLink[] = Object.freeze([
  {
    id: "jma-earthquake",
    label: "気象庁 地震情報",
    url: `${JMA_MAP_URL}#contents=earthquake_map`,
    category: "earthquake",
  },
  { id: "jma-tsunami", label: "気象庁 津波情報", url: `${JMA_MAP_URL}#contents=tsunami`, category: "tsunami" },
  {
    id: "nied-kyoshin",
    label: "防災科研 強震モニタ",
    url: "https://www.kyoshin.bosai.go.jp/kyoshin/",
    category: "earthquake",
  },
  { id: "usgs", label: "USGS", url: "https://earthquake.usgs.gov/earthquakes/map/", category: "earthquake" },
  { id: "cao", label: "内閣府 防災情報", url: "https://www.bousai.go.jp/", category: "government" },
  {
    id: "local",
    label: "各自治体 防災情報",
    url: "https://www.jma.go.jp/jma/kishou/know/jichitai.html",
    category: "local",
  },
]);

// @option officialLinksShown: the links panel has room for one row of five.
const OFFICIAL_LINKS_SHOWN = 5;

/** The links panel's buttons: every category but "local", at most five, in table order. */
export function shownOfficialLinks(links: readonly OfficialLink[]): OfficialLink[] {
  return links.filter((link) => link.category !== "local").slice(0, OFFICIAL_LINKS_SHOWN);
}

/** The pages of the services and data this application is built on. */
export const DEVELOPER_LINKS: readonly InformationLink[] = Object.freeze([
  { id: "p2pquake", label: "P2P地震情報", url: "https://www.p2pquake.net/" },
  { id: "usgs-feed", label: "USGS フィード", url: "https://earthquake.usgs.gov/earthquakes/feed/v1.0/geojson.php" },
  { id: "gsi-global-map", label: "国土地理院", url: "https://www.gsi.go.jp/kankyochiri/gm_jpn.html" },
  { id: "voice-tohoku-f01", label: "音声 tohoku-f01", url: "https://github.com/icn-lab/htsvoice-tohoku-f01" },
]);

/** A piece of a credit line; a piece with a URL is a link. */
export interface CreditPart {
  text: string;
  url?: string;
}

// The voice every clip and every spoken text is made from, as its licence asks
// to credit it; what matters most comes first, where a narrow panel shows it.
export const VOICE_CREDIT: readonly CreditPart[] = Object.freeze([
  { text: "音声：HTS voice「tohoku-f01」（" },
  { text: "CC BY 4.0", url: "https://creativecommons.org/licenses/by/4.0/" },
  { text: "）から Open JTalk でキャラクター音声と読み上げを合成 / " },
  { text: "Copyright (c) 2015 Intelligent Communication Network (Ito-Nose) Laboratory, Tohoku University" },
]);

export const DATA_CREDIT: readonly CreditPart[] = Object.freeze([
  { text: "データ：" },
  { text: "P2P地震情報", url: "https://www.p2pquake.net/" },
  { text: "（気象庁の発表を中継）、" },
  { text: "USGS", url: "https://earthquake.usgs.gov/earthquakes/feed/" },
  { text: " リアルタイムフィード / 海岸線：「地球地図日本」（" },
  { text: "国土地理院", url: "https://www.gsi.go.jp/kankyochiri/gm_jpn.html" },
  { text: "）を加工して作成 / 地図：© OpenStreetMap contributors © CARTO" },
]);

// The overseas map's land and the two packages it comes through, as their licences ask.
export const LAND_CREDIT: readonly CreditPart[] = Object.freeze([
  { text: "陸地：" },
  { text: "Natural Earth", url: "https://www.naturalearthdata.com/" },
  { text: "（パブリックドメイン）を " },
  { text: "world-atlas", url: "https://github.com/topojson/world-atlas" },
  { text: "（ISC、Copyright 2013-2019 Michael Bostock）と " },
  { text: "topojson-client", url: "https://github.com/topojson/topojson-client" },
  { text: "（ISC、Copyright 2012-2019 Michael Bostock）で表示" },
]);

/** The credit lines of the links panel, in order. */
export const CREDITS: readonly (readonly CreditPart[])[] = Object.freeze([VOICE_CREDIT, DATA_CREDIT, LAND_CREDIT]);
