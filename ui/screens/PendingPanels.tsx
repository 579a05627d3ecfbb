// Frames of the panels whose contents come later. They hold their final place,
// title, number, accent and classes so that the layout does not move when the
// contents arrive.

import type { ReactNode } from "react";
import { PanelFrame } from "../components/PanelFrame";

function PreparingNote({ children }: { children: ReactNode }) {
  return <p className="panel-preparing">{children}</p>;
}

export function SystemStatusPanelFrame() {
  return (
    <PanelFrame title="システム状態・通知設定" accent="cyan" className="area-system">
      <PreparingNote>取得状態と通知設定を準備しています。</PreparingNote>
    </PanelFrame>
  );
}
