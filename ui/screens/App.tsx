// The application root: owns the settings store and the feeds for the life
// of the page, derives what the screen shows, and lays out the panels. The
// rules themselves live in their own modules and hooks beside this file.

import { lazy, Suspense, useCallback, useMemo, useState } from "react";
import { AlertController } from "../alerting/alertController";
import { DispatchMemory } from "../alerting/dispatchMemory";
import { EarthquakeFeed } from "../feeds/earthquakeFeed";
import { TsunamiFeed } from "../feeds/tsunamiFeed";
import { WorldFeed } from "../feeds/worldFeed";
import { isTsunamiUnknown } from "../feeds/tsunamiFeedStatus";
import { resolveEpicenter } from "../geo/epicenter";
import { estimateVibration } from "../geo/vibration";
import { JapanMapPanel } from "../map/JapanMapPanel";
import { CoastlineContext, CoastlineSource } from "../map/useCoastline";
import { SettingsStore, type RestoreResult } from "../settings/store";
import { REFERENCE_MARKERS, type ReferenceMarker } from "../demo/demoData";
import { AppHeader } from "./AppHeader";
import { ASSIST_COLUMN_ID, AssistToggle } from "./AssistToggle";
import { shellClassName } from "./assistLayout";
import { BreakingTicker } from "./BreakingTicker";
import { EarthquakeDetailPanel } from "./EarthquakeDetailPanel";
import { EarthquakeListPanel } from "./EarthquakeListPanel";
import { MagnitudeFlashOverlay } from "./MagnitudeFlashOverlay";
import { buildMonitorStatus } from "./monitorStatus";
import { InformationLinksPanel } from "./InformationLinksPanel";
import { DISCLAIMER_TEXT, OFFICIAL_LINKS } from "./officialInfo";
import { SettingsDrawerFrame } from "./SettingsDrawerFrame";
import { TsunamiPanel } from "./TsunamiPanel";
import { useAlertController } from "./useAlertController";
import { WorldEarthquakePanel } from "./WorldEarthquakePanel";
import { findSelectedEarthquake, isTsunamiAlertActive, shownEarthquakeList, shownTsunamiBulletin } from "./shownData";
import { useAssistCollapse } from "./useAssistCollapse";
import { useAutoSelection } from "./useAutoSelection";
import { useMagnitudeFlash } from "./useMagnitudeFlash";
import { useNotificationActivation } from "./useNotificationActivation";
import { useEarthquakeFeed, useSettingsState, useTsunamiFeed, useWorldFeed } from "./useOwnedStores";
import { useRealtimeMetrics } from "./useRealtimeMetrics";
import { useReproductionTests } from "./useReproductionTests";
import { useStatusItem } from "./useStatusItem";
import { useClearedTsunamiNotice, useOverseasNotice } from "./useTickerNotices";
import { useTsunamiPopup } from "./useTsunamiPopup";
import { useWarnedCoastFocus } from "./useWarnedCoastFocus";

// Not on the first screen: each is a chunk of its own, loaded once the screen is up.
const SystemStatusPanel = lazy(() =>
  import("./SystemStatusPanel").then((module) => ({ default: module.SystemStatusPanel })),
);
const TsunamiDetailModal = lazy(() =>
  import("./TsunamiDetailModal").then((module) => ({ default: module.TsunamiDetailModal })),
);

// The demo reference markers belong to the demo morning; in live mode they would be invented places.
const NO_MARKERS: readonly ReferenceMarker[] = [];

export interface AppProps {
  /** The page's one settings restore, made when the script loaded. */
  restoredSettings?: RestoreResult;
  /** The page's one startup-scenario request to the host. */
  startupScenario?: Promise<string | null> | null;
}

export function App({ restoredSettings, startupScenario = null }: AppProps) {
  // Created once per page; the development double render may build a spare that is never started.
  const [store] = useState(() => new SettingsStore({ restored: restoredSettings }));
  const [feed] = useState(() => new EarthquakeFeed({ dataMode: "live" }));
  const { settings, restoreStatus, saveStatus, statusMessage } = useSettingsState(store);
  const [tsunamiFeed] = useState(() => new TsunamiFeed({ dataMode: feed.getSnapshot().dataMode }));
  const [worldFeed] = useState(() => new WorldFeed({ dataMode: feed.getSnapshot().dataMode }));
  const [alertController] = useState(() => new AlertController({ dispatchMemory: new DispatchMemory() }));
  const [coastline] = useState(() => new CoastlineSource());
  const { earthquakes, feedStatus, dataMode } = useEarthquakeFeed(feed);
  const { tsunami, tsunamiStatus } = useTsunamiFeed(tsunamiFeed);
  const { worldEarthquakes, worldStatus, latestSignificantEvent } = useWorldFeed(worldFeed);
  const display = settings.display;

  const tests = useReproductionTests({ feed, store, alertController }, settings, startupScenario);
  const { earthquake: testEarthquake, tsunami: testTsunami } = tests;
  const [drawerOpen, setDrawerOpen] = useState(false);

  const shownEarthquakes = useMemo(
    () => shownEarthquakeList(earthquakes, testEarthquake),
    [earthquakes, testEarthquake],
  );
  const { selectedId, select } = useAutoSelection(shownEarthquakes);
  tests.followSelection(selectedId, select);
  const selectedEarthquake = findSelectedEarthquake(shownEarthquakes, selectedId);
  const shownTsunami = shownTsunamiBulletin(tsunami, testTsunami);
  // Live and never fetched: the feed's record is a placeholder, not an all-clear.
  const tsunamiUnavailable = testTsunami === null && isTsunamiUnknown(tsunamiStatus);
  // Resolved once here: the map, the detail panel, the estimate and the metrics all use this point.
  const selectedLocation = useMemo(
    () => (selectedEarthquake ? resolveEpicenter(selectedEarthquake) : null),
    [selectedEarthquake],
  );
  const vibrationEstimate = useMemo(
    () => estimateVibration(selectedEarthquake, selectedLocation, display.homeLocation),
    [selectedEarthquake, selectedLocation, display.homeLocation],
  );
  const tsunamiAlertActive = isTsunamiAlertActive(tsunami);
  const [pageStartedAt] = useState(() => new Date().toISOString());
  const status = useMemo(
    () => buildMonitorStatus(feedStatus, tsunamiStatus, pageStartedAt),
    [feedStatus, tsunamiStatus, pageStartedAt],
  );

  const { collapsed, toggle } = useAssistCollapse(tsunamiAlertActive);
  const flash = useMagnitudeFlash(shownEarthquakes);
  // The controller sees the feeds' own records, never the reproduction test's.
  const alerts = useAlertController(
    alertController,
    { earthquakes: feed, tsunami: tsunamiFeed, world: worldFeed },
    {
      displayMode: display.displayMode,
      homeLocation: display.homeLocation,
      notificationSettings: settings.notifications,
      onNotificationSettingsChange: store.setNotificationSettings,
    },
  );
  const tsunamiDetail = useTsunamiPopup(
    tsunami,
    tsunamiAlertActive,
    alertController.recordSystemHistory,
    !isTsunamiUnknown(tsunamiStatus),
  );
  // A new bulletin puts the warned coasts on the map until the user picks an earthquake or a newer one arrives.
  const coastFocus = useWarnedCoastFocus(tsunamiDetail.arrivals, shownEarthquakes[0]?.id ?? null);
  const { release: releaseCoastFocus } = coastFocus;
  const pickEarthquake = useCallback(
    (id: string | null) => {
      releaseCoastFocus();
      select(id);
    },
    [releaseCoastFocus, select],
  );
  useNotificationActivation({
    earthquakes: shownEarthquakes,
    selectedId,
    tsunami,
    selectEarthquake: pickEarthquake,
    showTsunami: tsunamiDetail.show,
  });
  useStatusItem({
    inputs: {
      status,
      feedStatus,
      tsunami,
      earthquakes,
      strongThreshold: alerts.settings.strongEarthquakeThreshold,
      mutedUntil: alerts.mutedUntil,
      hideOnClose: display.hideOnClose,
    },
    mute: alertController.mute,
    unmute: alertController.unmute,
  });
  const clearedTsunami = useClearedTsunamiNotice(tsunami);
  const tickerWorldEvent = useOverseasNotice(latestSignificantEvent);
  useRealtimeMetrics(selectedEarthquake, selectedLocation);

  const shellClass = shellClassName({
    displayMode: display.displayMode,
    characterStyle: display.characterStyle,
    assistCollapsed: collapsed,
    magnitudeFlashing: flash.flashing,
  });

  return (
    <CoastlineContext.Provider value={coastline}>
      <div className={shellClass}>
        <AppHeader
          status={status}
          notificationEnabled={settings.notifications.notificationsEnabled}
          onOpenSettings={() => setDrawerOpen(true)}
        />
        <main className={collapsed ? "dashboard-grid is-assist-collapsed" : "dashboard-grid"}>
          <section className="dashboard-column dashboard-column--left" aria-label="国内地震確認エリア">
            <JapanMapPanel
              markers={dataMode === "dummy" ? REFERENCE_MARKERS : NO_MARKERS}
              earthquakes={shownEarthquakes}
              selectedEarthquake={selectedEarthquake}
              selectedLocation={selectedLocation}
              displaySettings={display}
              homeLocation={display.homeLocation}
              vibrationEstimate={vibrationEstimate}
              tsunami={shownTsunami}
              tsunamiIsReproduction={testTsunami !== null}
              frameWarnedCoasts={coastFocus.active && testTsunami === null}
            />
            <BreakingTicker
              tsunami={shownTsunami}
              earthquakes={shownEarthquakes}
              worldEarthquake={tickerWorldEvent}
              clearedTsunami={clearedTsunami}
              tsunamiUnavailable={tsunamiUnavailable}
            />
            <EarthquakeDetailPanel
              selectedEarthquake={selectedEarthquake}
              selectedLocation={selectedLocation}
              tsunami={tsunamiUnavailable ? null : shownTsunami}
              vibrationEstimate={vibrationEstimate}
              homeLocation={display.homeLocation}
            />
            <InformationLinksPanel
              links={OFFICIAL_LINKS}
              disclaimerText={DISCLAIMER_TEXT}
              showCharacterVoiceCredit={display.displayMode === "character"}
            />
          </section>
          <section
            id={ASSIST_COLUMN_ID}
            className="dashboard-column dashboard-column--right"
            aria-label="速報・警報・海外情報エリア"
            hidden={collapsed}
          >
            {/* Every report of the day stays selectable, however it arrived. */}
            <EarthquakeListPanel
              earthquakes={shownEarthquakes}
              selectedEarthquakeId={selectedEarthquake?.id ?? null}
              onSelectEarthquake={pickEarthquake}
            />
            <TsunamiPanel tsunami={shownTsunami} feedStatus={tsunamiStatus} onOpenDetail={tsunamiDetail.show} />
            <WorldEarthquakePanel events={worldEarthquakes} feedStatus={worldStatus} />
          </section>
          <AssistToggle collapsed={collapsed} tsunamiAlertActive={tsunamiAlertActive} onToggle={toggle} />
        </main>
        {tsunamiDetail.open && (
          <Suspense fallback={null}>
            <TsunamiDetailModal
              tsunami={shownTsunami}
              feedStatus={tsunamiStatus}
              disclaimerText={DISCLAIMER_TEXT}
              onClose={tsunamiDetail.close}
            />
          </Suspense>
        )}
        <SettingsDrawerFrame isOpen={drawerOpen} onClose={() => setDrawerOpen(false)}>
          <Suspense fallback={null}>
            <SystemStatusPanel
              status={status}
              settings={alerts.settings}
              feedStatus={feedStatus}
              notificationDelayMs={alerts.lastRealtimeNotificationDelayMs}
              tsunamiStatus={tsunamiStatus}
              lastNotificationAt={alerts.lastNotifiedAt}
              mutedUntil={alerts.mutedUntil}
              notificationError={alerts.errorMessage}
              settingsRestoreStatus={restoreStatus}
              settingsSaveStatus={saveStatus}
              settingsStatusMessage={statusMessage}
              displaySettings={display}
              testScenarioStatus={tests.status}
              onToggleTohoku311Test={tests.toggleTohoku311Test}
              onNotificationSettingChange={alertController.updateSetting}
              onSoundEnabledChange={alertController.setSoundEnabled}
              onSoundVolumeChange={(value) => alertController.updateSetting("soundVolumePercent", value)}
              onDisplaySettingChange={store.updateDisplaySetting}
            />
          </Suspense>
        </SettingsDrawerFrame>
        {flash.flashing && <MagnitudeFlashOverlay key={flash.flashCount} />}
      </div>
    </CoastlineContext.Provider>
  );
}
