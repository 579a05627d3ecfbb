// The user's home point as the drawer's form builds it. Address search lives
// with the other service clients (feeds/geocoder.ts).

export interface HomeLocation {
  /** "user-home" from the form; "home" for a stored record that had none. */
  id: string;
  label: string;
  address: string | null;
  /** Degrees north, −90 to 90 when built from the form. */
  latitude: number;
  /** Degrees east, −180 to 180 when built from the form. */
  longitude: number;
}

// A plain decimal, optionally with an exponent. Number() alone would also take
// hex ("0x1f") and read a blank text as 0.
const DECIMAL_TEXT = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/** A whole text read as a decimal number, blanks around it ignored; NaN otherwise. */
export function parseDecimalText(text: unknown): number {
  if (typeof text !== "string") return Number.NaN;
  const trimmed = text.trim();
  return DECIMAL_TEXT.test(trimmed) ? Number(trimmed) : Number.NaN;
}

function trimmedOrNull(text: unknown): string | null {
  if (typeof text !== "string") return null;
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

/** The form's home point, or null when either coordinate is not a valid number. */
export function buildHomeLocation(
  label: string,
  address: string,
  latitudeText: string,
  longitudeText: string,
): HomeLocation | null {
  const latitude = parseDecimalText(latitudeText);
  const longitude = parseDecimalText(longitudeText);
  if (!Number.isFinite(latitude) || !Number.isFinite(longitude)) return null;
  if (latitude < -90 || latitude > 90 || longitude < -180 || longitude > 180) return null;
  return {
    id: "user-home",
    label: trimmedOrNull(label) ?? "Home",
    address: trimmedOrNull(address),
    latitude,
    longitude,
  };
}
