// A scrolling table shows whole rows only: its box is cut to the header plus as
// many rows as fit, and scrolling stops at row edges. Half a row reads as a
// different earthquake than the one it is.

import { useLayoutEffect, type RefObject } from "react";

/** Height of the header plus the whole rows that fit in `available`. */
export function wholeRowsHeight(available: number, head: number, row: number): number | null {
  if (!(row > 0) || !(available > 0)) return null;
  // A hair of tolerance: sub-pixel layout must not drop a row that fits.
  const rows = Math.max(1, Math.floor((available - head + 0.5) / row));
  return head + rows * row;
}

export function useWholeRows(scrollRef: RefObject<HTMLElement | null>, rowCount: number): void {
  useLayoutEffect(
    function fitWholeRows() {
      const scroll = scrollRef.current;
      const list = scroll?.parentElement;
      if (!scroll || !list) return;
      const fit = () => {
        // Measure the share the layout gives the box, then cut it to whole rows.
        scroll.style.maxHeight = "";
        // The empty list's one message row needs no cutting.
        if (rowCount === 0) return;
        const head = scroll.querySelector("thead")?.getBoundingClientRect().height ?? 0;
        const row = scroll.querySelector("tbody tr")?.getBoundingClientRect().height ?? 0;
        const height = wholeRowsHeight(scroll.clientHeight, head, row);
        if (height === null) return;
        scroll.style.maxHeight = `${height}px`;
        scroll.style.scrollPaddingTop = `${head}px`;
      };
      fit();
      const observer = typeof ResizeObserver === "function" ? new ResizeObserver(fit) : null;
      observer?.observe(list);
      return function stopFittingWholeRows() {
        observer?.disconnect();
      };
    },
    [scrollRef, rowCount],
  );
}
