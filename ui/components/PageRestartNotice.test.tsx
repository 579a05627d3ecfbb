// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { readPageRestart } from "../bridge/pageRestart";
import { PAGE_RESTART_TEXT, PageRestartNotice } from "./PageRestartNotice";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("readPageRestart", () => {
  it.each([
    ["an ordinary start", undefined, null],
    ["the host's notice", { restarts: 2 }, { restarts: 2 }],
    ["a count that is not a whole number", { restarts: 1.5 }, null],
    ["no restart counted", { restarts: 0 }, null],
    ["a text", "1", null],
  ])("%s", (_name, value, expected) => {
    expect(readPageRestart(value)).toEqual(expected);
  });
});

describe("PageRestartNotice", () => {
  it("says the page was reloaded and monitoring resumes, until closed", () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    render(<PageRestartNotice restart={{ restarts: 1 }} />);
    expect(screen.getByRole("alert").textContent).toContain(PAGE_RESTART_TEXT);
    expect(info).toHaveBeenCalledWith('[startup-test] {"stage":"page-restarted","restarts":1}');
    fireEvent.click(screen.getByRole("button", { name: "閉じる" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows nothing on an ordinary start", () => {
    const { container } = render(<PageRestartNotice restart={null} />);
    expect(container.innerHTML).toBe("");
  });
});
