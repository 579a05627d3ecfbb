// One GET whose body is JSON, for the clients that report failures only as
// their own error kinds (the tsunami and USGS clients): no logging here.

/** The client's own error for each way a request fails. */
export interface JsonRequestErrors {
  network(): Error;
  http(status: number): Error;
  json(): Error;
}

/** The parsed body; a cancelled request rejects with the cancellation itself. */
export async function requestJson(
  url: string,
  fetchImpl: typeof fetch,
  signal: AbortSignal | undefined,
  errors: JsonRequestErrors,
): Promise<unknown> {
  let response: Response;
  let body: string;
  try {
    response = await fetchImpl(url, { signal });
    body = await response.text();
  } catch (error) {
    if (signal?.aborted) throw error;
    throw errors.network();
  }
  if (!response.ok) throw errors.http(response.status);
  try {
    return JSON.parse(body) as unknown;
  } catch {
    throw errors.json();
  }
}
