// The world's land as map polygons, made from the packaged Natural Earth
// TopoJSON, and which whole-turn copies of it a view needs. Pure.
//
// The data is cut for spherical maps: a ring that crosses the date line steps
// from 180 to -180 within one edge, which a flat map would draw as a band
// across the whole world. Each ring is made continuous instead, so Chukotka
// and Fiji run past 180 and the land spans a little more than one turn.

import { feature } from "topojson-client";
import type { Topology } from "topojson-specification";

/** Latitude, longitude. */
export type LandPoint = [number, number];
/** The outer ring, then its holes. */
export type LandPolygon = LandPoint[][];

export interface WorldLand {
  polygons: LandPolygon[];
  /** Longitude range of all polygons. */
  west: number;
  east: number;
}

type Position = number[];

/** GeoJSON longitude, latitude positions as latitude, longitude, each step less than half a turn. */
export function continuousRing(positions: readonly Position[]): LandPoint[] {
  const ring: LandPoint[] = [];
  let previous: number | null = null;
  let offset = 0;
  for (const [longitude, latitude] of positions) {
    if (previous !== null) offset += 360 * Math.round((previous - longitude) / 360);
    previous = longitude;
    ring.push([latitude, longitude + offset]);
  }
  return ring;
}

function longitudeRange(ring: readonly LandPoint[]): [number, number] {
  let west = Infinity;
  let east = -Infinity;
  for (const [, longitude] of ring) {
    west = Math.min(west, longitude);
    east = Math.max(east, longitude);
  }
  return [west, east];
}

function shiftRing(ring: readonly LandPoint[], turns: number): LandPoint[] {
  return turns === 0 ? ring.slice() : ring.map(([latitude, longitude]) => [latitude, longitude + 360 * turns]);
}

/** One GeoJSON polygon: its outer ring starting within [-180, 180), its holes on the same turn. */
function landPolygon(rings: readonly (readonly Position[])[]): LandPolygon | null {
  const [outer, ...holes] = rings.map(continuousRing).filter((ring) => ring.length >= 3);
  if (!outer) return null;
  const [west, east] = longitudeRange(outer);
  const polygon = [shiftRing(outer, -Math.floor((west + 180) / 360))];
  const middle = (west + east) / 2 - 360 * Math.floor((west + 180) / 360);
  for (const hole of holes) {
    const [holeWest, holeEast] = longitudeRange(hole);
    polygon.push(shiftRing(hole, Math.round((middle - (holeWest + holeEast) / 2) / 360)));
  }
  return polygon;
}

function isTopology(value: unknown): value is Topology {
  if (typeof value !== "object" || value === null) return false;
  const topology = value as Partial<Topology>;
  return topology.type === "Topology" && Array.isArray(topology.arcs) && typeof topology.objects === "object";
}

/** The polygons of the topology's `land` object; null when it has none. */
export function worldLandFromTopology(value: unknown): WorldLand | null {
  if (!isTopology(value) || !value.objects.land) return null;
  const converted = feature(value, value.objects.land);
  const features = "features" in converted ? converted.features : [converted];
  const polygons: LandPolygon[] = [];
  for (const { geometry } of features) {
    const parts =
      geometry?.type === "Polygon"
        ? [geometry.coordinates]
        : geometry?.type === "MultiPolygon"
          ? geometry.coordinates
          : [];
    for (const rings of parts) {
      const polygon = landPolygon(rings);
      if (polygon) polygons.push(polygon);
    }
  }
  if (polygons.length === 0) return null;
  let west = Infinity;
  let east = -Infinity;
  for (const [outer] of polygons) {
    const [ringWest, ringEast] = longitudeRange(outer);
    west = Math.min(west, ringWest);
    east = Math.max(east, ringEast);
  }
  return { polygons, west, east };
}

// @option at most this many copies, however far out a very wide window zooms.
const MAX_COPIES = 4;

/**
 * The whole turns by which the land is drawn so that it covers the view's
 * longitudes [`viewWest`, `viewEast`], nearest the original copy first.
 */
export function landCopyOffsets(land: Pick<WorldLand, "west" | "east">, viewWest: number, viewEast: number): number[] {
  const first = Math.ceil((viewWest - land.east) / 360);
  const last = Math.floor((viewEast - land.west) / 360);
  const offsets: number[] = [];
  // Math.ceil gives -0 for a view just west of the land; that copy is the original.
  for (let turn = first; turn <= last; turn += 1) offsets.push(turn === 0 ? 0 : turn * 360);
  return offsets.sort((a, b) => Math.abs(a) - Math.abs(b)).slice(0, MAX_COPIES);
}

/** The polygons moved east by `offset` degrees. */
export function shiftedLand(polygons: readonly LandPolygon[], offset: number): LandPolygon[] {
  if (offset === 0) return polygons.slice();
  return polygons.map((polygon) => polygon.map((ring) => shiftRing(ring, offset / 360)));
}
