#!/usr/bin/env node
// Builds the packaged coastline (assets/data/japan-coastline-gsi.geojson) from
// the GSI Global Map Japan shapefile kept in data/gsi-coastl_jpn/, and writes
// its licence note beside it. Run from anywhere: `node scripts/coastline/build-coastline.mjs`.
// Same input, same bytes out: the output is committed and this script proves it.
//
// Only the .shp is read: the page needs the geometry alone, so the .dbf
// attributes (f_code, acc, exs, soc) are dropped. Each part of a polyline
// becomes one LineString feature, in file order.

import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const SOURCE = join(repoRoot, "data/gsi-coastl_jpn/coastl_jpn.shp");
const OUT_DIR = join(repoRoot, "assets/data");
const GEOJSON_OUT = join(OUT_DIR, "japan-coastline-gsi.geojson");
const LICENSE_OUT = join(OUT_DIR, "japan-coastline-gsi-license.txt");

// Six decimals (about 0.1 m) keep every source point distinct and leave the
// clipped runs exactly as the source draws them. The survey (1:1,000,000) is
// good to a few hundred metres, so four (about 11 m) would do for the eye,
// but they merge 113 points and save only 216 kB of 1.36 MB (91 kB of 261 kB
// once brotli-packed into the executable).
const DECIMALS = 6;

// The date the shapefile was taken into this repository.
const RETRIEVED_ON = "2026-12-15";

const SHAPE_POLYLINE = 3;

/** Polylines of an ESRI shapefile as lists of parts, each a list of [x, y]. */
function readPolylines(buffer) {
  const view = new DataView(buffer.buffer, buffer.byteOffset, buffer.byteLength);
  if (view.getInt32(0, false) !== 9994) throw new Error("not a shapefile (file code)");
  const fileBytes = view.getInt32(24, false) * 2;
  if (fileBytes !== buffer.byteLength) throw new Error(`header says ${fileBytes} bytes, file has ${buffer.byteLength}`);
  const shapeType = view.getInt32(32, true);
  if (shapeType !== SHAPE_POLYLINE) throw new Error(`expected polylines (type 3), found type ${shapeType}`);

  const records = [];
  let offset = 100;
  while (offset < fileBytes) {
    const contentBytes = view.getInt32(offset + 4, false) * 2;
    const content = offset + 8;
    const type = view.getInt32(content, true);
    if (type === SHAPE_POLYLINE) {
      // After the type: a bounding box (4 doubles), then part and point counts.
      const numParts = view.getInt32(content + 36, true);
      const numPoints = view.getInt32(content + 40, true);
      const partsAt = content + 44;
      const pointsAt = partsAt + numParts * 4;
      const starts = Array.from({ length: numParts }, (_, i) => view.getInt32(partsAt + i * 4, true));
      const parts = starts.map((start, i) => {
        const end = i + 1 < numParts ? starts[i + 1] : numPoints;
        const points = [];
        for (let p = start; p < end; p += 1) {
          const at = pointsAt + p * 16;
          points.push([view.getFloat64(at, true), view.getFloat64(at + 8, true)]);
        }
        return points;
      });
      records.push(parts);
    } else if (type !== 0) {
      // Type 0 is a null shape, legal anywhere in the file; anything else is not ours.
      throw new Error(`record at byte ${offset} has shape type ${type}`);
    }
    offset = content + contentBytes;
  }
  return records;
}

const round = (value) => Number(value.toFixed(DECIMALS));

/** One LineString feature per part; rounding can make neighbours equal, and those repeats are dropped. */
function toFeatureCollection(records) {
  const features = [];
  for (const parts of records) {
    for (const part of parts) {
      const coordinates = [];
      for (const [x, y] of part) {
        const point = [round(x), round(y)];
        const last = coordinates[coordinates.length - 1];
        if (!last || last[0] !== point[0] || last[1] !== point[1]) coordinates.push(point);
      }
      if (coordinates.length >= 2) {
        features.push({ type: "Feature", properties: {}, geometry: { type: "LineString", coordinates } });
      }
    }
  }
  return { type: "FeatureCollection", name: "japan-coastline-gsi", features };
}

/** Compact JSON with one feature per line: small, yet a diff still shows which line changed. */
function serialise(collection) {
  const head = `{"type":"FeatureCollection","name":${JSON.stringify(collection.name)},"features":[\n`;
  const body = collection.features.map((feature) => JSON.stringify(feature)).join(",\n");
  return `${head}${body}\n]}\n`;
}

function licenseNote(sourceSha256) {
  return [
    "海岸線データについて",
    "",
    "ファイル: japan-coastline-gsi.geojson",
    "",
    "データセット: 地球地図日本 v2.2 海岸線（coastl_jpn）",
    "配布元: 国土地理院",
    "データセットの案内: https://www.gsi.go.jp/kankyochiri/gm_jpn.html",
    "",
    "利用規約: 国土地理院コンテンツ利用規約",
    "（クリエイティブ・コモンズ 表示 4.0 国際（CC BY 4.0）および 公共データ利用規約 第1.0版（PDL1.0）と互換）",
    "",
    "出典の表示:",
    "「地球地図日本」（国土地理院）を加工して作成",
    "",
    "加工の内容:",
    "- ESRI シェープファイル（coastl_jpn.shp、属性表の日付 2015-02-20）を GeoJSON（RFC 7946）に変換しました。",
    "- 線の各部分を 1 本の LineString とし、属性（f_code、acc、exs、soc）はすべて削除しました。",
    `- 座標は経度・緯度の順で、小数点以下 ${DECIMALS} 桁に丸めました。丸めにより重なった連続点は 1 点にまとめました。`,
    "- 測地系は ITRF94（JGD2000）のままで、WGS84 との差は 1 m 未満です。",
    "",
    `取得日: ${RETRIEVED_ON}`,
    `元データ（coastl_jpn.shp）の SHA-256: ${sourceSha256}`,
    "",
  ].join("\n");
}

const source = readFileSync(SOURCE);
const sourceSha256 = createHash("sha256").update(source).digest("hex");
const records = readPolylines(source);
const collection = toFeatureCollection(records);
const geojson = serialise(collection);

mkdirSync(OUT_DIR, { recursive: true });
writeFileSync(GEOJSON_OUT, geojson);
writeFileSync(LICENSE_OUT, licenseNote(sourceSha256));

const points = collection.features.reduce((sum, feature) => sum + feature.geometry.coordinates.length, 0);
const sizes = collection.features.map((feature) => feature.geometry.coordinates.length);
const coordinates = collection.features.flatMap((feature) => feature.geometry.coordinates);
const extent = (index) => [
  Math.min(...coordinates.map((point) => point[index])),
  Math.max(...coordinates.map((point) => point[index])),
];
console.log(`source ${relative(repoRoot, SOURCE)} sha256 ${sourceSha256}`);
console.log(`records ${records.length}, features ${collection.features.length}, points ${points}`);
console.log(`points per line ${Math.min(...sizes)}–${Math.max(...sizes)}`);
console.log(`longitude ${extent(0).join("–")}, latitude ${extent(1).join("–")}`);
console.log(`wrote ${relative(repoRoot, GEOJSON_OUT)} (${Buffer.byteLength(geojson)} bytes)`);
console.log(`wrote ${relative(repoRoot, LICENSE_OUT)}`);
