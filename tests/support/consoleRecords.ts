// The page writes each diagnostic record to the console as one string: its tag,
// a space, then the record as JSON text. Tests read them back as [tag, record].

export type ConsoleRecord = [tag: string, record: Record<string, unknown>];

export function readConsoleLine(line: unknown): ConsoleRecord {
  const text = String(line);
  const at = text.indexOf(" {");
  if (at < 0) throw new Error(`not a diagnostic record: ${text}`);
  return [text.slice(0, at), JSON.parse(text.slice(at + 1)) as Record<string, unknown>];
}

/** Every record a console spy has seen, in order. */
export function consoleRecords(spy: { mock: { calls: unknown[][] } }): ConsoleRecord[] {
  return spy.mock.calls.map(([line]) => readConsoleLine(line));
}
