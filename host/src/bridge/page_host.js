// Page side of the native host, run before any page script.
//
// This file is one function expression. The host evaluates it as
// `(<this file>)(window, transport)`; browser tests load the same text with a
// stand-in transport. `transport(requestText)` is the only platform-specific
// part: it posts one request to the host and resolves with the reply text.
//
// Installs:
// - window.__TREMORA_HOST__.invoke(command, args): a promise per call;
// - window.__TREMORA_HOST__.emit(name, detail): how the host tells the page
//   something (a "tremora:<name>" CustomEvent on window);
// - window.Notification routed to the host's notification operations;
// - a click listener that hands outside links to the system's handler.
(function installTremoraHost(window, transport) {
  "use strict";

  // ---- command bridge ------------------------------------------------------

  let nextId = 1;

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      let request;
      try {
        request = JSON.stringify({ id, cmd: String(command), args: args === undefined ? {} : args });
      } catch (error) {
        reject(error);
        return;
      }
      Promise.resolve()
        .then(() => transport(request))
        .then((replyText) => {
          const reply = typeof replyText === "string" ? JSON.parse(replyText) : replyText;
          if (reply === null || typeof reply !== "object" || reply.id !== id) {
            throw new Error("the host answered a different request");
          }
          if (reply.ok) resolve(reply.value === undefined ? null : reply.value);
          else reject(new Error(String(reply.error)));
        })
        .catch(reject);
    });
  }

  // ---- events from the host -----------------------------------------------

  // Captured now, so a page script cannot redirect what the host sends.
  const CustomEvent = window.CustomEvent;
  const dispatch = window.dispatchEvent.bind(window);

  function emit(name, detail) {
    dispatch(new CustomEvent("tremora:" + String(name), { detail: Object.freeze(detail === undefined ? null : detail) }));
  }

  Object.defineProperty(window, "__TREMORA_HOST__", {
    value: Object.freeze({ invoke, emit }),
    enumerable: false,
    writable: false,
    configurable: false,
  });

  // ---- notifications -------------------------------------------------------

  // "default" until the page has started, then "denied" unless a permission
  // request was answered "granted". "prompt" answers are recorded as "default".
  let permission = "default";

  function recordedPermission(answer) {
    return answer === "granted" || answer === "denied" ? answer : "default";
  }

  class HostNotification extends window.EventTarget {
    constructor(title, options) {
      super();
      if (arguments.length === 0) {
        throw new TypeError("Failed to construct 'Notification': 1 argument required, but only 0 present.");
      }
      const given = options === undefined || options === null ? {} : options;
      this.title = String(title);
      this.body = given.body === undefined || given.body === null ? "" : String(given.body);
      this.tag = given.tag === undefined ? "" : String(given.tag);
      this.data = given.data === undefined ? null : given.data;
      // The host shows these as critical (urgency 2 on the freedesktop bus).
      this.requireInteraction = Boolean(given.requireInteraction);
      this.onclick = null;
      this.onshow = null;
      this.onerror = null;
      this.onclose = null;
      invoke("notification_notify", {
        title: this.title,
        body: this.body,
        requireInteraction: this.requireInteraction,
      }).then(
        () => this.fire("show"),
        () => this.fire("error"),
      );
    }

    fire(type) {
      const event = new window.Event(type);
      const handler = this["on" + type];
      if (typeof handler === "function") handler.call(this, event);
      this.dispatchEvent(event);
    }

    close() {}

    static requestPermission(callback) {
      return invoke("notification_request_permission").then((answer) => {
        permission = recordedPermission(answer);
        if (typeof callback === "function") callback(permission);
        return permission;
      });
    }
  }

  Object.defineProperty(HostNotification, "permission", {
    enumerable: true,
    configurable: false,
    get: () => permission,
    set: () => {
      throw new Error("Readonly property");
    },
  });

  Object.defineProperty(window, "Notification", {
    value: HostNotification,
    enumerable: false,
    writable: true,
    configurable: true,
  });

  function markStarted() {
    if (permission === "default") permission = "denied";
  }
  if (window.document.readyState === "loading") {
    window.document.addEventListener("DOMContentLoaded", markStarted, { once: true });
  } else {
    markStarted();
  }

  // ---- links ---------------------------------------------------------------

  const OPENABLE_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

  function nearestAnchor(event) {
    for (const node of event.composedPath()) {
      if (node instanceof window.Element && node.localName === "a" && typeof node.href === "string") return node;
    }
    return null;
  }

  // Bubble phase on window: runs after the page's own handlers, so a click the
  // page cancelled is left alone.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = nearestAnchor(event);
    if (anchor === null || anchor.href === "") return;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new window.URL(anchor.href);
    } catch {
      return;
    }
    if (!OPENABLE_SCHEMES.has(url.protocol)) return;
    event.preventDefault();
    invoke("open_url", { url: url.href }).catch(() => {});
  });
})
