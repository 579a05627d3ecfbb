import { useCallback, useEffect, useRef, useState } from "react";
import { AssistWindowSizer, readCollapsedFlag, storeCollapsedFlag } from "./assistLayout";

/**
 * The collapse state of the assist column. The stored flag and the window
 * size follow every change; an active tsunami alert expands the column at
 * once, so it can never stay hidden during an alert.
 */
export function useAssistCollapse(
  tsunamiAlertActive: boolean,
  sizer?: AssistWindowSizer,
): {
  collapsed: boolean;
  toggle: () => void;
} {
  const [collapsed, setCollapsed] = useState(() => readCollapsedFlag());
  const sizerRef = useRef<AssistWindowSizer | null>(sizer ?? null);
  const applied = useRef<boolean | null>(null);

  useEffect(
    function applyCollapseToStorageAndWindow() {
      // The development double mount must not send a second pair of size calls.
      if (applied.current === collapsed) return;
      applied.current = collapsed;
      storeCollapsedFlag(collapsed);
      sizerRef.current ??= new AssistWindowSizer();
      void sizerRef.current.apply(collapsed);
    },
    [collapsed],
  );

  useEffect(
    function expandDuringTsunamiAlert() {
      if (tsunamiAlertActive && collapsed) setCollapsed(false);
    },
    [tsunamiAlertActive, collapsed],
  );

  const toggle = useCallback(() => setCollapsed((current) => !current), []);
  return { collapsed, toggle };
}
