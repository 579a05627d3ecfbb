import { createServer, type IncomingHttpHeaders, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { readFileSync } from "node:fs";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { fixturePath } from "../../tests/fixtures/fixtures.mjs";
import { geocodeAddress } from "./geocoder";
import { consoleRecords } from "../../tests/support/consoleRecords";

const nominatimFixture = readFileSync(
  fixturePath("nominatim", "nominatim-jsonv2-search-nojimazaki-lighthouse.json"),
  "utf8",
);

interface SeenRequest {
  url: string;
  method: string;
  headers: IncomingHttpHeaders;
}

describe("geocodeAddress", () => {
  let server: Server;
  let base: string;
  let seen: SeenRequest[];
  let answer: (response: ServerResponse) => void;
  let warn: MockInstance<typeof console.warn>;

  const json = (status: number, body: string) => (response: ServerResponse) => {
    response.writeHead(status, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" });
    response.end(body);
  };

  beforeAll(async () => {
    server = createServer((request, response) => {
      seen.push({ url: request.url ?? "", method: request.method ?? "", headers: request.headers });
      answer(response);
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });

  afterAll(async () => {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  });

  beforeEach(() => {
    seen = [];
    answer = json(200, "[]");
    warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  });

  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("finds the first hit, reading text coordinates, with the fixed query and headers", async () => {
    answer = json(200, nominatimFixture);
    const result = await geocodeAddress("  Tokyo Station ", { base });
    expect(result).toEqual({
      displayName: "野島埼灯台, 国道410号, 白浜町白浜, 南房総市, 千葉県, 2950102, 日本",
      latitude: 34.9017295,
      longitude: 139.88838524561388,
    });
    expect(seen).toHaveLength(1);
    expect(seen[0].method).toBe("GET");
    expect(seen[0].url).toBe("/search?format=json&q=Tokyo+Station&limit=1&countrycodes=jp");
    expect(seen[0].headers.accept).toBe("application/json");
    expect(seen[0].headers["accept-language"]).toBe("ja");
    expect(warn).not.toHaveBeenCalled();
  });

  it("percent-encodes the address in UTF-8", async () => {
    await geocodeAddress("野島埼灯台 & 白浜", { base: `${base}/` });
    expect(seen[0].url).toBe(
      "/search?format=json&q=%E9%87%8E%E5%B3%B6%E5%9F%BC%E7%81%AF%E5%8F%B0+%26+%E7%99%BD%E6%B5%9C&limit=1&countrycodes=jp",
    );
  });

  it("takes numeric coordinates and names the hit by the address when it has no display name", async () => {
    answer = json(
      200,
      JSON.stringify([
        { lat: 35.5, lon: 139.25 },
        { lat: "0", lon: "0" },
      ]),
    );
    expect(await geocodeAddress(" 横浜 ", { base })).toEqual({
      displayName: "横浜",
      latitude: 35.5,
      longitude: 139.25,
    });
  });

  it.each([
    ["an empty array", "[]"],
    ["an object", JSON.stringify({ lat: "35", lon: "139" })],
    ["a null hit", "[null]"],
    ["text that is no number", JSON.stringify([{ lat: "north", lon: "139" }])],
    ["empty coordinates", JSON.stringify([{ lat: "", lon: "" }])],
    ["missing coordinates", JSON.stringify([{ display_name: "どこか" }])],
  ])("gives nothing for %s", async (_name, body) => {
    answer = json(200, body);
    expect(await geocodeAddress("東京", { base })).toBeNull();
    expect(seen).toHaveLength(1);
  });

  it("gives nothing for a failure status, with a warning naming it", async () => {
    answer = json(503, nominatimFixture);
    expect(await geocodeAddress("東京", { base })).toBeNull();
    expect(consoleRecords(warn)).toEqual([["[geocoding]", { message: "Nominatim returned 503" }]]);
  });

  it("gives nothing for a body that is not JSON, with the parser's message", async () => {
    answer = (response) => {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end("<html>busy</html>");
    };
    expect(await geocodeAddress("東京", { base })).toBeNull();
    expect(consoleRecords(warn)).toEqual([["[geocoding]", { message: expect.stringMatching(/\S/) }]]);
  });

  it("gives up on a server that never answers after the time-out", async () => {
    answer = () => {};
    expect(await geocodeAddress("東京", { base, timeoutMs: 100 })).toBeNull();
    expect(seen).toHaveLength(1);
    expect(consoleRecords(warn)).toEqual([["[geocoding]", { message: expect.stringMatching(/abort/i) }]]);
  });

  it("gives nothing, with a warning, when nothing listens", async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, "127.0.0.1", resolve));
    const deadBase = `http://127.0.0.1:${(closed.address() as AddressInfo).port}`;
    await new Promise((resolve) => closed.close(resolve));

    expect(await geocodeAddress("東京", { base: deadBase })).toBeNull();
    expect(consoleRecords(warn)).toEqual([["[geocoding]", { message: expect.stringMatching(/\S/) }]]);
  });

  it("sends nothing for a blank address", async () => {
    expect(await geocodeAddress(" \u3000 ", { base })).toBeNull();
    expect(seen).toHaveLength(0);
  });

  it("ends silently when the caller cancels", async () => {
    answer = () => {};
    const controller = new AbortController();
    const pending = geocodeAddress("東京", { base, signal: controller.signal });
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    controller.abort();
    expect(await pending).toBeNull();
    expect(warn).not.toHaveBeenCalled();
  });
});
