// Frames of the panels whose contents come later. They hold their final place,
// title, number, accent and classes so that the layout does not move when the
// contents arrive.

import type { ReactNode } from "react";
import { PanelFrame } from "../components/PanelFrame";

function PreparingNote({ children }: { children: ReactNode }) {
  return <p className="panel-preparing">{children}</p>;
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
