// A stand-in for the Web Audio API, enough for the sound engine: it records
// every node, connection and automation call, keeps its clock still, and
// resumes like WebKitGTK does (suspended at first, running ~100 ms later).
// Also an <audio> element, which the beep uses when the context is refused.
// Drive time with Vitest's fake timers.

export type Automation = [method: "set" | "linear" | "exponential", value: number, time: number];

export class FakeParam {
  readonly events: Automation[] = [];
  constructor(public value: number) {}
  setValueAtTime(value: number, time: number) {
    this.events.push(["set", value, time]);
    return this;
  }
  linearRampToValueAtTime(value: number, time: number) {
    this.events.push(["linear", value, time]);
    return this;
  }
  exponentialRampToValueAtTime(value: number, time: number) {
    this.events.push(["exponential", value, time]);
    return this;
  }
}

export class FakeNode {
  readonly outputs: FakeNode[] = [];
  disconnected = false;
  connect<T extends FakeNode>(node: T): T {
    this.outputs.push(node);
    return node;
  }
  disconnect() {
    this.disconnected = true;
  }
}

export class FakeGain extends FakeNode {
  readonly gain = new FakeParam(1);
}

export class FakeOscillator extends FakeNode {
  type = "sine";
  readonly frequency = new FakeParam(440);
  startAt: number | null = null;
  stopAt: number | null = null;
  onended: (() => void) | null = null;
  start(time = 0) {
    this.startAt = time;
  }
  stop(time = 0) {
    this.stopAt = time;
  }
}

export class FakeBufferSource extends FakeNode {
  buffer: { duration: number } | null = null;
  started = false;
  onended: (() => void) | null = null;
  constructor(private readonly endsAfterMs: number | null) {
    super();
  }
  /** The context time it was asked to start at (0: at once). */
  startAt: number | null = null;
  start(when = 0) {
    this.started = true;
    this.startAt = when;
    if (this.endsAfterMs !== null) setTimeout(() => this.onended?.(), this.endsAfterMs);
  }
}

export interface FakeContextOptions {
  /** "runs": resumes after 100 ms; "never": stays suspended; "rejects": resume() fails. */
  resume?: "runs" | "never" | "rejects";
  /** When a started clip signals its end; null: never. */
  clipEndsAfterMs?: number | null;
}

const MP3_FRAME_SYNC = 0xff;

export class FakeAudioContext {
  state: "suspended" | "running" | "closed" = "suspended";
  currentTime = 0;
  readonly destination = new FakeNode();
  readonly oscillators: FakeOscillator[] = [];
  readonly gains: FakeGain[] = [];
  readonly sources: FakeBufferSource[] = [];
  readonly decoded: number[] = [];

  constructor(private readonly options: FakeContextOptions = {}) {}

  resume(): Promise<void> {
    switch (this.options.resume ?? "runs") {
      case "never":
        return new Promise(() => {});
      case "rejects":
        return Promise.reject(new Error("not allowed"));
      default:
        return new Promise((resolve) =>
          setTimeout(() => {
            this.state = "running";
            resolve();
          }, 100),
        );
    }
  }

  close() {
    this.state = "closed";
  }

  suspend(): Promise<void> {
    this.state = "suspended";
    return Promise.resolve();
  }

  createOscillator() {
    const node = new FakeOscillator();
    this.oscillators.push(node);
    return node;
  }

  createGain() {
    const node = new FakeGain();
    this.gains.push(node);
    return node;
  }

  createBufferSource() {
    const node = new FakeBufferSource(this.options.clipEndsAfterMs === undefined ? 500 : this.options.clipEndsAfterMs);
    this.sources.push(node);
    return node;
  }

  /** Takes MP3 (ID3 tag or frame sync) and RIFF/WAVE bytes, like a real decoder refuses anything else. */
  decodeAudioData(data: ArrayBuffer): Promise<{ duration: number }> {
    const bytes = new Uint8Array(data);
    const head = String.fromCharCode(...bytes.subarray(0, 4));
    const audio = head.startsWith("ID3") || head === "RIFF" || (bytes[0] === MP3_FRAME_SYNC && bytes[1] >= 0xe0);
    if (!audio) return Promise.reject(new Error("Decoding failed"));
    this.decoded.push(bytes.length);
    return Promise.resolve({ duration: 0.5 });
  }

  /** The gain node an oscillator feeds. */
  envelopeOf(oscillator: FakeOscillator): FakeGain {
    return oscillator.outputs[0] as FakeGain;
  }
}

export interface FakeMediaOptions {
  /** "plays": ends after `endsAfterMs`; "refuses": play() is rejected, as by an autoplay rule; "errs": starts, then fails to load. */
  play?: "plays" | "refuses" | "errs";
  /** When a started element signals its end (or its error); 180 ms, the beep's length, by default. */
  endsAfterMs?: number;
}

/** A stand-in for an <audio> element, timed like the fake context's clips. */
export class FakeMediaElement {
  volume = 1;
  started = false;
  private readonly listeners = new Map<string, (() => void)[]>();

  constructor(
    readonly src: string,
    private readonly options: FakeMediaOptions = {},
  ) {}

  addEventListener(type: string, listener: () => void) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }

  play(): Promise<void> {
    const mode = this.options.play ?? "plays";
    if (mode === "refuses") return Promise.reject(new DOMException("play() needs a user gesture", "NotAllowedError"));
    this.started = true;
    setTimeout(
      () => (this.listeners.get(mode === "errs" ? "error" : "ended") ?? []).forEach((listener) => listener()),
      this.options.endsAfterMs ?? 180,
    );
    return Promise.resolve();
  }
}
