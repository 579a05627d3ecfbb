import { describe, expect, it } from "vitest";
import { readBodyText } from "./jsonRequest";

/** A response whose body arrives in the given chunks of bytes. */
function chunked(chunks: Uint8Array[]): Response {
  const stream = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(chunk);
      controller.close();
    },
  });
  return new Response(stream);
}

describe("readBodyText", () => {
  it("joins a character split between chunks, and stops reading past the limit", async () => {
    const bytes = new TextEncoder().encode('["震度"]');
    const split = [bytes.slice(0, 3), bytes.slice(3, 6), bytes.slice(6)];
    await expect(readBodyText(chunked(split), bytes.length)).resolves.toBe('["震度"]');
    await expect(readBodyText(chunked(split), bytes.length - 1)).resolves.toBeNull();
    await expect(readBodyText(new Response("x".repeat(11)), 10)).resolves.toBeNull();
  });
});
