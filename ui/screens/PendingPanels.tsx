// Frames of the panels whose contents come later. They hold their final place,
// title, number, accent and classes so that the layout does not move when the
// contents arrive.

import type { ReactNode } from "react";
import { tsunamiPanelAccent } from "../model/labels";
import type { EarthquakeEvent, TsunamiStatus, WorldEarthquake } from "../model/records";
import { PanelFrame } from "../components/PanelFrame";

function PreparingNote({ children }: { children: ReactNode }) {
  return <p className="panel-preparing">{children}</p>;
}

export interface TickerFrameProps {
  tsunami: TsunamiStatus | null;
  earthquakes: readonly EarthquakeEvent[];
  worldEarthquake: WorldEarthquake | null;
  clearedTsunami: TsunamiStatus | null;
}

export function TickerFrame({ tsunami }: TickerFrameProps) {
  const grade = tsunami?.grade ?? "none";
  return (
    <PanelFrame title="速報テロップ" accent="yellow" className="area-ticker">
      <div className={`breaking-ticker breaking-ticker--${grade} is-static`} role="status">
        <span className="breaking-ticker__text">速報テロップを準備しています。</span>
      </div>
    </PanelFrame>
  );
}

export function TsunamiPanelFrame({ tsunami }: { tsunami: TsunamiStatus | null }) {
  const grade = tsunami?.grade ?? "none";
  return (
    <PanelFrame
      title="津波情報パネル（最重要）"
      number="3"
      accent={tsunamiPanelAccent(grade)}
      className={`area-tsunami tsunami-panel--${grade} dark-surface`}
    >
      <PreparingNote>津波情報を準備しています。</PreparingNote>
    </PanelFrame>
  );
}

export function WorldPanelFrame() {
  return (
    <PanelFrame title="海外地震情報（USGS）" number="4" accent="yellow" className="area-world">
      <PreparingNote>海外地震情報を準備しています。</PreparingNote>
    </PanelFrame>
  );
}

export function LinksPanelFrame() {
  return (
    <PanelFrame title="公式情報リンク" number="6" accent="blue" className="area-links">
      <PreparingNote>公式情報リンクを準備しています。</PreparingNote>
    </PanelFrame>
  );
}

export function SystemStatusPanelFrame() {
  return (
    <PanelFrame title="システム状態・通知設定" accent="cyan" className="area-system">
      <PreparingNote>取得状態と通知設定を準備しています。</PreparingNote>
    </PanelFrame>
  );
}

export function TsunamiDetailWindowFrame({ tsunami, onClose }: { tsunami: TsunamiStatus | null; onClose: () => void }) {
  const grade = tsunami?.grade ?? "none";
  return (
    <div className="tsunami-detail-modal" role="dialog" aria-modal="true" aria-label="津波詳細情報">
      <div className={`tsunami-detail-modal__panel tsunami-detail-modal__panel--${grade} dark-surface`}>
        <PreparingNote>津波詳細情報を準備しています。</PreparingNote>
        <button type="button" className="tsunami-detail-modal__close" onClick={onClose}>
          閉じる
        </button>
      </div>
    </div>
  );
}
