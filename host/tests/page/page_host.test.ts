// The injected page side of the host, run in a DOM with a stand-in transport
// (the native tests cover the real transport under WebKitGTK).
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { JSDOM, VirtualConsole } from "jsdom";
import { describe, expect, it } from "vitest";

const shimSource = readFileSync(fileURLToPath(new URL("../../src/bridge/page_host.js", import.meta.url)), "utf8");

type Request = { id: number; cmd: string; args: Record<string, unknown> };
type Answer = { value?: unknown; error?: string };

interface Page {
  window: JSDOM["window"] & {
    __TREMORA_HOST__: { invoke(cmd: string, args?: unknown): Promise<unknown> };
    Notification: { permission: string; requestPermission(cb?: (p: string) => void): Promise<string> };
  };
  requests: Request[];
  loaded(): Promise<void>;
}

/** Runs the shim in a DOM window, as the host does at document start. */
function installShim(window: unknown, transport: (request: string) => unknown): void {
  (window as { eval(code: string): (w: unknown, t: unknown) => void }).eval(`(${shimSource})`)(window, transport);
}

/** A page whose host answers each command with `answers[cmd]` (default: null). */
function openPage(answers: Record<string, Answer | ((args: Record<string, unknown>) => Answer)> = {}, body = ""): Page {
  const dom = new JSDOM(`<!doctype html><html><body>${body}</body></html>`, {
    runScripts: "outside-only",
    url: "tremora://app/index.html",
    virtualConsole: new VirtualConsole(), // jsdom's "navigation not implemented" noise
  });
  const requests: Request[] = [];
  const transport = (text: string) => {
    const request = JSON.parse(text) as Request;
    requests.push(request);
    const entry = answers[request.cmd];
    const answer = typeof entry === "function" ? entry(request.args) : (entry ?? { value: null });
    return Promise.resolve(
      JSON.stringify(
        answer.error === undefined
          ? { id: request.id, ok: true, value: answer.value }
          : { id: request.id, ok: false, error: answer.error },
      ),
    );
  };
  const window = dom.window as unknown as Page["window"];
  installShim(window, transport);
  const loaded = () =>
    new Promise<void>((resolve) => {
      if (window.document.readyState !== "loading") resolve();
      else window.document.addEventListener("DOMContentLoaded", () => resolve(), { once: true });
    });
  return { window, requests, loaded };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("command bridge", () => {
  it("sends {id, cmd, args} and resolves with the value", async () => {
    const page = openPage({ startup_test_scenario: { value: "smoke" } });
    await expect(page.window.__TREMORA_HOST__.invoke("startup_test_scenario")).resolves.toBe("smoke");
    await expect(page.window.__TREMORA_HOST__.invoke("append_test_log", { line: "{}" })).resolves.toBeNull();
    expect(page.requests).toEqual([
      { id: 1, cmd: "startup_test_scenario", args: {} },
      { id: 2, cmd: "append_test_log", args: { line: "{}" } },
    ]);
  });

  it("rejects with the host's error text", async () => {
    const page = openPage({ append_test_log: { error: "Is a directory" } });
    await expect(page.window.__TREMORA_HOST__.invoke("append_test_log", { line: "{}" })).rejects.toThrow(
      "Is a directory",
    );
  });

  it.each([
    ["a transport that throws", () => { throw new Error("gone"); }, "gone"],
    ["a transport that rejects", () => Promise.reject(new Error("refused")), "refused"],
    ["a reply to another request", () => Promise.resolve('{"id":999,"ok":true,"value":1}'), "different request"],
    ["a reply that is not JSON", () => Promise.resolve("<html>"), "JSON"],
  ])("rejects on %s", async (_name, transport, message) => {
    const dom = new JSDOM("", { runScripts: "outside-only" });
    installShim(dom.window, transport);
    const host = (dom.window as unknown as Page["window"]).__TREMORA_HOST__;
    await expect(host.invoke("startup_test_scenario")).rejects.toThrow(message);
  });

  it("rejects arguments that cannot be sent without calling the host", async () => {
    const page = openPage();
    await expect(page.window.__TREMORA_HOST__.invoke("append_test_log", { line: 1n })).rejects.toThrow();
    expect(page.requests).toEqual([]);
  });

  it("cannot be replaced by the page", () => {
    const page = openPage();
    const original = page.window.__TREMORA_HOST__;
    expect(() => {
      "use strict";
      (page.window as unknown as Record<string, unknown>).__TREMORA_HOST__ = {};
    }).toThrow();
    expect(page.window.__TREMORA_HOST__).toBe(original);
  });
});

describe("events from the host", () => {
  it('reach the page as "tremora:<name>" with their detail, whatever the page did to CustomEvent since', () => {
    const page = openPage();
    const host = page.window.__TREMORA_HOST__ as unknown as { emit(name: string, detail: unknown): void };
    const heard: unknown[] = [];
    page.window.addEventListener("tremora:notification-activated", (event) => heard.push((event as CustomEvent).detail));
    (page.window as unknown as { CustomEvent: unknown }).CustomEvent = function Hijacked() {
      throw new Error("hijacked");
    };
    host.emit("notification-activated", { eventId: "quake-1" });
    host.emit("notification-activated", { eventId: null });
    expect(heard).toEqual([{ eventId: "quake-1" }, { eventId: null }]);
    expect(Object.isFrozen(heard[0])).toBe(true);
  });
});

describe("notifications", () => {
  it('reads "default" while loading and "denied" once the page has started', async () => {
    const page = openPage();
    expect(page.window.Notification.permission).toBe("default");
    await page.loaded();
    expect(page.window.Notification.permission).toBe("denied");
  });

  it.each([
    ["granted", "granted"],
    ["denied", "denied"],
    ["prompt", "default"],
    ["prompt-with-rationale", "default"],
  ])('records the answer "%s" as "%s"', async (answer, recorded) => {
    const page = openPage({ notification_request_permission: { value: answer } });
    await page.loaded();
    const seen: string[] = [];
    await expect(page.window.Notification.requestPermission((p) => seen.push(p))).resolves.toBe(recorded);
    expect(page.window.Notification.permission).toBe(recorded);
    expect(seen).toEqual([recorded]);
  });

  it('"granted" survives the start of the page', async () => {
    const page = openPage({ notification_request_permission: { value: "granted" } });
    await page.window.Notification.requestPermission();
    await page.loaded();
    expect(page.window.Notification.permission).toBe("granted");
  });

  it("permission is read-only to the page", async () => {
    const page = openPage();
    await page.loaded();
    expect(() => {
      page.window.Notification.permission = "granted";
    }).toThrow("Readonly property");
    expect(page.window.Notification.permission).toBe("denied");
  });

  it("a new notification sends its title, body and requireInteraction to the host", async () => {
    const page = openPage();
    const Ctor = page.window.Notification as unknown as new (title: string, options?: object) => EventTarget;
    const shown = new Promise((resolve) => new Ctor("震度5弱", { body: "能登半島沖", icon: "x.png" }).addEventListener("show", resolve));
    new Ctor("t");
    new Ctor("大津波警報", { body: "岩手県", requireInteraction: true });
    new Ctor("u", { requireInteraction: 0 });
    await shown;
    expect(page.requests.map((r) => [r.cmd, r.args])).toEqual([
      ["notification_notify", { title: "震度5弱", body: "能登半島沖", requireInteraction: false }],
      ["notification_notify", { title: "t", body: "", requireInteraction: false }],
      ["notification_notify", { title: "大津波警報", body: "岩手県", requireInteraction: true }],
      ["notification_notify", { title: "u", body: "", requireInteraction: false }],
    ]);
  });

  it("a refused notification fires error", async () => {
    const page = openPage({ notification_notify: { error: "no notification service" } });
    const Ctor = page.window.Notification as unknown as new (title: string) => EventTarget & { onerror: unknown };
    const notification = new Ctor("t");
    await new Promise((resolve) => {
      notification.onerror = resolve;
    });
  });
});

describe("link clicks", () => {
  type Click = { href: string; target?: string; ctrlKey?: boolean; shiftKey?: boolean; altKey?: boolean;
                 metaKey?: boolean; button?: number; pageCancels?: boolean; inner?: boolean };

  async function clickLink(click: Click) {
    const target = click.target === undefined ? "" : ` target="${click.target}"`;
    const page = openPage({}, `<a id="link" href="${click.href}"${target}><span id="inner">link</span></a>`);
    const link = page.window.document.getElementById(click.inner ? "inner" : "link")!;
    if (click.pageCancels) link.addEventListener("click", (event) => event.preventDefault());
    const event = new page.window.MouseEvent("click", {
      bubbles: true,
      cancelable: true,
      button: click.button ?? 0,
      ctrlKey: click.ctrlKey,
      shiftKey: click.shiftKey,
      altKey: click.altKey,
      metaKey: click.metaKey,
    });
    link.dispatchEvent(event);
    await settle();
    return { opened: page.requests.filter((r) => r.cmd === "open_url").map((r) => r.args.url), cancelled: event.defaultPrevented };
  }

  it.each<[string, Click, string | null]>([
    ["_blank https", { href: "https://www.jma.go.jp/", target: "_blank" }, "https://www.jma.go.jp/"],
    ["_blank http", { href: "http://www.bousai.go.jp/", target: "_blank" }, "http://www.bousai.go.jp/"],
    ["_blank mailto", { href: "mailto:info@example.test", target: "_blank" }, "mailto:info@example.test"],
    ["_blank tel", { href: "tel:+81312345678", target: "_blank" }, "tel:+81312345678"],
    ["click on a child of the anchor", { href: "https://a.test/", target: "_blank", inner: true }, "https://a.test/"],
    ["Ctrl without target", { href: "https://a.test/", ctrlKey: true }, "https://a.test/"],
    ["Shift without target", { href: "https://a.test/", shiftKey: true }, "https://a.test/"],
    ["no target, no modifier", { href: "https://a.test/" }, null],
    ["other target", { href: "https://a.test/", target: "_self" }, null],
    ["Alt held", { href: "https://a.test/", target: "_blank", altKey: true }, null],
    ["Meta held", { href: "https://a.test/", target: "_blank", metaKey: true }, null],
    ["middle button", { href: "https://a.test/", target: "_blank", button: 1 }, null],
    ["cancelled by the page", { href: "https://a.test/", target: "_blank", pageCancels: true }, null],
    ["javascript:", { href: "javascript:void(0)", target: "_blank" }, null],
    ["file:", { href: "file:///etc/passwd", target: "_blank" }, null],
    ["relative link on the app origin", { href: "/index.html", target: "_blank" }, null],
  ])("%s", async (_name, click, expected) => {
    const { opened, cancelled } = await clickLink(click);
    expect(opened).toEqual(expected === null ? [] : [expected]);
    // A handled click never also navigates the web view.
    expect(cancelled).toBe(expected !== null || click.pageCancels === true);
  });
});
