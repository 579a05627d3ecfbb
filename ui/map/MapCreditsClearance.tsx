// The map's credits (bottom right) wrap to two lines on a narrow map. Overlays
// standing above them read their height from --map-credits-height, kept here.

import { useEffect } from "react";
import { useMap } from "react-leaflet";

/** Drop inside a MapContainer whose frame holds the overlays. */
export function MapCreditsClearance(): null {
  const map = useMap();
  useEffect(
    function followCreditsHeight() {
      const container = map.getContainer();
      const frame = container.parentElement;
      const credits = container.querySelector<HTMLElement>(".leaflet-bottom.leaflet-right");
      if (!frame || !credits || typeof ResizeObserver !== "function") return;
      const follow = () => frame.style.setProperty("--map-credits-height", `${credits.offsetHeight}px`);
      follow();
      const observer = new ResizeObserver(follow);
      observer.observe(credits);
      return function stopFollowingCreditsHeight() {
        observer.disconnect();
      };
    },
    [map],
  );
  return null;
}
