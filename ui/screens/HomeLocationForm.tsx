import { useEffect, useRef, useState } from "react";
import { geocodeAddress, type GeocodeResult } from "../feeds/geocoder";
import { buildHomeLocation, type HomeLocation } from "../geo/home";

// @option searchCoolDownMs: Number = 2000 — the search button rests this long after every search.
export const SEARCH_COOL_DOWN_MS = 2000;

export const HOME_FORM_MESSAGES = Object.freeze({
  addressMissing: "住所を入力してください",
  addressNotFound: "住所から緯度経度を取得できませんでした。住所を確認してください。",
  coordinatesInvalid: "緯度・経度を正しく入力してください",
});

export type AddressSearch = (address: string, options: { signal: AbortSignal }) => Promise<GeocodeResult | null>;

export interface HomeLocationFormProps {
  homeLocation: HomeLocation | null;
  onChange: (home: HomeLocation | null) => void;
  /** The address search; the page's geocoder unless a test gives another. */
  searchAddress?: AddressSearch;
}

interface FormFields {
  label: string;
  address: string;
  latitude: string;
  longitude: string;
}

function fieldsOf(home: HomeLocation | null): FormFields {
  return {
    label: home?.label ?? "Home",
    address: home?.address ?? "",
    latitude: home ? String(home.latitude) : "",
    longitude: home ? String(home.longitude) : "",
  };
}

const FIELDS: readonly { name: keyof FormFields; label: string; placeholder?: string; numeric?: boolean }[] = [
  { name: "label", label: "名称" },
  { name: "address", label: "住所", placeholder: "東京都千代田区千代田1-1" },
  { name: "latitude", label: "緯度", placeholder: "35.6812", numeric: true },
  { name: "longitude", label: "経度", placeholder: "139.7671", numeric: true },
];

// Display edits rebuild the home record, so only a change of its contents counts as a new home.
function homeKey(home: HomeLocation | null): string {
  return JSON.stringify(home);
}

export function HomeLocationForm({ homeLocation, onChange, searchAddress = geocodeAddress }: HomeLocationFormProps) {
  const [fields, setFields] = useState<FormFields>(() => fieldsOf(homeLocation));
  const [message, setMessage] = useState<string | null>(null);
  const [searching, setSearching] = useState(false);
  const [coolingDown, setCoolingDown] = useState(false);
  const search = useRef<AbortController | null>(null);
  const coolDownTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const storedKey = homeKey(homeLocation);
  const latestHome = useRef(homeLocation);
  latestHome.current = homeLocation;

  useEffect(
    function reloadFromStoredHome() {
      setFields(fieldsOf(latestHome.current));
      setMessage(null);
    },
    [storedKey],
  );

  useEffect(
    () =>
      function stopSearch() {
        search.current?.abort();
        if (coolDownTimer.current !== null) clearTimeout(coolDownTimer.current);
      },
    [],
  );

  const setField = (name: keyof FormFields) => (event: { target: { value: string } }) => {
    const value = event.target.value;
    setFields((current) => ({ ...current, [name]: value }));
  };

  async function findAddress() {
    const address = fields.address.trim();
    if (address === "") {
      setMessage(HOME_FORM_MESSAGES.addressMissing);
      return;
    }
    const controller = new AbortController();
    search.current = controller;
    setSearching(true);
    const result = await searchAddress(address, { signal: controller.signal });
    if (controller.signal.aborted) return;
    search.current = null;
    setSearching(false);
    setCoolingDown(true);
    coolDownTimer.current = setTimeout(() => {
      coolDownTimer.current = null;
      setCoolingDown(false);
    }, SEARCH_COOL_DOWN_MS);
    if (!result) {
      setMessage(HOME_FORM_MESSAGES.addressNotFound);
      return;
    }
    setMessage(null);
    setFields((current) => ({
      ...current,
      label: current.label.trim() === "" || current.label.trim() === "Home" ? address : current.label,
      latitude: result.latitude.toFixed(6),
      longitude: result.longitude.toFixed(6),
    }));
  }

  function save() {
    const home = buildHomeLocation(fields.label, fields.address, fields.latitude, fields.longitude);
    if (!home) {
      setMessage(HOME_FORM_MESSAGES.coordinatesInvalid);
      return;
    }
    setMessage(null);
    onChange(home);
  }

  return (
    <div className="home-form">
      {FIELDS.map((field) => (
        <label className="home-form__field" key={field.name}>
          <span>{field.label}</span>
          <input
            type={field.numeric ? "number" : "text"}
            step={field.numeric ? "0.0001" : undefined}
            value={fields[field.name]}
            placeholder={field.placeholder}
            onChange={setField(field.name)}
          />
        </label>
      ))}
      <div className="home-form__actions">
        <button type="button" disabled={searching || coolingDown} onClick={() => void findAddress()}>
          {searching ? "取得中" : "住所から取得"}
        </button>
        <button type="button" onClick={save}>
          保存
        </button>
        <button type="button" onClick={() => onChange(null)}>
          解除
        </button>
      </div>
      <p className="home-form__current">
        {homeLocation
          ? `現在: ${homeLocation.label} (${homeLocation.latitude.toFixed(4)}, ${homeLocation.longitude.toFixed(4)})`
          : "Home未設定時はVibration Level / Estimated Gal通知を行いません。"}
      </p>
      {message && (
        <p className="home-form__message" role="alert">
          <strong>{message}</strong>
        </p>
      )}
    </div>
  );
}
