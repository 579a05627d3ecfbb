// @vitest-environment jsdom
import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { PanelFrame } from "./PanelFrame";
import { SeverityBadge, StatusBadge } from "./badges";

afterEach(cleanup);

describe("PanelFrame", () => {
  it("is a region named by its title, with the number badge before the title", () => {
    render(
      <PanelFrame title="情報詳細" number="5" accent="purple" className="area-detail" actions={<button>閉じる</button>}>
        <p>本文</p>
      </PanelFrame>,
    );
    const region = screen.getByRole("region", { name: "情報詳細" });
    expect(region.className).toBe("panel panel--purple area-detail");
    const heading = within(region).getByRole("heading", { level: 2 });
    expect(heading.textContent).toBe("5情報詳細");
    expect(heading.firstElementChild?.className).toBe("panel__number");
    expect(within(region).getByRole("button", { name: "閉じる" }).parentElement?.className).toBe("panel__actions");
    expect(region.querySelector(".panel__body")?.textContent).toBe("本文");
  });

  it("draws a number 0, and leaves out the badge and actions when not given", () => {
    const { rerender, container } = render(<PanelFrame title="一覧" number={0} />);
    expect(container.querySelector(".panel__number")?.textContent).toBe("0");

    rerender(<PanelFrame title="一覧" />);
    expect(container.querySelector(".panel__number")).toBeNull();
    expect(container.querySelector(".panel__actions")).toBeNull();
    expect(container.querySelector("section")?.className).toBe("panel panel--blue");
  });
});

describe("badges", () => {
  it("StatusBadge falls back to the status label and keys its dot colour on the status", () => {
    const { container, rerender } = render(<StatusBadge status="offline" />);
    const badge = container.firstElementChild as HTMLElement;
    expect(badge.className).toBe("status-badge status-badge--offline");
    expect(badge.textContent).toBe("オフライン");
    expect(badge.querySelector(".status-badge__dot")).not.toBeNull();

    rerender(<StatusBadge status="error" label="接続エラー" />);
    expect(container.textContent).toBe("接続エラー");
  });

  it("SeverityBadge carries its tone and the compact state", () => {
    const { container, rerender } = render(<SeverityBadge tone="major_warning" label="大津波警報" />);
    expect(container.firstElementChild?.className).toBe("severity-badge severity-badge--major_warning");

    rerender(<SeverityBadge tone="advisory" label="震度4" compact />);
    expect(container.firstElementChild?.className).toBe("severity-badge severity-badge--advisory is-compact");
    expect(container.textContent).toBe("震度4");
  });
});
