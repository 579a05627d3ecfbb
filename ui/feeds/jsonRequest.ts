// One GET whose body is JSON, for the clients that report failures only as
// their own error kinds (the tsunami and USGS clients): no logging here.

/** The client's own error for each way a request fails. */
export interface JsonRequestErrors {
  network(): Error;
  http(status: number): Error;
  json(): Error;
}

// Far above any real answer (a full page of history with every station is a few MB):
// a broken or hostile server cannot make the page hold gigabytes.
export const RESPONSE_BODY_LIMIT_BYTES = 32 * 1024 * 1024;

/** The body as text, or null when it passes the limit (the rest is not read). */
export async function readBodyText(
  response: Response,
  limitBytes: number = RESPONSE_BODY_LIMIT_BYTES,
): Promise<string | null> {
  if (!response.body) {
    const text = await response.text();
    return text.length > limitBytes ? null : text;
  }
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let text = "";
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    received += value.byteLength;
    if (received > limitBytes) {
      void reader.cancel().catch(() => undefined);
      return null;
    }
    text += decoder.decode(value, { stream: true });
  }
}

/** The parsed body; a cancelled request rejects with the cancellation itself. */
export async function requestJson(
  url: string,
  fetchImpl: typeof fetch,
  signal: AbortSignal | undefined,
  errors: JsonRequestErrors,
): Promise<unknown> {
  let response: Response;
  let body: string | null;
  try {
    response = await fetchImpl(url, { signal });
    body = await readBodyText(response);
  } catch (error) {
    if (signal?.aborted) throw error;
    throw errors.network();
  }
  if (!response.ok) throw errors.http(response.status);
  try {
    if (body === null) throw new Error("response body too large");
    return JSON.parse(body) as unknown;
  } catch {
    throw errors.json();
  }
}
