import type { TextLine } from "./mapTexts";

/** One element per line; React escapes the texts. */
export function TextLines({ lines, lineClassName }: { lines: readonly TextLine[]; lineClassName?: string }) {
  return (
    <>
      {lines.map((line, index) => (
        <div key={index} className={[lineClassName, line.className].filter(Boolean).join(" ") || undefined}>
          {line.strong ? <strong>{line.text}</strong> : line.text}
        </div>
      ))}
    </>
  );
}
