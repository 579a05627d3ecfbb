// The coastline as the page loads it: the packaged GeoJSON's LineStrings as
// 32-bit integers, built from that file when the page is built. JavaScriptCore
// takes several times longer to parse the 1.36 MB of JSON text than to read
// these 450 kB, and parsing holds the page's thread while the first screen is
// drawn.
//
// Layout, little-endian int32: the line count, each line's point count, then
// every point as longitude, latitude in millionths of a degree (the GeoJSON's
// own six decimals, so nothing is rounded away).

import type { CoastlineCollection } from "./coastLines";

/** Where the page finds it; the build writes it there, beside the packaged GeoJSON's folder. */
export const PACKED_COASTLINE_PATH = "/data/japan-coastline-gsi.bin";

const SCALE = 1e6;

/** Packs every LineString of the collection (other geometries are left out). */
export function encodeCoastline(collection: CoastlineCollection): ArrayBuffer {
  const lines: (readonly (readonly number[])[])[] = [];
  for (const feature of collection.features) {
    const geometry = feature.geometry;
    if (geometry?.type === "LineString" && Array.isArray(geometry.coordinates)) {
      lines.push(geometry.coordinates as readonly (readonly number[])[]);
    }
  }
  const points = lines.reduce((sum, line) => sum + line.length, 0);
  const words = new Int32Array(1 + lines.length + 2 * points);
  words[0] = lines.length;
  let at = 1 + lines.length;
  lines.forEach((line, index) => {
    words[1 + index] = line.length;
    for (const [longitude, latitude] of line) {
      words[at++] = Math.round(longitude * SCALE);
      words[at++] = Math.round(latitude * SCALE);
    }
  });
  return words.buffer;
}

/** The packed lines as a GeoJSON FeatureCollection of LineStrings; throws on a file that does not add up. */
export function decodeCoastline(buffer: ArrayBuffer): CoastlineCollection {
  if (buffer.byteLength % 4 !== 0 || buffer.byteLength < 4) throw new Error("not a packed coastline");
  const words = new Int32Array(buffer);
  const count = words[0];
  if (count < 0 || 1 + count > words.length) throw new Error("not a packed coastline");
  let points = 0;
  for (let index = 1; index <= count; index += 1) points += words[index];
  if (words.length !== 1 + count + 2 * points) throw new Error("not a packed coastline");
  const features = new Array<CoastlineCollection["features"][number]>(count);
  let at = 1 + count;
  for (let index = 0; index < count; index += 1) {
    const coordinates = new Array<[number, number]>(words[1 + index]);
    for (let point = 0; point < coordinates.length; point += 1) {
      coordinates[point] = [words[at] / SCALE, words[at + 1] / SCALE];
      at += 2;
    }
    features[index] = { type: "Feature", geometry: { type: "LineString", coordinates } };
  }
  return { type: "FeatureCollection", features };
}
