// A scrolling block of wrapped text shows whole lines only: its box is cut to
// as many lines as fit, and scrolling stops at line edges. Wrapped lines are
// no elements, so the hook counts them and the caller places one zero-sized
// snap mark at the top of each (`lineMarkTops`).

import { useLayoutEffect, useState, type RefObject } from "react";
import { wholeRowsHeight } from "./useWholeRows";

export interface WholeLines {
  /** The line height in px; 0 until measured. */
  line: number;
  /** Lines of the whole text. */
  count: number;
}

const UNMEASURED: WholeLines = { line: 0, count: 0 };

/** The tops of the lines the snap marks stand at. */
export function lineMarkTops({ line, count }: WholeLines): number[] {
  return line > 0 ? Array.from({ length: count }, (_, index) => index * line) : [];
}

export function useWholeLines(scrollRef: RefObject<HTMLElement | null>): WholeLines {
  const [lines, setLines] = useState<WholeLines>(UNMEASURED);
  useLayoutEffect(
    function fitWholeLines() {
      const scroll = scrollRef.current;
      const parent = scroll?.parentElement;
      if (!scroll || !parent) return;
      const fit = () => {
        // Measure the share the layout gives the box, then cut it to whole lines.
        scroll.style.maxHeight = "";
        const line = parseFloat(getComputedStyle(scroll).lineHeight);
        const height = wholeRowsHeight(scroll.clientHeight, 0, line);
        if (height === null) return;
        scroll.style.maxHeight = `${height}px`;
        const count = Math.round(scroll.scrollHeight / line);
        setLines((previous) => (previous.line === line && previous.count === count ? previous : { line, count }));
      };
      fit();
      const observer = typeof ResizeObserver === "function" ? new ResizeObserver(fit) : null;
      observer?.observe(parent);
      return function stopFittingWholeLines() {
        observer?.disconnect();
      };
    },
    [scrollRef],
  );
  return lines;
}
