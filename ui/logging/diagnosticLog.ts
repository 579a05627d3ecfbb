// The page's diagnostic log is its console, which the host prints on its
// terminal: there an object argument reads "[object Object]". So every record
// is written as its tag and one line of JSON text, readable and searchable in
// the log of a real event.

export type DiagnosticLevel = "info" | "warn" | "error";
// Any plain object: interfaces as well as records.
export type DiagnosticRecord = object;

// Errors carry their text in properties JSON leaves out.
function plain(_key: string, value: unknown): unknown {
  if (value instanceof Error) return String(value);
  if (typeof value === "bigint") return String(value);
  return value;
}

/** `tag {"key":value,...}`: one line, whatever the record holds. */
export function diagnosticLine(tag: string, record: DiagnosticRecord): string {
  let text: string;
  try {
    text = JSON.stringify(record, plain) ?? "null";
  } catch (error) {
    // A cyclic record: writing it must never cost the work it describes.
    text = JSON.stringify({ unserialisable: String(error) });
  }
  return `${tag} ${text}`;
}

/** Writes one record under its bracketed tag at the given console level. */
export function writeDiagnostic(level: DiagnosticLevel, tag: string, record: DiagnosticRecord): void {
  console[level](diagnosticLine(tag, record));
}
